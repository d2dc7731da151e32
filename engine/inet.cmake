# The internet transfer layer (libcurl).
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
add_library(vellum_inet STATIC
  ${CMAKE_CURRENT_LIST_DIR}/InetConnected.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InetCurl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InetLog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InetObserver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InetProxy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InetTransfer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InetUrl.cpp
)
target_include_directories(vellum_inet PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vellum_inet PUBLIC vellum_utils vellum_platform CURL::libcurl PRIVATE OpenSSL::SSL)
