# vellum_unity(<target>...): compiles the target's files a few at a time, as one unit each. The
# files of a library read mostly the same headers (the standard library, Qt, libcurl): a unit
# parses them once for all its files, which takes over a third off a cold build of the libraries
# and programs. Flags stay the target's own; the optimiser sees no more of the code than before,
# bar the files of a unit, which it may inline into one another.
#
# So the names a file keeps to itself (its unnamed namespace, static functions) must differ from
# those of the other files of its target, and a file defines no macro nor `using namespace` that
# the next one could see. A file that cannot follow that yet is left out of the units with
# vellum_compile_alone (below). Files with compile definitions or options of their own are compiled
# alone anyway. A program takes a unit whole from a static library where it needed one of its files:
# the libraries of programs whose size counts stay out of units. Configure with
# -DVELLUM_UNITY=OFF to compile each file alone (and see that each includes what it uses).
option(VELLUM_UNITY "Compile the files of the project's libraries and programs in units of several" ON)
set(VELLUM_UNITY_BATCH 8 CACHE STRING "How many files of a library or program go into one compiled unit")

function(vellum_unity)
  if(NOT VELLUM_UNITY)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VELLUM_UNITY_BATCH})
  endforeach()
endfunction()

# vellum_compile_alone(<target> <file>...): leaves files of <target> (paths relative to its folder)
# out of its units: a file that keeps a name to itself which another file of the target keeps
# too, or that opens a namespace for the rest of the file, until that is mended.
function(vellum_compile_alone target)
  get_target_property(dir ${target} SOURCE_DIR)
  foreach(file IN LISTS ARGN)
    set_source_files_properties("${dir}/${file}" DIRECTORY "${dir}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()
