# quillstem_add_test(<Area> SOURCES ... [LIBRARIES ...] [WIDGETS] [DBUS] [X11] [TIMEOUT s] [DATA dir])
#
# One Qt Test executable per area. Every test process gets its own HOME and XDG folders under
# the build tree so that nothing a test does can reach the developer's real ones, and a broken
# soft invariant ends it (QUILLSTEM_FATAL_SOFT_ASSERTS; the application only logs one).

# The tests' own code is compiled at QUILLSTEM_TEST_OPTIMIZATION (the ci and asan presets: -O0),
# after the build type's flags, while the product they link keeps its optimisation: the tests'
# sources are most of what a build compiles, optimising them finds nothing the product's own
# optimised build would not, and the sanitizers instrument them at any level. Every target that
# shares the tests' precompiled header takes it too: gcc refuses a header made at another level
# (-Winvalid-pch, an error with the warnings).
#
# Under the sanitizers it also takes QUILLSTEM_TEST_INSTRUMENTATION (the asan preset: no checks of
# undefined behaviour, and the address checks made as calls). Those checks took a third of what a
# test source costs to compile, to look for faults of the tests' own code; the product, the tools
# and the fuzzers keep them, and every process, a test's included, still runs with both sanitizers
# and halts at its first finding. The address checks as calls are the same checks, a twentieth
# cheaper to compile and slower only in the tests' own code.
include(${CMAKE_CURRENT_LIST_DIR}/QuillstemMoc.cmake)

add_library(QuillstemTestCode INTERFACE)
target_compile_options(QuillstemTestCode INTERFACE ${QUILLSTEM_TEST_OPTIMIZATION})
if(QUILLSTEM_SANITIZERS)
    separate_arguments(test_instrumentation UNIX_COMMAND "${QUILLSTEM_TEST_INSTRUMENTATION}")
    target_compile_options(QuillstemTestCode INTERFACE ${test_instrumentation})
endif()

function(quillstem_add_test area)
    cmake_parse_arguments(ARG "WIDGETS;DBUS;X11" "TIMEOUT" "SOURCES;LIBRARIES" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    if(QUILLSTEM_SANITIZERS)
        # Instrumented code runs a few times slower; the limits catch hangs, not slowness.
        math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 3")
    endif()
    set(target tst_${area})
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE QuillstemTestSupport Qt6::Test ${ARG_LIBRARIES} QuillstemTestCode)
    target_compile_definitions(${target} PRIVATE
        QUILLSTEM_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
        QUILLSTEM_STANDIN_PATH="$<TARGET_FILE:xcode-standin>")
    add_dependencies(${target} xcode-standin)
    quillstem_reuse_test_headers(${target})
    quillstem_moc_reads_own_headers(${target})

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
    quillstem_add_isolated_test(${area} PLATFORM ${platform} LIMIT ${ARG_TIMEOUT} ${command})
    set(labels ${area})
    if(ARG_WIDGETS)
        list(APPEND labels widgets)
    endif()
    # CTest starts the costliest tests first where it has no times of its own yet (a fresh clone,
    # as CI's): an area's limit stands for its time, so the long desktop rows do not start last
    # and stretch the run's end past everything else.
    set_tests_properties(${area} PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${labels}"
                                            COST ${ARG_TIMEOUT})
    if(ARG_X11 AND NOT ARG_DBUS)
        # Qt's accessibility bridge asks for the session bus as the first window shows. With no
        # address the bus library forks to start a bus (dbus-launch), and a fork from a busy
        # instrumented process can hang in the child, the test waiting on it for good. An address
        # where no bus listens says "no bus" at once, as the environment's lack of one meant.
        set_property(TEST ${area} APPEND PROPERTY ENVIRONMENT_MODIFICATION
            "DBUS_SESSION_BUS_ADDRESS=set:unix:path=${CMAKE_BINARY_DIR}/test-homes/${area}/.runtime/no-session-bus")
    endif()
endfunction()

# quillstem_reuse_test_headers(<target>)
#   <target> compiles with the tests' precompiled header, which it must not define otherwise than
#   the header's owner (below) does: the test executables and the shared test kit.
function(quillstem_reuse_test_headers target)
    _quillstem_test_headers_owner()
    if(TARGET quillstem_test_headers)
        target_precompile_headers(${target} REUSE_FROM quillstem_test_headers)
    endif()
endfunction()

