# notecombo and startri end to end: through pipes and in a tmux pane.
add_e2e_test(test_e2e_intcon ${CMAKE_CURRENT_LIST_DIR}/test_intcon.cpp)
# The programs and the terminal they run in: dumb terminals, the scrollback.
add_e2e_test(test_e2e_view ${CMAKE_CURRENT_LIST_DIR}/test_view.cpp)
