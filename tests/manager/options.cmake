# The manager's own options, its About page and its own updates: the real window offscreen, and
# the real manager program updating itself from nginx through the real updater.
if(NOT VELLUM_BUILD_GUI)
  return()
endif()
find_package(Qt6 REQUIRED COMPONENTS Test)
vellum_add_test(manager_tests
  SOURCES
    options/AboutPageTest.cpp
    options/ManagerOptionsTest.cpp
    options/ManagerSelfUpdateTest.cpp
    options/SelfCheckTest.cpp
  LIBS vellum_manager_lib vellum_test_servers Qt6::Test
  TIMEOUT 120
)
target_include_directories(manager_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/options)
set_target_properties(manager_tests PROPERTIES AUTOMOC ON)
# Two builds of the manager program made for tests, whose run the test drives and records
# (options/RecordedRun.cpp): one without a maker's key, as shipped by default, and one that
# carries a maker's key whose private half is the test's own (ManagerSelfUpdateTest.cpp).
set(VELLUM_TEST_MAKER_PUBLIC_KEY "+FaIB0f5PfjCj18fgXstJoUAknipivUTtvAQEkGv2j4=")
vellum_add_manager_program(vellum-manager-test "" HOOKS ${CMAKE_CURRENT_SOURCE_DIR}/options/RecordedRun.cpp)
vellum_add_manager_program(vellum-manager-signed "${VELLUM_TEST_MAKER_PUBLIC_KEY}"
                           HOOKS ${CMAKE_CURRENT_SOURCE_DIR}/options/RecordedRun.cpp)
target_compile_definitions(manager_tests PRIVATE VELLUM_MANAGER="$<TARGET_FILE:vellum-manager>"
                           VELLUM_MANAGER_TEST="$<TARGET_FILE:vellum-manager-test>"
                           VELLUM_MANAGER_SIGNED="$<TARGET_FILE:vellum-manager-signed>"
                           VELLUM_TEST_MAKER_PUBLIC_KEY="${VELLUM_TEST_MAKER_PUBLIC_KEY}")
target_link_libraries(manager_tests PRIVATE vellum_sign)
add_dependencies(manager_tests vellum-manager vellum-manager-test vellum-manager-signed)

# The manager program opens its window without libcurl and OpenSSL: they come with its network
# module (payloads/network), loaded on first need. The check is seen to find them in the module.
add_test(NAME manager_program_loads_no_network_library
         COMMAND ${CMAKE_COMMAND} -DFILE=$<TARGET_FILE:vellum-manager> -DEXPECT=none
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/options/NetworkLibraries.cmake)
add_test(NAME network_module_loads_the_network_libraries
         COMMAND ${CMAKE_COMMAND} -DFILE=$<TARGET_FILE:vellum-network> -DEXPECT=some
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/options/NetworkLibraries.cmake)
