# quillstem_add_test(<Area> SOURCES ... [LIBRARIES ...] [WIDGETS] [DBUS] [TIMEOUT s] [DATA dir])
#
# One Qt Test executable per area. Every test process gets its own HOME and XDG folders under
# the build tree so that nothing a test does can reach the developer's real ones.
function(quillstem_add_test area)
    cmake_parse_arguments(ARG "WIDGETS;DBUS;X11" "TIMEOUT" "SOURCES;LIBRARIES" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    set(target tst_${area})
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE QuillstemTestSupport Qt6::Test ${ARG_LIBRARIES})
    target_compile_definitions(${target} PRIVATE
        QUILLSTEM_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
        QUILLSTEM_STANDIN_PATH="$<TARGET_FILE:xcode-standin>")
    add_dependencies(${target} xcode-standin)

    set(home "${CMAKE_BINARY_DIR}/test-homes/${area}")
    set(command $<TARGET_FILE:${target}>)
    set(platform offscreen)
    if(ARG_DBUS)
        set(command dbus-run-session -- ${command})
    endif()
    if(ARG_X11)
        # A private X server of its own, so tests that grab keys never touch a real desktop.
        set(command xvfb-run --auto-servernum --server-args=-nolisten\ tcp ${command})
        set(platform xcb)
    endif()
    add_test(NAME ${area} COMMAND ${CMAKE_COMMAND} -E env
        --modify HOME=set:${home}
        --modify XDG_CONFIG_HOME=set:${home}/.config
        --modify XDG_DATA_HOME=set:${home}/.local/share
        --modify XDG_CACHE_HOME=set:${home}/.cache
        --modify XDG_STATE_HOME=set:${home}/.local/state
        --modify XDG_RUNTIME_DIR=set:${home}/.runtime
        --modify QUILLSTEM_TEST_HOME=set:${home}
        --modify QUILLSTEM_SYSTEM_ROOT=unset:
        --modify QUILLSTEM_SOCKET_PATH=unset:
        --modify QT_QPA_PLATFORM=set:${platform}
        --modify QTEST_DISABLE_STACK_DUMP=set:1
        ${command})
    set(labels ${area})
    if(ARG_WIDGETS)
        list(APPEND labels widgets)
    endif()
    set_tests_properties(${area} PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${labels}")
    # The folders must exist before the test starts; a fixture test would be overkill.
    file(MAKE_DIRECTORY ${home}/.config ${home}/.local/share ${home}/.cache ${home}/.local/state ${home}/.runtime)
    file(CHMOD ${home}/.runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endfunction()
