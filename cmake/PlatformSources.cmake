# The platform's sources, one list for the native build and the browser's:
# PLATFORM_SOURCES the machine, its displays and the host's services;
# PLATFORM_NATIVE_ONLY those the browser build leaves out (the terminal and
# window displays and libpng), PLATFORM_WEB_SOURCES what it has instead.
get_filename_component(PLATFORM_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
file(GLOB PLATFORM_SOURCES CONFIGURE_DEPENDS ${PLATFORM_ROOT}/platform/machine/*.cpp
     ${PLATFORM_ROOT}/platform/displays/*.cpp ${PLATFORM_ROOT}/platform/host/*.cpp)
set(PLATFORM_NATIVE_ONLY
    ${PLATFORM_ROOT}/platform/displays/TerminalDisplay.cpp
    ${PLATFORM_ROOT}/platform/displays/TerminalCells.cpp
    ${PLATFORM_ROOT}/platform/displays/WindowDisplay.cpp
    ${PLATFORM_ROOT}/platform/displays/WindowX11.cpp
    ${PLATFORM_ROOT}/platform/host/Png.cpp)
file(GLOB PLATFORM_WEB_SOURCES CONFIGURE_DEPENDS ${PLATFORM_ROOT}/platform/web/*.cpp)
