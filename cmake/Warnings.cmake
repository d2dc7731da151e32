# Warnings on for every target of the project, as errors in CI-like builds when asked.
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
                    -Wunused -Woverloaded-virtual -Wnull-dereference -Wformat=2)
# GCC 12's optimiser reports overlapping copies and overflows inside std::string's own operator+
# and std::copy, in code that only concatenates strings (fixed in GCC 13): off there, so that a
# warning of the release build means something.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict -Wno-stringop-overflow)
endif()
option(VELLUM_WERROR "Treat warnings as errors" OFF)
if(VELLUM_WERROR)
  add_compile_options(-Werror)
endif()
