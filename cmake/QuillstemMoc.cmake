# moc reads every header it finds on the include path, for the macros they define, and for a test
# source, which includes Qt Test's and the widgets' headers, that is nearly all it does: half a
# second a file, where our own headers alone take a hundredth, for some 240 test files a build.
# What moc must understand in a test class it knows itself (Q_OBJECT, slots, Q_SIGNALS) or finds
# in our headers, so a test executable's moc gets our folders only: the code it writes for every
# test source is the same byte for byte.
#
# Not for the product's code: there Qt's headers tell moc what it cannot know itself, and what it
# writes differs without them (a D-Bus message's type registered for a slot that takes one, a
# header a Qt class asks its users' moc code to include). A test class whose moc lines need a Qt
# macro (Q_SIGNALS under #if QT_VERSION, say) is the same case: moc would not see what it hides.

get_target_property(QUILLSTEM_MOC_EXECUTABLE Qt6::moc IMPORTED_LOCATION)
if(NOT QUILLSTEM_MOC_EXECUTABLE)
    message(FATAL_ERROR "cmake/QuillstemMoc.cmake: Qt's moc was not found")
endif()
set(QUILLSTEM_MOC_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(QUILLSTEM_MOC_BINARY_DIR "${PROJECT_BINARY_DIR}")
set(QUILLSTEM_MOC_OWN_HEADERS "${PROJECT_BINARY_DIR}/moc-own-headers")
configure_file("${CMAKE_CURRENT_LIST_DIR}/moc-own-headers.in" "${QUILLSTEM_MOC_OWN_HEADERS}" @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
               WORLD_READ WORLD_EXECUTE)

# quillstem_moc_reads_own_headers(<target>)
function(quillstem_moc_reads_own_headers target)
    set_property(TARGET ${target} PROPERTY AUTOMOC_EXECUTABLE "${QUILLSTEM_MOC_OWN_HEADERS}")
endfunction()
