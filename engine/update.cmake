# The update component TtqVellum, its wizard, the update check, download and installation.
if(NOT VELLUM_BUILD_GUI)
  return()
endif()
add_library(vellum_engine STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Check.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Clock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EngineRegistry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Install.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InstallPlan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Messages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Schedule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TellLabel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TtqVellum.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Wizard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WizardBridge.cpp
)
target_include_directories(vellum_engine PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vellum_engine PUBLIC vellum_inet vellum_utils vellum_model vellum_platform vellum_updater_core
                                           Qt6::Widgets)
