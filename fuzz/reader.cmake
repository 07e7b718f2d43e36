# The series programs' number reader against the exact reference reader.
# The reader's own sources (their library's, the frame's with them) are
# compiled into the target, so libFuzzer's coverage sees them.
add_fuzz_target(fuzz_read_float ${CMAKE_CURRENT_LIST_DIR}/fuzz_read_float.cpp ${SERIES_COMMON_SOURCES})
target_link_libraries(fuzz_read_float PRIVATE series_arith platform_core)
