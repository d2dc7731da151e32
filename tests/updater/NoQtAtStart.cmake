# Whether a program loads a Qt library when it starts, directly or through another library: the
# dynamic loader lists all it would bring in. Arguments: -DFILE=<program>
execute_process(COMMAND ldd "${FILE}" RESULT_VARIABLE result OUTPUT_VARIABLE loaded ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ldd ${FILE} failed: ${error}")
endif()
string(REGEX MATCHALL "libQt[^ \t\n]*" found "${loaded}")
if(found)
  list(REMOVE_DUPLICATES found)
  message(FATAL_ERROR "${FILE} loads Qt at start: ${found}")
endif()
