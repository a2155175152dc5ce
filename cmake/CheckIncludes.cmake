# cmake -DROOT=<src> -DFOLDERS=a,b -DALLOWED=x,y [-DTOLERATED=x/h.h,…] [-DLAYER=name]
#       -P CheckIncludes.cmake
#
# Fails when a source below ROOT/<FOLDERS> includes a project header from a folder outside
# ALLOWED, unless that header is one of the TOLERATED. A project header is one whose first folder
# is a folder of ROOT, whichever quotes name it: include paths make <Services/X.h> reach the same
# file as "Services/X.h". Quoted includes without a folder name the file's own neighbours and
# always pass; climbing out with ".." never does, since it hides which layer is reached.
cmake_minimum_required(VERSION 3.25)

string(REPLACE "," ";" folders "${FOLDERS}")
string(REPLACE "," ";" allowed "${ALLOWED}")
string(REPLACE "," ";" tolerated "${TOLERATED}")
if(NOT LAYER)
    set(LAYER "${FOLDERS}")
endif()

set(violations "")
foreach(folder IN LISTS folders)
    file(GLOB_RECURSE sources "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
    foreach(source IN LISTS sources)
        file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
        foreach(line IN LISTS lines)
            if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\"")
                set(header "${CMAKE_MATCH_1}")
                set(quoted TRUE)
            elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]*)>")
                set(header "${CMAKE_MATCH_1}")
                set(quoted FALSE)
            else()
                continue()
            endif()
            if(header MATCHES "\\.\\.")
                list(APPEND violations "${source}: ${header} (a path that climbs out of its folder)")
            elseif(header IN_LIST tolerated)
                continue()
            elseif(header MATCHES "^([^/]+)/")
                set(reached "${CMAKE_MATCH_1}")
                # A library's own folder in angle brackets (<QCoro/…>, <sys/…>) is not ours.
                if(NOT quoted AND NOT IS_DIRECTORY "${ROOT}/${reached}")
                    continue()
                endif()
                if(NOT reached IN_LIST allowed)
                    list(APPEND violations "${source}: ${header}")
                endif()
            endif()
        endforeach()
    endforeach()
endforeach()

if(violations)
    list(JOIN violations "\n  " listed)
    string(REPLACE ";" ", " allowedText "${allowed}")
    message(FATAL_ERROR "${LAYER} may include only ${allowedText}; these reach further:\n  ${listed}\n"
        "See src/README.md for which layer may include which.")
endif()
