# notecombo and startri end to end: through pipes and in a tmux pane.
add_e2e_test(test_e2e_intcon ${CMAKE_CURRENT_LIST_DIR}/test_intcon.cpp)
# Signals against all four programs on a terminal of their own: the terminal
# comes back on every signal that ends them, suspend and resume, a stalled
# terminal.
add_e2e_test(test_e2e_signals ${CMAKE_CURRENT_LIST_DIR}/test_signals.cpp)
# All four programs at the edges of their streams: write and read errors, a
# reader gone, type-ahead left for the shell, redirected output, UTF-8 text.
add_e2e_test(test_e2e_streams ${CMAKE_CURRENT_LIST_DIR}/test_streams.cpp)
# The programs and the terminal they run in: dumb terminals, the scrollback.
add_e2e_test(test_e2e_view ${CMAKE_CURRENT_LIST_DIR}/test_view.cpp)
# The line editor's keys on a real terminal.
add_e2e_test(test_e2e_intcon_keys ${CMAKE_CURRENT_LIST_DIR}/test_intcon_keys.cpp)
# The byte stream on a terminal that cannot move its cursor: the locale's
# letters, and no control byte of the data raw.
add_e2e_test(test_e2e_stream_terminal ${CMAKE_CURRENT_LIST_DIR}/test_stream_terminal.cpp)
