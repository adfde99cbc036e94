# Installation and the Debian package.
include(GNUInstallDirs)

# mentak reads MENTAK.CFG from the folder its own program file lies in, so it
# is installed with a default MENTAK.CFG in a folder of its own and reached
# through a link in bin/.
set(PLOXEN_MENTAK_DIR ${CMAKE_INSTALL_LIBEXECDIR}/ploxen)
set(PLOXEN_EXAMPLES_DIR ${CMAKE_INSTALL_DATADIR}/ploxen/examples)
set(PLOXEN_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/ploxen)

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

# The desktop menu's command finds the examples from its own folder.
file(RELATIVE_PATH PLOXEN_EXAMPLES_FROM_BIN /${CMAKE_INSTALL_BINDIR} /${PLOXEN_EXAMPLES_DIR})
configure_file(${CMAKE_SOURCE_DIR}/cmake/ploxen-lab.in ${CMAKE_BINARY_DIR}/ploxen-lab @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/ploxen-lab DESTINATION ${CMAKE_INSTALL_BINDIR})
# The editor the examples' MENTAK.CFG names: on PATH beside ploxen, and in the
# build folder, which the lab loop puts on PATH.
configure_file(${CMAKE_SOURCE_DIR}/cmake/ploxen-edit.in ${CMAKE_BINARY_DIR}/ploxen-edit @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/ploxen-edit DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages and the changelog go in compressed, without name or time stamp,
# so that the package is the same from every build.
find_program(PLOXEN_GZIP gzip REQUIRED)
set(PLOXEN_COMPRESSED)
foreach(page ploxen.1 mentak.1 ploxen-lab.1 ploxen-edit.1 changelog)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/${page}.gz
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
                     COMMAND ${PLOXEN_GZIP} -9nc ${CMAKE_SOURCE_DIR}/docs/${page} >
                             ${CMAKE_BINARY_DIR}/doc/${page}.gz
                     DEPENDS ${CMAKE_SOURCE_DIR}/docs/${page}
                     VERBATIM)
  list(APPEND PLOXEN_COMPRESSED ${CMAKE_BINARY_DIR}/doc/${page}.gz)
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${PLOXEN_COMPRESSED})
install(FILES ${CMAKE_BINARY_DIR}/doc/ploxen.1.gz ${CMAKE_BINARY_DIR}/doc/mentak.1.gz
              ${CMAKE_BINARY_DIR}/doc/ploxen-lab.1.gz ${CMAKE_BINARY_DIR}/doc/ploxen-edit.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/doc/changelog.gz ${CMAKE_SOURCE_DIR}/docs/copyright
        DESTINATION ${PLOXEN_DOC_DIR})

install(FILES ${CMAKE_SOURCE_DIR}/docs/ploxen.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 48 128)
  install(FILES ${CMAKE_SOURCE_DIR}/docs/ploxen-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ploxen.png)
endforeach()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/
        DESTINATION ${PLOXEN_EXAMPLES_DIR}
        USE_SOURCE_PERMISSIONS
        PATTERN "MT_.BAT" EXCLUDE
        PATTERN "*.bak" EXCLUDE
        PATTERN "*.org" EXCLUDE)

set(CPACK_PACKAGE_NAME ploxen)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Whoever publishes the package puts their own address here.
set(PLOXEN_PACKAGE_CONTACT "ploxen maintainers <ploxen@example.org>"
    CACHE STRING "Maintainer of the Debian package: name <mail address>")
set(CPACK_PACKAGE_CONTACT ${PLOXEN_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "lab data plotter with least-squares fits, from the PC-98")
set(CPACK_PACKAGE_DESCRIPTION
    "ploxen plots (x, y) measurements on a 10 x 10 grid and compares them with\ny = a*x, y = a/x, y = a*x + b and y = a*x^2, fitting the coefficients by\nleast squares; mentak is its file selector. Both keep the screens, keys and\nShift-JIS files of the PC-98 originals and run in a window, a terminal or\nheadless.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The libraries the programs link come from dpkg-shlibdeps (the C library
# alone when the others are linked in); SDL2 is opened only when the window
# is, and the glyphs are compiled in.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0")
# The build keeps its debugging information; the package does not need it.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_GENERATOR DEB)
include(CPack)
