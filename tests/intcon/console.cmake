# Unit tests of the integer programs' console layer and of their reader and writer.
add_unit_test(test_intcon_console ${CMAKE_CURRENT_LIST_DIR}/test_console.cpp)
target_link_libraries(test_intcon_console PRIVATE intcon)

add_unit_test(test_intcon_io ${CMAKE_CURRENT_LIST_DIR}/test_io.cpp)
target_link_libraries(test_intcon_io PRIVATE intcon)
