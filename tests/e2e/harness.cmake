# The end-to-end harness, with the paths of the built programs compiled in.
add_library(e2e_harness STATIC ${CMAKE_CURRENT_LIST_DIR}/harness.cpp)
target_link_libraries(e2e_harness PUBLIC project_options GTest::gtest)
target_compile_definitions(e2e_harness PRIVATE
  E2E_PISUM="$<TARGET_FILE:pisum>"
  E2E_HARMSUM="$<TARGET_FILE:harmsum>"
  E2E_NOTECOMBO="$<TARGET_FILE:notecombo>"
  E2E_STARTRI="$<TARGET_FILE:startri>")
add_dependencies(e2e_harness pisum harmsum notecombo startri)
add_e2e_test(test_e2e_harness ${CMAKE_CURRENT_LIST_DIR}/test_harness.cpp)
