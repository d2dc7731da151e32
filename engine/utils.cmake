# File, path and version utilities of the engine (standard C++, no Qt). ScrambleText comes from
# the model and is offered through engine/Utils.h.
add_library(vellum_utils STATIC
  ${CMAKE_CURRENT_LIST_DIR}/UtilsCopy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UtilsPaths.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UtilsResource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UtilsVersion.cpp
)
target_include_directories(vellum_utils PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vellum_utils PUBLIC vellum_platform vellum_model)
