# vellum_embed_payload(<target> NAME <name> TYPE <type> FILE <path> [DEPENDS <targets>...])
#
# FILE is a plain path (generator expressions are not expanded in object dependencies); for a
# program of this build, spell out its output path and name its target in DEPENDS, so that the
# payload is rebuilt whenever the program is.
#
# Compiles the bytes of FILE into <target> as the payload NAME of type TYPE, found at run time
# through vellum::platform::FindPayload. The bytes are pulled in with the assembler's .incbin,
# which GCC and Clang both understand, so even large programs cost no compile time.
function(vellum_embed_payload target)
  cmake_parse_arguments(P "" "NAME;TYPE;FILE" "DEPENDS" ${ARGN})
  string(MAKE_C_IDENTIFIER "${P_NAME}_${P_TYPE}" id)
  set(src "${CMAKE_CURRENT_BINARY_DIR}/payload_${target}_${id}.cpp")
  set(content [=[
// Generated: embeds @P_FILE@ as payload "@P_NAME@" of type "@P_TYPE@".
#include "platform/Payloads.h"

__asm__(".pushsection .rodata.vellum_payload_@id@, \"a\"\n"
        ".balign 16\n"
        ".globl vellum_payload_@id@_begin\n"
        "vellum_payload_@id@_begin:\n"
        ".incbin \"@P_FILE@\"\n"
        ".globl vellum_payload_@id@_end\n"
        "vellum_payload_@id@_end:\n"
        ".byte 0\n"
        ".popsection\n");

extern "C" const unsigned char vellum_payload_@id@_begin[];
extern "C" const unsigned char vellum_payload_@id@_end[];

namespace {
const vellum::platform::PayloadRegistration registration{
    "@P_NAME@", "@P_TYPE@", vellum_payload_@id@_begin, vellum_payload_@id@_end};
}
]=])
  string(CONFIGURE "${content}" content @ONLY)
  file(GENERATE OUTPUT "${src}" CONTENT "${content}")
  # Compiled on its own, also in a target built in units of several files: its object is rebuilt
  # whenever the payload changes, and every such file names its registration alike. It reads one
  # small header: loading the target's precompiled one would take most of its compile.
  set_source_files_properties("${src}" PROPERTIES OBJECT_DEPENDS "${P_FILE}" SKIP_UNITY_BUILD_INCLUSION ON
                                                  SKIP_PRECOMPILE_HEADERS ON)
  target_sources(${target} PRIVATE "${src}")
  target_link_libraries(${target} PRIVATE vellum_platform)
  if(P_DEPENDS)
    add_dependencies(${target} ${P_DEPENDS})
  endif()
endfunction()
