# Empties the report folder before a sanitizer test run (-DCLEAR=ON), and after it fails when any
# process left a report, printing each one. Processes write their reports to files because many
# of them are children whose output no test shows.
#   cmake -DREPORTS=<folder> [-DCLEAR=ON] -P CheckReports.cmake
if(CLEAR)
    file(REMOVE_RECURSE "${REPORTS}")
    file(MAKE_DIRECTORY "${REPORTS}")
    return()
endif()
file(GLOB reports "${REPORTS}/report.*")
if(NOT reports)
    message(STATUS "No sanitizer reports in ${REPORTS}.")
    return()
endif()
list(LENGTH reports count)
foreach(report IN LISTS reports)
    file(READ "${report}" text)
    message("==== ${report}\n${text}")
endforeach()
message(FATAL_ERROR "${count} sanitizer report(s) in ${REPORTS}.")
