# The layer rules of src/ (see src/README.md), checked by the build rather than by review.
#
# quillstem_check_includes(<name> TARGET <target> FOLDERS <folder>... ALLOWED <folder>...
#                          [TOLERATED <header>...])
#   Before <target> compiles, every source under the FOLDERS (below src/) may include project
#   headers only from the ALLOWED folders; a header next to the including file (no folder in the
#   include) is always fine, and so are the TOLERATED headers (e.g. "Services/Command.h"), known
#   exceptions on their way out. Angle brackets reach our headers as well as quotes do and are
#   checked alike. A violation fails the build and names the file and the include. The rule is
#   kept in the global property QUILLSTEM_LAYER_<name> (FOLDERS, ALLOWED and TOLERATED, each
#   comma-separated, as the check script takes them), so that tests plant violations against the
#   rules the build really applies.
#
# quillstem_check_sources_built(TARGETS <target>...)
#   Before the TARGETS build, every .h and .cpp below src/ must be a source of one of them: a
#   file no glob picks up fails the build instead of never being compiled.
#
# quillstem_forbid_links(<target> FORBIDDEN <library>...)
#   At the end of configuring, fails when <target> links any of the FORBIDDEN libraries,
#   directly or through any library it links.

set(QUILLSTEM_INCLUDE_CHECK_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/CheckIncludes.cmake")
set(QUILLSTEM_SOURCES_CHECK_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/CheckSourcesBuilt.cmake")

function(quillstem_check_includes name)
    cmake_parse_arguments(ARG "" "TARGET" "FOLDERS;ALLOWED;TOLERATED" ${ARGN})
    set(sources "")
    foreach(folder IN LISTS ARG_FOLDERS)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS
            "${PROJECT_SOURCE_DIR}/src/${folder}/*.h" "${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp")
        list(APPEND sources ${found})
    endforeach()
    set(stamp "${CMAKE_CURRENT_BINARY_DIR}/layer-checks/${name}.stamp")
    string(REPLACE ";" "," folders "${ARG_FOLDERS}")
    string(REPLACE ";" "," allowed "${ARG_ALLOWED}")
    string(REPLACE ";" "," tolerated "${ARG_TOLERATED}")
    set_property(GLOBAL PROPERTY QUILLSTEM_LAYER_${name} "${folders}" "${allowed}" "${tolerated}")
    add_custom_command(OUTPUT "${stamp}"
        COMMAND ${CMAKE_COMMAND}
            "-DROOT=${PROJECT_SOURCE_DIR}/src" "-DFOLDERS=${folders}" "-DALLOWED=${allowed}"
            "-DTOLERATED=${tolerated}" "-DLAYER=${name}" -P "${QUILLSTEM_INCLUDE_CHECK_SCRIPT}"
        COMMAND ${CMAKE_COMMAND} -E touch "${stamp}"
        DEPENDS ${sources} "${QUILLSTEM_INCLUDE_CHECK_SCRIPT}"
        COMMENT "Checking what ${name} includes"
        VERBATIM)
    add_custom_target(${name}_layer_check DEPENDS "${stamp}")
    add_dependencies(${ARG_TARGET} ${name}_layer_check)
endfunction()

function(quillstem_check_sources_built)
    cmake_parse_arguments(ARG "" "" "TARGETS" ${ARGN})
    set(root "${PROJECT_SOURCE_DIR}/src")
    set(built "")
    foreach(target IN LISTS ARG_TARGETS)
        get_target_property(sources ${target} SOURCES)
        get_target_property(folder ${target} SOURCE_DIR)
        foreach(source IN LISTS sources)
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${folder}" NORMALIZE)
            list(APPEND built "${source}")
        endforeach()
    endforeach()
    list(SORT built)
    list(JOIN built "\n" listed)
    set(list_file "${CMAKE_CURRENT_BINARY_DIR}/layer-checks/built-sources.txt")
    file(CONFIGURE OUTPUT "${list_file}" CONTENT "${listed}\n" @ONLY)
    # Globbed here too, so that a file added anywhere below src/ reconfigures and reruns the check.
    file(GLOB_RECURSE everything CONFIGURE_DEPENDS "${root}/*.h" "${root}/*.cpp")
    set(stamp "${CMAKE_CURRENT_BINARY_DIR}/layer-checks/sources-built.stamp")
    add_custom_command(OUTPUT "${stamp}"
        COMMAND ${CMAKE_COMMAND} "-DROOT=${root}" "-DBUILT=${list_file}"
            -P "${QUILLSTEM_SOURCES_CHECK_SCRIPT}"
        COMMAND ${CMAKE_COMMAND} -E touch "${stamp}"
        DEPENDS ${everything} "${list_file}" "${QUILLSTEM_SOURCES_CHECK_SCRIPT}"
        COMMENT "Checking that every source below src/ is built"
        VERBATIM)
    add_custom_target(sources_built_check DEPENDS "${stamp}")
    foreach(target IN LISTS ARG_TARGETS)
        add_dependencies(${target} sources_built_check)
    endforeach()
endfunction()

# Every library a target links, however deep; generator expressions other than LINK_ONLY are
# left out because they name configurations, not libraries.
function(_quillstem_collect_links target result)
    set(seen ${${result}})
    set(links "")
    get_target_property(type ${target} TYPE)
    get_target_property(imported ${target} IMPORTED)
    if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT imported)
        get_target_property(direct ${target} LINK_LIBRARIES)
        if(direct)
            list(APPEND links ${direct})
        endif()
    endif()
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    if(interface)
        list(APPEND links ${interface})
    endif()
    foreach(link IN LISTS links)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
        if(link MATCHES "^\\$<" OR link IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${link})
        if(TARGET ${link})
            _quillstem_collect_links(${link} seen)
        endif()
    endforeach()
    set(${result} ${seen} PARENT_SCOPE)
endfunction()

function(_quillstem_check_links target)
    set(links "")
    _quillstem_collect_links(${target} links)
    foreach(forbidden IN LISTS ARGN)
        if(forbidden IN_LIST links)
            message(FATAL_ERROR "${target} must not link ${forbidden} (see src/README.md), "
                "but it does, directly or through one of: ${links}")
        endif()
    endforeach()
endfunction()

function(quillstem_forbid_links target)
    cmake_parse_arguments(ARG "" "" "FORBIDDEN" ${ARGN})
    # Deferred to the end of configuring, so that links added anywhere later are seen too. A
    # deferred call reads its arguments when it runs, so the values are written into it now.
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] \
        CALL _quillstem_check_links [[${target}]] ${ARG_FORBIDDEN})")
endfunction()
