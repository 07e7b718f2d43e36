# The accuracy input of the series programs: the stdin reader, the number
# reader and the dialogue, on the scripted console.
add_unit_test(test_series_input
  ${CMAKE_CURRENT_LIST_DIR}/test_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_accuracy.cpp)
target_link_libraries(test_series_input PRIVATE series_common)
