# Programs started once per request (the extensions, the widget host) link the C++ runtime statically:
# the dynamic libstdc++ costs every start its loading, relocation and initialisation. Sanitizer builds
# keep the shared runtime the sanitizers expect.
function(nesk_quick_start target)
  if(NOT NESK_SANITIZE)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
