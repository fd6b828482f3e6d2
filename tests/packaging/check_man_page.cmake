# Renders the man page as lintian does; any warning of groff or man fails, and so does a
# paragraph whose brackets do not balance (a formula with a parenthesis too many or too few;
# an interval such as [0, 360) counts as balanced).
#   cmake -DPAGE=<page.1.gz> -P check_man_page.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANROFFSEQ= MANWIDTH=80
                        man --warnings -E UTF-8 -l -Tutf8 -Z "${PAGE}"
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "man -l ${PAGE}: status ${status}\n${warnings}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANWIDTH=80
                        man -E UTF-8 -l "${PAGE}"
                OUTPUT_VARIABLE text ERROR_QUIET)
# Square brackets would hold a CMake list together: they count as parentheses.
string(REPLACE ";" "," text "${text}")
string(REPLACE "[" "(" text "${text}")
string(REPLACE "]" ")" text "${text}")
string(REGEX REPLACE "\n[ \t]*\n" ";" paragraphs "${text}")
foreach(paragraph IN LISTS paragraphs)
  string(REGEX MATCHALL "[(]" opened "${paragraph}")
  string(REGEX MATCHALL "[)]" closed "${paragraph}")
  list(LENGTH opened opened)
  list(LENGTH closed closed)
  if(NOT opened EQUAL closed)
    message(FATAL_ERROR "${opened} brackets opened and ${closed} closed in:\n${paragraph}")
  endif()
endforeach()
