# The client agent end to end: vl.exe as the manager writes it, the real updater, a small test
# product, and the test servers on 127.0.0.1.
if(NOT VELLUM_BUILD_GUI)
  return()
endif()
set(agent_e2e_dir ${CMAKE_CURRENT_LIST_DIR})

# The product the agent keeps up to date: it records how it was started (see its source).
add_executable(vellum-test-product ${agent_e2e_dir}/product/ProductMain.cpp)

vellum_add_test(agent_tests
  SOURCES
    ${agent_e2e_dir}/AgentFixture.cpp
    ${agent_e2e_dir}/CurrentReleaseTest.cpp
    ${agent_e2e_dir}/DeltaUpdateTest.cpp
    ${agent_e2e_dir}/FailureTest.cpp
    ${agent_e2e_dir}/InstalledVersionTest.cpp
    ${agent_e2e_dir}/LaunchFirstTest.cpp
    ${agent_e2e_dir}/MainPathTest.cpp
    ${agent_e2e_dir}/ReleaseKeyTest.cpp
    ${agent_e2e_dir}/RequestLoopTest.cpp
    ${agent_e2e_dir}/RolloutChannelTest.cpp
    ${agent_e2e_dir}/RunningProductTest.cpp
    ${agent_e2e_dir}/ScheduleTest.cpp
    ${agent_e2e_dir}/SharedFolderTest.cpp
    ${agent_e2e_dir}/SignedUpdateTest.cpp
    ${agent_e2e_dir}/UpgradeMethodTest.cpp
    ${agent_e2e_dir}/WindowsTest.cpp
  LIBS vellum_manager_lib vellum_test_servers vellum_sign vellum_delta_maker)
target_compile_definitions(agent_tests PRIVATE VELLUM_TEST_PRODUCT="$<TARGET_FILE:vellum-test-product>")
# The agent's build made for tests: the shipped one with a prompter that answers the questions from
# VL_TEST_ANSWERS (agent/ScriptedAnswers.cpp). vl.exe is written from it by the manager's own code,
# as the manager writes the shipped agent from the payload it carries.
vellum_add_agent(vellum-agent-test PROMPTER ${agent_e2e_dir}/agent/ScriptedAnswers.cpp)
vellum_embed_payload(agent_tests NAME VL TYPE EXE FILE "${CMAKE_CURRENT_BINARY_DIR}/vellum-agent-test"
                     DEPENDS vellum-agent-test)
add_dependencies(agent_tests vellum-test-product)

# The publisher's release history (deploy/ReleaseHistory.h) updating an installed product.
vellum_add_test(agent_tests
  SOURCES ${agent_e2e_dir}/PublishedDeltaTest.cpp
  LIBS vellum_deploy)
