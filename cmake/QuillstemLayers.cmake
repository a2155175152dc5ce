# The layer rules of src/ (see src/README.md), checked by the build rather than by review.
#
# quillstem_check_includes(<name> TARGET <target> FOLDERS <folder>... ALLOWED <folder>...
#                          [TOLERATED <header>...])
#   Before <target> compiles, every source under the FOLDERS (below src/) may include project
#   headers only from the ALLOWED folders; a header next to the including file (no folder in the
#   include) is always fine, and so are the TOLERATED headers (e.g. "Services/Command.h"), known
#   exceptions on their way out. A violation fails the build and names the file and the include.
#
# quillstem_forbid_links(<target> FORBIDDEN <library>...)
#   At the end of configuring, fails when <target> links any of the FORBIDDEN libraries,
#   directly or through any library it links.

set(QUILLSTEM_INCLUDE_CHECK_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/CheckIncludes.cmake")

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
