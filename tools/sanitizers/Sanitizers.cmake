# Address and undefined-behaviour sanitizers over the whole build (the `asan` preset, and the
# fuzzers). Every finding halts the process that made it and leaves a report in
# <build>/sanitizer-reports; the test run fails when that folder is not empty at its end.
#
# Of the undefined-behaviour checks, the one for null pointers is left out: it guards every member
# access and reference made through a pointer, which was a third of what a source costs to compile
# under both sanitizers. A null pointer followed still halts the process, with the address
# sanitizer's report of the fault at address 0, and that report fails the run as any other does.
set(sanitizers -fsanitize=address,undefined -fno-sanitize=null -fno-sanitize-recover=all
               -fno-omit-frame-pointer)
target_compile_options(QuillstemBuildFlags INTERFACE ${sanitizers})
target_link_options(QuillstemBuildFlags INTERFACE ${sanitizers})

set(QUILLSTEM_SANITIZER_REPORTS "${CMAKE_BINARY_DIR}/sanitizer-reports")
set(QUILLSTEM_LEAK_SUPPRESSIONS "${CMAKE_CURRENT_LIST_DIR}/leaks.supp")
configure_file(${CMAKE_CURRENT_LIST_DIR}/SanitizerDefaults.cpp.in
               ${CMAKE_BINARY_DIR}/SanitizerDefaults.cpp @ONLY)
target_sources(QuillstemBuildFlags INTERFACE
    $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:${CMAKE_BINARY_DIR}/SanitizerDefaults.cpp>)
