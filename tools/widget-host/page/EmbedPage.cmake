# Writes OUTPUT, the body of widgethost::serve::pageFile() (PageFiles.cpp includes it): one line per file of
# FILES (paths joined by |), returning it as a raw string literal. Run with cmake -P at build time, so an edit
# of the page rebuilds the program.
set(delimiter "page_file_")
set(body "")
string(REPLACE "|" ";" files "${FILES}")
foreach(path IN LISTS files)
  file(READ ${path} text)
  string(FIND "${text}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${path} holds the text that ends an embedded file")
  endif()
  get_filename_component(name ${path} NAME)
  string(APPEND body "    if (name == \"${name}\") return R\"${delimiter}(${text})${delimiter}\";\n")
endforeach()
file(WRITE ${OUTPUT}.new "// Made at build time from tools/widget-host/page/site by EmbedPage.cmake.\n${body}")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
