# Unit tests of the client agent's pieces: the command line, the mapping of the configuration onto
# the engine's component, the schedule, the remembered state, the launch and the running product,
# and the run in process against the test servers (how it spares a server).
if(NOT VELLUM_BUILD_GUI)
  return()
endif()
set(agent_unit_dir ${CMAKE_CURRENT_LIST_DIR})
vellum_add_test(agent_tests
  SOURCES
    ${agent_unit_dir}/AgentCommandLineTest.cpp
    ${agent_unit_dir}/ComponentMappingTest.cpp
    ${agent_unit_dir}/AgentScheduleTest.cpp
    ${agent_unit_dir}/AgentRunTest.cpp
    ${agent_unit_dir}/AgentStateTest.cpp
    ${agent_unit_dir}/CarriedLibraryTest.cpp
    ${agent_unit_dir}/StartFirstTest.cpp
    ${agent_unit_dir}/ProductLaunchTest.cpp
    ${agent_unit_dir}/RunningProductTest.cpp
    ${agent_unit_dir}/TemporaryFolderTest.cpp
  LIBS vellum_agent_core vellum_test_servers)
# A library the tests load as vl.exe loads the libraries it carries.
add_library(agent_carried_sample MODULE ${agent_unit_dir}/CarriedSample.cpp)
set_target_properties(agent_carried_sample PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
vellum_embed_payload(agent_tests NAME CARRIEDSAMPLE TYPE SO
                     FILE "${CMAKE_CURRENT_BINARY_DIR}/agent_carried_sample.so" DEPENDS agent_carried_sample)
