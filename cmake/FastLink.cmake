# Links with lld where it is installed. A build links some thirty programs, most of them carrying
# Qt, libcurl, OpenSSL and the project's libraries with their debug information; the default
# linker spends most of a rebuild's time on them. -DVELLUM_LLD=OFF links with the default one.
option(VELLUM_LLD "Link with lld when the compiler can use it" ON)
if(VELLUM_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld VELLUM_HAS_LLD)
  if(VELLUM_HAS_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()
