# Where things go, in the build tree and under an install prefix alike:
#   bin/            the programs a person runs (nesk-widget-host, nesk-app, nesk-defaults, nesk-notify)
#   libexec/nesk/   the two extensions and the modules the widget host loads (drawing, live desktop)
#   share/nesk/     their data: the extension's bundle resources, the symbol font
#   share/locale/   the widget host's own message catalogues (<language>/LC_MESSAGES/nesk-widget-host.mo)
# Programs find each other and their data through the relative paths below, from their own location, so
# the tree works under any prefix and unpacked anywhere.
include(GNUInstallDirs)
set(NESK_LIBEXEC_DIR libexec/nesk)
set(NESK_DATA_DIR share/nesk)
set(NESK_LIBEXEC_OUTPUT ${PROJECT_BINARY_DIR}/${NESK_LIBEXEC_DIR})
set(NESK_DATA_OUTPUT ${PROJECT_BINARY_DIR}/${NESK_DATA_DIR})
file(RELATIVE_PATH NESK_LIBEXEC_FROM_BIN /prefix/bin /prefix/${NESK_LIBEXEC_DIR})
file(RELATIVE_PATH NESK_DATA_FROM_LIBEXEC /prefix/${NESK_LIBEXEC_DIR} /prefix/${NESK_DATA_DIR})
set(NESK_LOCALE_DIR ${CMAKE_INSTALL_DATADIR}/locale)
set(NESK_LOCALE_OUTPUT ${PROJECT_BINARY_DIR}/${NESK_LOCALE_DIR})
file(RELATIVE_PATH NESK_LOCALE_FROM_LIBEXEC /prefix/${NESK_LIBEXEC_DIR} /prefix/${NESK_LOCALE_DIR})
file(RELATIVE_PATH NESK_LOCALE_FROM_BIN /prefix/bin /prefix/${NESK_LOCALE_DIR})

# The drawing library's own data (the symbol font): where the build writes it, where it is installed and
# where the library finds it from its own folder.
set(TOOLKIT_DATA_OUTPUT ${NESK_DATA_OUTPUT}/toolkit)
set(TOOLKIT_DATA_INSTALL_DIR ${NESK_DATA_DIR}/toolkit)
set(TOOLKIT_DATA_FROM_LIBRARY ${NESK_DATA_FROM_LIBEXEC}/toolkit)

# nesk_companion(TARGET): an extension or module, built into libexec/nesk/ and installed there.
function(nesk_companion target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${NESK_LIBEXEC_OUTPUT}
                                             LIBRARY_OUTPUT_DIRECTORY ${NESK_LIBEXEC_OUTPUT})
  install(TARGETS ${target} RUNTIME DESTINATION ${NESK_LIBEXEC_DIR} LIBRARY DESTINATION ${NESK_LIBEXEC_DIR})
endfunction()

# nesk_install_with_prefix(TEMPLATE DESTINATION NAME): installs TEMPLATE as DESTINATION/NAME with @prefix@
# replaced by the prefix given at install time (`cmake --install build --prefix ~/.local`), not the one
# configured: for the files that must name an installed program by its absolute path (desktop entries,
# D-Bus service files, systemd units). DESTINATION is relative to the prefix, or absolute; etc/... goes to
# /etc/... when the prefix is /usr.
# An optional fourth argument names the install component (default: the project's one).
function(nesk_install_with_prefix template destination name)
  set(component Unspecified)
  if(ARGC GREATER 3)
    set(component ${ARGV3})
  endif()
  string(MAKE_C_IDENTIFIER "${destination}" folder)
  set(written ${CMAKE_CURRENT_BINARY_DIR}/with-install-prefix/${folder}/${name})
  install(CODE "
    set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
    configure_file(\"${template}\" \"${written}\" @ONLY)
    set(destination \"${destination}\")
    # Configuration under /usr goes to /etc, as GNUInstallDirs puts it, decided by the prefix given now.
    if(\"\${CMAKE_INSTALL_PREFIX}\" STREQUAL \"/usr\" AND \"\${destination}\" MATCHES \"^etc/\")
      set(destination \"/\${destination}\")
    endif()
    if(NOT IS_ABSOLUTE \"\${destination}\")
      set(destination \"\${CMAKE_INSTALL_PREFIX}/\${destination}\")
    endif()
    file(INSTALL DESTINATION \"\${destination}\" TYPE FILE FILES \"${written}\")" COMPONENT ${component})
endfunction()
