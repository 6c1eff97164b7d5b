# Programs started once per request (the extensions, the widget host) are "quick start" programs: they
# link the C++ runtime statically, and SQLite, utf8proc and libuuid from Debian's archives where the
# set-up installed them. Each shared library costs every start its loading and symbol binding (about a
# third of a millisecond for these three here); the other programs and the sanitizer builds keep the
# shared libraries. They also end without tearing down their globals and heap (foundation/QuickExit.hpp),
# and are linked without the sections nothing reaches (--gc-sections): the parts of the static C++ runtime
# they never call are neither mapped nor relocated at each start (the host's text went from 2.2 to 0.9 MB),
# and without the shared libraries they call nothing from (--as-needed): the C++ runtime asks for the
# maths library, which the host never calls into, and loading it cost each start some 0.1 ms.
#
# nesk_quick_start(TARGET [HOT_PATH SCRIPT]): with a hot path (cmake/hot-path/, written by
# scripts/update-hot-paths.sh), the functions the program's usual requests run are placed together ahead of
# the rest of its code (every function has a section of its own): each 64 KiB of code a start touches
# costs it a page fault, and spread over the whole program the code of one request touched nearly every
# such window of it.
function(nesk_quick_start target)
  cmake_parse_arguments(PARSE_ARGV 1 QUICK "" "HOT_PATH" "")
  if(NOT NESK_SANITIZE)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc -Wl,--gc-sections -Wl,--as-needed)
    target_compile_definitions(${target} PRIVATE NESK_QUICK_START=1)
    set_target_properties(${target} PROPERTIES NESK_QUICK_START ON)
    if(QUICK_HOT_PATH)
      target_link_options(${target} PRIVATE "-Wl,-T,${QUICK_HOT_PATH}")
      set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${QUICK_HOT_PATH}")
    endif()
  endif()
endfunction()

# nesk_library(NAME PKG_TARGET ARCHIVE [EXTRA...]): an interface library NAME that links ARCHIVE (and
# EXTRA) into quick-start programs and PKG_TARGET into every other target. The choice follows the
# program being linked, however deep the library lies below it.
function(nesk_library name pkgTarget archive)
  find_library(${name}_ARCHIVE NAMES ${archive} NO_CACHE)
  add_library(${name} INTERFACE)
  target_include_directories(${name} INTERFACE $<TARGET_PROPERTY:${pkgTarget},INTERFACE_INCLUDE_DIRECTORIES>)
  if(${name}_ARCHIVE)
    target_link_libraries(${name} INTERFACE
      "$<IF:$<BOOL:$<TARGET_PROPERTY:NESK_QUICK_START>>,${${name}_ARCHIVE};${ARGN},${pkgTarget}>")
  else()
    target_link_libraries(${name} INTERFACE ${pkgTarget})
  endif()
endfunction()
