# A man page for each program a person runs, made by help2man from its --help and --version, in
# share/man/man1/, compressed as Debian has them. The extensions, which hosts and browsers start, have their --help only.
find_program(HELP2MAN help2man REQUIRED)
function(nesk_man_page target description)
  set(page ${PROJECT_BINARY_DIR}/man/${target}.1.gz)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${HELP2MAN} --no-info --section=1 --name=${description} --output=${PROJECT_BINARY_DIR}/man/${target}.1
            $<TARGET_FILE:${target}>
    COMMAND gzip -n -9 -f ${PROJECT_BINARY_DIR}/man/${target}.1
    DEPENDS ${target}
    VERBATIM)
  add_custom_target(${target}_man ALL DEPENDS ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
