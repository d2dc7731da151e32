# manager_startup_bench: the manager's start-up to its first painted window, against a separate
# program that shows one label in a bare Qt window. All are whole processes the bench starts.
if(VELLUM_BUILD_GUI)
  # The manager as shipped (main.cpp, its libraries, its payloads), with run hooks that end it at
  # its first paint.
  vellum_add_manager_program(vellum-manager-firstpaint "${VELLUM_MAKER_PUBLIC_KEY}"
                             HOOKS ${CMAKE_CURRENT_LIST_DIR}/manager/FirstPaintHooks.cpp)
  # The yardstick links Qt Widgets and nothing of Vellum.
  add_executable(bare_window_firstpaint ${CMAKE_CURRENT_LIST_DIR}/manager/BareWindow.cpp)
  target_include_directories(bare_window_firstpaint PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(bare_window_firstpaint PRIVATE Qt6::Widgets)
  # The same window in a program that also loads the transfer and signing libraries the manager
  # links (nothing calls them): what loading those libraries alone costs.
  find_package(CURL REQUIRED)
  find_package(OpenSSL REQUIRED)
  add_executable(bare_window_netlibs_firstpaint ${CMAKE_CURRENT_LIST_DIR}/manager/BareWindow.cpp)
  target_include_directories(bare_window_netlibs_firstpaint PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_options(bare_window_netlibs_firstpaint PRIVATE LINKER:--no-as-needed)
  target_link_libraries(bare_window_netlibs_firstpaint PRIVATE Qt6::Widgets CURL::libcurl OpenSSL::SSL OpenSSL::Crypto)

  add_executable(manager_startup_bench ${CMAKE_CURRENT_LIST_DIR}/manager/StartupBench.cpp)
  target_include_directories(manager_startup_bench PRIVATE ${PROJECT_SOURCE_DIR})
  add_dependencies(manager_startup_bench vellum-manager-firstpaint bare_window_firstpaint bare_window_netlibs_firstpaint)
endif()
