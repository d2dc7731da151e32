# Warnings on for every target of the project, as errors in CI-like builds when asked.
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
                    -Wunused -Woverloaded-virtual -Wnull-dereference -Wformat=2)
option(VELLUM_WERROR "Treat warnings as errors" OFF)
if(VELLUM_WERROR)
  add_compile_options(-Werror)
endif()
