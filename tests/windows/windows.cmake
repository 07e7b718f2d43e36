# Tests of the Windows host, run under wine: its own unit tests, and the
# programs on a console end to end (tests/windows/console_driver.cpp).
add_unit_test(test_windows_x87 ${CMAKE_CURRENT_LIST_DIR}/test_x87.cpp)
target_link_libraries(test_windows_x87 PRIVATE platform_windows)
