# Tests of the engine's file, path and version utilities, in a program of their own: it carries
# no updater payload, which the update tests' program does (ResourceToStream looks for one).
set(dir "${CMAKE_CURRENT_LIST_DIR}/utils")
vellum_add_test(utils_tests
  SOURCES ${dir}/CopyTest.cpp ${dir}/PathsTest.cpp ${dir}/ResourceTest.cpp ${dir}/VersionTest.cpp
  LIBS vellum_utils)
vellum_embed_payload(utils_tests NAME "SAMPLE" TYPE "BIN" FILE "${PROJECT_SOURCE_DIR}/tests/platform/data/sample.bin")
