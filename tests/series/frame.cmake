# Unit tests of the series frame and of the two series programs, run
# in-process on the scripted console.
add_unit_test(test_frame ${CMAKE_CURRENT_LIST_DIR}/test_frame.cpp)
target_link_libraries(test_frame PRIVATE series_common)

add_unit_test(test_pisum ${CMAKE_CURRENT_LIST_DIR}/test_pisum.cpp)
target_link_libraries(test_pisum PRIVATE series_programs)

add_unit_test(test_harmsum ${CMAKE_CURRENT_LIST_DIR}/test_harmsum.cpp)
target_link_libraries(test_harmsum PRIVATE series_programs)

add_unit_test(test_partial_sums ${CMAKE_CURRENT_LIST_DIR}/test_partial_sums.cpp)
target_link_libraries(test_partial_sums PRIVATE series_programs)
