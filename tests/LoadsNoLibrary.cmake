# Whether a program or library brings in a library whose name matches PATTERN when it is loaded,
# directly or through another one: the dynamic loader lists all it would bring in.
# Arguments: -DFILE=<program or library> -DPATTERN=<regular expression>
execute_process(COMMAND ldd "${FILE}" RESULT_VARIABLE result OUTPUT_VARIABLE loaded ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ldd ${FILE} failed: ${error}")
endif()
string(REGEX MATCHALL "${PATTERN}[^ \t\n]*" found "${loaded}")
if(found)
  list(REMOVE_DUPLICATES found)
  message(FATAL_ERROR "${FILE} loads ${found}")
endif()
