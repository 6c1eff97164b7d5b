# `cpack -G DEB` (from the build folder) makes one Debian package of everything `cmake --install` puts
# under /usr. One package: the widget host cannot run without the extension and the drawing module, and
# NeskSafari, the only part that stands alone, is some 100 kB with no dependency of its own.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nesk-desktop)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Nesk developers <desktop@nesk.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Nesk widgets and browser handler for the Linux desktop")
set(CPACK_PACKAGE_DESCRIPTION "The desktop companion of the Nesk to-do app: the widget host,
which shows the widgets of the Nesk widget extension (what is in the Now list,
and launchers that open Nesk in add or talk mode) on a live page and takes
reload requests on the session bus; the nesk: link handler; and the native
handler of the Nesk browser extension for Chromium, Chrome and Firefox.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# Installed as into /usr and then moved: the files that name an installed program name it under /usr.
set(CPACK_SET_DESTDIR ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libplist is opened at run time (platform/foundation), so the shared-library scan does not see it; nor
# does it see GdkPixbuf's SVG loader, through which the desktop surface shows the controls' images.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "dbus, fonts-inter, fonts-dejavu-core, fonts-noto-core, libplist3, librsvg2-common")
set(CPACK_STRIP_FILES ON)
# What lies in /etc is the administrator's to change: conffiles.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/conffiles)
# Everything but Chrome's host manifest, which Debian keeps out of /etc/opt (NeskSafari/CMakeLists.txt), in
# the one package.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified)
# What Debian asks of every package's documentation folder: the copyright and a compressed changelog.
set(nesk_changelog ${PROJECT_BINARY_DIR}/debian/changelog.gz)
add_custom_command(OUTPUT ${nesk_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/debian
  COMMAND gzip -n -9 -c ${PROJECT_SOURCE_DIR}/cmake/debian/changelog > ${nesk_changelog}
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog
  VERBATIM)
add_custom_target(nesk_changelog ALL DEPENDS ${nesk_changelog})
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${nesk_changelog}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
include(CPack)
