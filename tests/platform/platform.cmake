# Tests of the platform layer: the key decoder, the code page table and the
# terminal view in-process; the POSIX consoles end to end in tmux and pipes.
add_unit_test(test_platform_keys ${CMAKE_CURRENT_LIST_DIR}/test_key_decoder.cpp)
target_link_libraries(test_platform_keys PRIVATE platform)

add_unit_test(test_platform_cp852 ${CMAKE_CURRENT_LIST_DIR}/test_cp852.cpp)
target_link_libraries(test_platform_cp852 PRIVATE platform)

add_unit_test(test_platform_view ${CMAKE_CURRENT_LIST_DIR}/test_terminal_view.cpp)
target_link_libraries(test_platform_view PRIVATE platform_pc_console)

add_unit_test(test_platform_terminal ${CMAKE_CURRENT_LIST_DIR}/test_terminal_restore.cpp)
target_link_libraries(test_platform_terminal PRIVATE platform)

add_unit_test(test_platform_terminal_stream ${CMAKE_CURRENT_LIST_DIR}/test_terminal_stream.cpp)
target_link_libraries(test_platform_terminal_stream PRIVATE platform)

# End to end: a probe program on the real consoles, in tmux and through pipes.
add_executable(console_probe ${CMAKE_CURRENT_LIST_DIR}/console_probe.cpp)
target_link_libraries(console_probe PRIVATE platform_std_console platform_pc_console)
add_e2e_test(test_platform_e2e ${CMAKE_CURRENT_LIST_DIR}/test_console_e2e.cpp)
target_compile_definitions(test_platform_e2e PRIVATE CONSOLE_PROBE="$<TARGET_FILE:console_probe>")
add_dependencies(test_platform_e2e console_probe)
