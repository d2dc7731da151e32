# The update component TtqVellum and its job (the check, download and installation): Qt Core only,
# so that a program without a display can update itself. The wizard, the job's view with widgets,
# is a library of its own on top.
if(NOT VELLUM_BUILD_GUI)
  return()
endif()
add_library(vellum_engine STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Check.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Clock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EngineRegistry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FailedInstall.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Install.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JobTransfer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InstallPlan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Messages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Schedule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TtqVellum.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UpdateJob.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Verify.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VersionRecord.cpp
)
target_include_directories(vellum_engine PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vellum_engine PUBLIC vellum_inet vellum_utils vellum_model vellum_platform vellum_updater_core
                                           vellum_sign
                                           Qt6::Core)
vellum_forbid_widgets(vellum_engine)

add_library(vellum_wizard STATIC
  ${CMAKE_CURRENT_LIST_DIR}/TellLabel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Wizard.cpp
)
target_link_libraries(vellum_wizard PUBLIC vellum_engine Qt6::Widgets)
