# Installation and the Debian package.
include(GNUInstallDirs)

# mentak reads MENTAK.CFG from the folder its own program file lies in, so it
# is installed with a default MENTAK.CFG in a folder of its own and reached
# through a link in bin/.
set(PLOXEN_MENTAK_DIR ${CMAKE_INSTALL_LIBEXECDIR}/ploxen)

if(TARGET ploxen)
  install(TARGETS ploxen RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET mentak)
  install(TARGETS mentak RUNTIME DESTINATION ${PLOXEN_MENTAK_DIR})
  install(FILES ${CMAKE_SOURCE_DIR}/examples/MENTAK.CFG DESTINATION ${PLOXEN_MENTAK_DIR})
  file(RELATIVE_PATH PLOXEN_MENTAK_LINK /${CMAKE_INSTALL_BINDIR} /${PLOXEN_MENTAK_DIR}/mentak)
  install(CODE "
    set(bindir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${bindir}\")
    file(CREATE_LINK \"${PLOXEN_MENTAK_LINK}\" \"\${bindir}/mentak\" SYMBOLIC)
    message(STATUS \"Installing: \${bindir}/mentak -> ${PLOXEN_MENTAK_LINK}\")")
endif()

install(FILES ${CMAKE_SOURCE_DIR}/docs/ploxen.1 ${CMAKE_SOURCE_DIR}/docs/mentak.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/docs/ploxen.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/ploxen/examples
        USE_SOURCE_PERMISSIONS
        PATTERN "MT_.BAT" EXCLUDE
        PATTERN "*.bak" EXCLUDE
        PATTERN "*.org" EXCLUDE)

set(CPACK_PACKAGE_NAME ploxen)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "ploxen maintainers <ploxen@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "plot lab measurements and fit simple laws (PC-98 ploxen and its file selector mentak)")
set(CPACK_PACKAGE_DESCRIPTION
    "ploxen plots (x, y) measurements on a 10 x 10 grid and compares them with\ny = a*x, y = a/x, y = a*x + b and y = a*x^2, fitting the coefficients by\nleast squares; mentak is its file selector. Both keep the screens, keys and\nShift-JIS files of the PC-98 originals and run in a window, a terminal or\nheadless.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The glyphs are compiled in; SDL is loaded when the window opens.
if(PLOXEN_LINKED_IN)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libsdl2-2.0-0")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0, libncursesw6, libtinfo6, libpng16-16")
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
# The build keeps its debugging information; the package does not need it.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_GENERATOR DEB)
include(CPack)
