# Renders the manual page PAGE as plain UTF-8 text into TEXT with GROFF:
# 78 columns, no hyphenation, no bold, underline or overstrike, lines ending in CR LF as
# Windows editors expect.
# Usage: cmake -DGROFF=... -DPAGE=... -DTEXT=... -P render_text.cmake
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 ${GROFF} -man -Tutf8 -P-cbou -rLL=78n -rHY=0 ${PAGE}
  OUTPUT_VARIABLE rendered
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "groff could not render ${PAGE}")
endif()
string(REGEX REPLACE "[ ]+\n" "\n" rendered "${rendered}")
string(REPLACE "\n" "\r\n" rendered "${rendered}")
file(WRITE ${TEXT} "${rendered}")
