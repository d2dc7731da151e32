# vellum_forbid_links(<target> <pattern>...): stops the configuration when <target> links, directly
# or through any target it links, a library whose name matches one of the patterns (regular
# expressions). The update engine runs where there is no display and in the client agent's runs
# that show nothing, which load no Qt at all: it must not pull in any Qt library, not even by way
# of another library. vellum_forbid_qt(<target>) says so.
#
# The walk runs when the top-level directory has been read, so every target is known by then.
function(vellum_forbid_qt target)
  vellum_forbid_links("${target}" "^Qt6?::" "libQt6")
endfunction()

function(vellum_forbid_links target)
  # A deferred call reads its arguments when it runs, outside this function: the values go in now.
  set(arguments "[[${target}]]")
  foreach(pattern IN LISTS ARGN)
    string(APPEND arguments " [[${pattern}]]")
  endforeach()
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL _vellum_check_links ${arguments})")
endfunction()

function(_vellum_check_links target)
  set(patterns ${ARGN})
  set(pending "${target}")
  set(seen "")
  while(pending)
    list(POP_FRONT pending item)
    # A private dependency of a static library reaches its users as $<LINK_ONLY:name>.
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen "${item}")
    foreach(pattern IN LISTS patterns)
      if(item MATCHES "${pattern}")
        message(FATAL_ERROR "${target} must not link ${item}, not even through another library")
      endif()
    endforeach()
    if(NOT TARGET "${item}")
      continue()
    endif()
    get_target_property(aliased "${item}" ALIASED_TARGET)
    if(aliased)
      list(APPEND pending "${aliased}")
      continue()
    endif()
    get_target_property(interface "${item}" INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND pending ${interface})
    endif()
    # A target built here also links what it names privately.
    get_target_property(type "${item}" TYPE)
    get_target_property(imported "${item}" IMPORTED)
    if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct "${item}" LINK_LIBRARIES)
      if(direct)
        list(APPEND pending ${direct})
      endif()
    endif()
  endwhile()
endfunction()
