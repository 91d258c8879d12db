# The Debian package of routecut (make package): the installed files under /usr,
# with the shared libraries the program links against as its dependencies.
option(ROUTECUT_DEBIAN_LAYOUT "Install the manual page, changelog and copyright as a Debian package has them" OFF)

if(ROUTECUT_DEBIAN_LAYOUT)
  set(ROUTECUT_DEBIAN ${CMAKE_CURRENT_BINARY_DIR}/debian)
  # The licence as the copyright file's License paragraph: each line indented, empty ones a dot.
  file(READ ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE ROUTECUT_LICENSE_TEXT)
  string(STRIP "${ROUTECUT_LICENSE_TEXT}" ROUTECUT_LICENSE_TEXT)
  string(REPLACE "\n\n" "\n.\n" ROUTECUT_LICENSE_TEXT "${ROUTECUT_LICENSE_TEXT}")
  string(REPLACE "\n" "\n " ROUTECUT_LICENSE_TEXT " ${ROUTECUT_LICENSE_TEXT}")
  configure_file(cmake/debian/copyright.in ${ROUTECUT_DEBIAN}/copyright @ONLY)
  add_custom_command(
    OUTPUT ${ROUTECUT_DEBIAN}/routecut.1.gz ${ROUTECUT_DEBIAN}/changelog.gz
    COMMAND gzip -9nc ${CMAKE_CURRENT_SOURCE_DIR}/doc/routecut.1 > ${ROUTECUT_DEBIAN}/routecut.1.gz
    COMMAND gzip -9nc ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian/changelog > ${ROUTECUT_DEBIAN}/changelog.gz
    DEPENDS doc/routecut.1 cmake/debian/changelog
    VERBATIM)
  add_custom_target(routecut_debian_files ALL
                    DEPENDS ${ROUTECUT_DEBIAN}/routecut.1.gz ${ROUTECUT_DEBIAN}/changelog.gz)
  add_dependencies(routecut routecut_debian_files)
  install(FILES ${ROUTECUT_DEBIAN}/routecut.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${ROUTECUT_DEBIAN}/copyright ${ROUTECUT_DEBIAN}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES cmake/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME routecut)
else()
  install(FILES doc/routecut.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME routecut)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "routecut maintainers <routecut@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reduce a router's BGP table listing to its network prefixes")
set(CPACK_PACKAGE_DESCRIPTION
    "routecut asks for the name of a BGP table listing, renames the file to a\n\
backup name (ROUTES.TXT becomes ROUTES.TX_) and writes under the table's own\n\
name the text of every item from its fourth character up to the first blank:\n\
the network column of a route line. The listing needs CR LF line ends.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A cross-built package is of the target's architecture, not the build machine's.
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
endif()
include(CPack)
