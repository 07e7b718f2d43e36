# Tests of the platform layer: the key decoder, the code page table and the
# terminal view in-process; the POSIX consoles end to end in tmux and pipes.
add_unit_test(test_platform_keys ${CMAKE_CURRENT_LIST_DIR}/test_key_decoder.cpp)
target_link_libraries(test_platform_keys PRIVATE platform)

add_unit_test(test_platform_cp852 ${CMAKE_CURRENT_LIST_DIR}/test_cp852.cpp)
target_link_libraries(test_platform_cp852 PRIVATE platform)

add_unit_test(test_platform_view ${CMAKE_CURRENT_LIST_DIR}/test_terminal_view.cpp)
target_link_libraries(test_platform_view PRIVATE platform)
