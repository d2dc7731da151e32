# Configures the probe project once per case: the clean core passes, every way of reaching a Qt
# library (Core as well as Widgets or Gui) stops the configuration with the check's message.
# Arguments: -DLINKS_MODULE=<cmake/Links.cmake> -DPROBE_DIR=<this folder>
set(temp "$ENV{TMPDIR}")
if(NOT temp)
  set(temp "/tmp")
endif()
string(RANDOM LENGTH 8 tag)
set(work "${temp}/vellum-link-probe-${tag}")

set(failures 0)
foreach(probe clean core core-through-a-library core-file direct private through-a-library version-less file)
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${PROBE_DIR}" -B "${work}/${probe}"
                          "-DLINKS_MODULE=${LINKS_MODULE}" "-DPROBE=${probe}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(refused FALSE)
  if(NOT result EQUAL 0 AND err MATCHES "core must not link")
    set(refused TRUE)
  endif()
  if(probe STREQUAL "clean" AND NOT result EQUAL 0)
    message(SEND_ERROR "the clean core was refused:\n${err}")
    math(EXPR failures "${failures} + 1")
  elseif(NOT probe STREQUAL "clean" AND NOT refused)
    message(SEND_ERROR "${probe}: a core that reaches Qt was not refused (result ${result}):\n${err}")
    math(EXPR failures "${failures} + 1")
  else()
    message(STATUS "${probe}: as expected")
  endif()
endforeach()
file(REMOVE_RECURSE "${work}")
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} probe(s) failed")
endif()
