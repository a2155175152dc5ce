# cmake -DROOT=<src> -DBUILT=<file> -P CheckSourcesBuilt.cmake
#
# Fails when a .h or .cpp below ROOT is not among the sources the build compiles, listed one
# absolute path a line in BUILT, so that a file dropped where no library picks it up is named
# instead of silently never being compiled.
cmake_minimum_required(VERSION 3.25)

file(STRINGS "${BUILT}" built)
file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/*.h" "${ROOT}/*.cpp")
set(missing "")
foreach(source IN LISTS sources)
    if(NOT "${ROOT}/${source}" IN_LIST built)
        list(APPEND missing "${ROOT}/${source}")
    endif()
endforeach()

if(missing)
    list(JOIN missing "\n  " listed)
    message(FATAL_ERROR "These sources are in no library or program, so they are never compiled:\n"
        "  ${listed}\nPut them in a folder of src/ that a library globs (see src/CMakeLists.txt).")
endif()
