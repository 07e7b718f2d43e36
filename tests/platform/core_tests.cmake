# The core's own tests, portable: the key decoder, the code page table, the
# screen model, the terminal view, the key input and the consoles on a fake
# host. Every build runs them, the web build's under node too.
add_unit_test(test_platform_keys ${CMAKE_CURRENT_LIST_DIR}/test_key_decoder.cpp)
add_unit_test(test_platform_cp852 ${CMAKE_CURRENT_LIST_DIR}/test_cp852.cpp)
add_unit_test(test_platform_key_input ${CMAKE_CURRENT_LIST_DIR}/test_key_input.cpp)
add_unit_test(test_platform_consoles ${CMAKE_CURRENT_LIST_DIR}/test_terminal_consoles.cpp)
add_unit_test(test_platform_text_screen ${CMAKE_CURRENT_LIST_DIR}/test_text_screen.cpp)
add_unit_test(test_platform_view ${CMAKE_CURRENT_LIST_DIR}/test_terminal_view.cpp)
add_unit_test(test_platform_main_by_name ${CMAKE_CURRENT_LIST_DIR}/test_main_by_name.cpp)
foreach(test test_platform_keys test_platform_cp852 test_platform_key_input test_platform_consoles
             test_platform_text_screen test_platform_view test_platform_main_by_name)
  target_link_libraries(${test} PRIVATE platform_core)
endforeach()
