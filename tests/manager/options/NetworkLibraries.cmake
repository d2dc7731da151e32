# Whether a program or library loads a network library (libcurl, OpenSSL's, GnuTLS) when it is
# loaded, directly or through another library: the dynamic loader lists all it would bring in.
# Arguments: -DFILE=<program or library> -DEXPECT=none|some
# "none" fails when one is found, "some" when none is (the check itself is checked on a library
# that must load them).
execute_process(COMMAND ldd "${FILE}" RESULT_VARIABLE result OUTPUT_VARIABLE loaded ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ldd ${FILE} failed: ${error}")
endif()
string(REGEX MATCHALL "lib(curl|crypto|ssl|gnutls)[.-][^ \t\n]*" found "${loaded}")
list(REMOVE_DUPLICATES found)
if(EXPECT STREQUAL "none" AND found)
  message(FATAL_ERROR "${FILE} loads network libraries at start: ${found}")
elseif(EXPECT STREQUAL "some" AND NOT found)
  message(FATAL_ERROR "no network library found among what ${FILE} loads:\n${loaded}")
endif()
message(STATUS "${FILE}: ${found}")
