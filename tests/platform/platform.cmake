# Tests of the platform layer: the key decoder, the code page table, the
# screen model, the terminal view, the terminal type and the codeset
# in-process; the POSIX consoles end to end in tmux and pipes.
include(${CMAKE_CURRENT_LIST_DIR}/core_tests.cmake)

# The Windows console's key events as PC keys: portable code, tested on
# every build.
add_unit_test(test_platform_windows_keys ${CMAKE_CURRENT_LIST_DIR}/test_windows_keys.cpp
              ${PROJECT_SOURCE_DIR}/platform/windows/console_keys.cpp)
target_link_libraries(test_platform_windows_keys PRIVATE platform_core)

add_unit_test(test_platform_terminal_type ${CMAKE_CURRENT_LIST_DIR}/test_terminal_type.cpp)
target_link_libraries(test_platform_terminal_type PRIVATE platform_core)

if(WIN32)
  return()  # the rest is the POSIX host's
endif()

# The locale's codeset and the charset iconv builds for it: POSIX.
add_unit_test(test_platform_codeset ${CMAKE_CURRENT_LIST_DIR}/test_codeset.cpp)
target_link_libraries(test_platform_codeset PRIVATE platform_posix)

add_unit_test(test_platform_terminal ${CMAKE_CURRENT_LIST_DIR}/test_terminal_restore.cpp)
target_link_libraries(test_platform_terminal PRIVATE platform_posix)

add_unit_test(test_platform_terminal_stream ${CMAKE_CURRENT_LIST_DIR}/test_terminal_stream.cpp)
target_link_libraries(test_platform_terminal_stream PRIVATE platform_posix)

# End to end: a probe program on the real consoles, in tmux and through pipes.
add_executable(console_probe ${CMAKE_CURRENT_LIST_DIR}/console_probe.cpp)
target_link_libraries(console_probe PRIVATE platform_std_console platform_pc_console)
add_e2e_test(test_platform_e2e ${CMAKE_CURRENT_LIST_DIR}/test_console_e2e.cpp)
target_compile_definitions(test_platform_e2e PRIVATE CONSOLE_PROBE="$<TARGET_FILE:console_probe>")
add_dependencies(test_platform_e2e console_probe)

# The signal handlers call only async-signal-safe functions: GCC's call graph
# of terminal.cpp, walked from each handler. Only compiles, so it runs in cross
# builds too; with the build's flags less the sanitizers', whose
# instrumentation would show as calls.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 10)
  separate_arguments(signal_safety_flags UNIX_COMMAND "${CMAKE_CXX_FLAGS}")
  list(FILTER signal_safety_flags EXCLUDE REGEX "^-f(no-)?sanitize")
  if(CMAKE_CXX_EXTENSIONS)
    list(APPEND signal_safety_flags ${CMAKE_CXX${CMAKE_CXX_STANDARD}_EXTENSION_COMPILE_OPTION})
  else()
    list(APPEND signal_safety_flags ${CMAKE_CXX${CMAKE_CXX_STANDARD}_STANDARD_COMPILE_OPTION})
  endif()
  list(JOIN signal_safety_flags "|" signal_safety_flags)
  add_test(NAME SignalHandlers.CallOnlyAsyncSignalSafeFunctions
           COMMAND ${CMAKE_COMMAND} -DCXX=${CMAKE_CXX_COMPILER} -DCXX_FLAGS=${signal_safety_flags}
                   -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/signal-safety
                   -P ${CMAKE_CURRENT_LIST_DIR}/signal_safety.cmake)
  set_tests_properties(SignalHandlers.CallOnlyAsyncSignalSafeFunctions PROPERTIES LABELS unit TIMEOUT 120)
endif()