# Qt's test library defines each test executable's own folders (QT_TESTCASE_BUILDDIR and
# _SOURCEDIR), and gcc refuses a precompiled header made where such a macro differed or that
# read one. So the tests' header leaves out Qt Test's headers (the ones that read them) and is made
# by an executable of its own that links what every test links, less those definitions.
function(_quillstem_test_headers_owner)
    if(NOT QUILLSTEM_PRECOMPILED_HEADERS OR TARGET quillstem_test_headers)
        return()
    endif()
    set(source "${CMAKE_BINARY_DIR}/quillstem_test_headers.cpp")
    file(CONFIGURE OUTPUT "${source}" CONTENT "int main() { return 0; }\n")
    add_executable(quillstem_test_headers EXCLUDE_FROM_ALL "${source}")
    target_link_libraries(quillstem_test_headers PRIVATE QuillstemCore Qt6::Widgets QuillstemTestCode)
    target_include_directories(quillstem_test_headers SYSTEM PRIVATE
        $<TARGET_PROPERTY:Qt6::Test,INTERFACE_INCLUDE_DIRECTORIES>)
    # What tests/support defines for every test, less what the test library would add.
    target_compile_definitions(quillstem_test_headers PRIVATE
        QT_TESTLIB_LIB QUILLSTEM_STANDIN_PATH="$<TARGET_FILE:xcode-standin>")
    quillstem_precompile_headers(quillstem_test_headers Test)
endfunction()

# quillstem_add_isolated_test(<name> [PLATFORM <qpa>] [LIMIT s] <command> [args...])
#
# A test whose command runs with a HOME and XDG folders of its own under the build tree. LIMIT is
# the time CTest gives the whole test.
function(quillstem_add_isolated_test name)
    cmake_parse_arguments(ISOLATED "" "PLATFORM;LIMIT" "" ${ARGN})
    if(NOT ISOLATED_PLATFORM)
        set(ISOLATED_PLATFORM offscreen)
    endif()
    set(home "${CMAKE_BINARY_DIR}/test-homes/${name}")
    # The tests' own waits for a hang grow with the instrumented build too (tests/support/TestBounds.h).
    set(bound_scale 1)
    if(QUILLSTEM_SANITIZERS)
        set(bound_scale 3)
    endif()
    # Qt Test's own watchdog, five minutes a function, grows with them: a function whose every wait
    # is bounded must not be cut off before its bounds under the sanitizers on a busy machine.
    math(EXPR function_timeout "300000 * ${bound_scale}")
    # It must also fire before CTest's limit for the whole test: CTest kills a test at its limit
    # without a word, where the watchdog names the function and row that hung.
    if(ISOLATED_LIMIT)
        math(EXPR before_the_limit "${ISOLATED_LIMIT} * 900")
        if(before_the_limit LESS function_timeout)
            set(function_timeout ${before_the_limit})
        endif()
    endif()
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E env
        --modify HOME=set:${home}
        --modify XDG_CONFIG_HOME=set:${home}/.config
        --modify XDG_DATA_HOME=set:${home}/.local/share
        --modify XDG_CACHE_HOME=set:${home}/.cache
        --modify XDG_STATE_HOME=set:${home}/.local/state
        --modify XDG_RUNTIME_DIR=set:${home}/.runtime
        --modify QUILLSTEM_TEST_HOME=set:${home}
        --modify QUILLSTEM_SYSTEM_ROOT=unset:
        --modify QUILLSTEM_SOCKET_PATH=unset:
        --modify QT_QPA_PLATFORM=set:${ISOLATED_PLATFORM}
        --modify QTEST_DISABLE_STACK_DUMP=set:1
        --modify QUILLSTEM_FATAL_SOFT_ASSERTS=set:1
        --modify QUILLSTEM_TEST_BOUND_SCALE=set:${bound_scale}
        --modify QTEST_FUNCTION_TIMEOUT=set:${function_timeout}
        ${ISOLATED_UNPARSED_ARGUMENTS})
    if(QUILLSTEM_SANITIZERS)
        set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED SanitizerReports)
    endif()
    # The folders must exist before the test starts; a fixture test would be overkill.
    file(MAKE_DIRECTORY ${home}/.config ${home}/.local/share ${home}/.cache ${home}/.local/state ${home}/.runtime)
    file(CHMOD ${home}/.runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endfunction()

# In a sanitizer build every test run starts with no reports and fails at its end when any
# process, a child included, left one (see tools/sanitizers).
function(quillstem_add_sanitizer_report_check)
    set(reports "${CMAKE_BINARY_DIR}/sanitizer-reports")
    set(check ${PROJECT_SOURCE_DIR}/tools/sanitizers/CheckReports.cmake)
    # A test binary run by hand also needs the folder: a process cannot report into a missing one.
    file(MAKE_DIRECTORY ${reports})
    add_test(NAME SanitizerReportsCleared
             COMMAND ${CMAKE_COMMAND} -DREPORTS=${reports} -DCLEAR=ON -P ${check})
    add_test(NAME SanitizerReports COMMAND ${CMAKE_COMMAND} -DREPORTS=${reports} -P ${check})
    set_tests_properties(SanitizerReportsCleared PROPERTIES FIXTURES_SETUP SanitizerReports)
    set_tests_properties(SanitizerReports PROPERTIES FIXTURES_CLEANUP SanitizerReports)
endfunction()
