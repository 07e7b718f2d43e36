# pisum and harmsum end to end: through pipes and in a tmux pane.
add_e2e_test(test_e2e_series ${CMAKE_CURRENT_LIST_DIR}/test_series.cpp)
