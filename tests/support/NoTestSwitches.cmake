# cmake -DPROGRAMS=<file,...> -DNAMES=<name,...> -P NoTestSwitches.cmake
# Fails when any of the programs holds any of the names: a program that carries the name of a
# variable only a test sets could be switched by it on a user's machine.
string(REPLACE "," ";" PROGRAMS "${PROGRAMS}")
string(REPLACE "," ";" NAMES "${NAMES}")
set(patterns "")
foreach(name IN LISTS NAMES)
  list(APPEND patterns -e "${name}")
endforeach()
foreach(program IN LISTS PROGRAMS)
  if(NOT EXISTS "${program}")
    message(FATAL_ERROR "${program} is not built")
  endif()
  # grep reads a program of a hundred megabytes in a blink; file(STRINGS) takes seconds.
  execute_process(COMMAND grep -a -o -F ${patterns} "${program}" OUTPUT_VARIABLE found RESULT_VARIABLE rc)
  if(rc EQUAL 0)
    string(REPLACE "\n" " " found "${found}")
    message(SEND_ERROR "${program} holds the test switch: ${found}")
  elseif(NOT rc EQUAL 1)
    message(FATAL_ERROR "grep failed on ${program} (${rc})")
  endif()
endforeach()
