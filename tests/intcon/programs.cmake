# The integer programs run in-process on the scripted console.
add_unit_test(test_notecombo ${CMAKE_CURRENT_LIST_DIR}/test_notecombo.cpp)
target_link_libraries(test_notecombo PRIVATE intcon_programs)

add_unit_test(test_startri ${CMAKE_CURRENT_LIST_DIR}/test_startri.cpp)
target_link_libraries(test_startri PRIVATE intcon_programs)
