# notecombo and startri end to end: through pipes and in a tmux pane.
add_e2e_test(test_e2e_intcon ${CMAKE_CURRENT_LIST_DIR}/test_intcon.cpp)
# The line editor's keys on a real terminal.
add_e2e_test(test_e2e_intcon_keys ${CMAKE_CURRENT_LIST_DIR}/test_intcon_keys.cpp)
