# Tests of the Windows host, run under wine: its own unit tests; with a
# native build to compare with (E2E_REFERENCE_DIR, as for the same-bytes
# table), the programs at the edges of their streams and on a console, the
# screens against the native programs' in tmux; and the ZIP.
add_unit_test(test_windows_x87 ${CMAKE_CURRENT_LIST_DIR}/test_x87.cpp)
target_link_libraries(test_windows_x87 PRIVATE platform_windows)

# The console driver: a program on a console of its own, keys in, screens out.
add_executable(console_driver ${CMAKE_CURRENT_LIST_DIR}/console_driver.cpp)
target_link_libraries(console_driver PRIVATE project_options)

# The emulator is the wine runner and the prefix it uses.
list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 wine_run)
list(GET CMAKE_CROSSCOMPILING_EMULATOR 1 wine_prefix)

find_program(OBJDUMP_FOR_TARGET NAMES x86_64-w64-mingw32-objdump objdump)
find_program(STRINGS_FOR_TARGET NAMES x86_64-w64-mingw32-strings strings)
add_test(NAME WindowsZip
         COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/zip-check
                 -DOBJDUMP=${OBJDUMP_FOR_TARGET} -DWINE_RUN=${wine_run} -DPREFIX=${wine_prefix} -DVERSION=${PROJECT_VERSION}
                 -DSTRINGS=${STRINGS_FOR_TARGET}
                 -P ${CMAKE_CURRENT_LIST_DIR}/zip_check.cmake)
set_tests_properties(WindowsZip PROPERTIES LABELS e2e TIMEOUT 120)

# The wine runner itself, on a fake wine: c0000018 starts retried, nothing else.
add_test(NAME WineRunner.RetriesOnlyFailedStarts
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/wine_run_check.sh ${wine_run} ${CMAKE_CURRENT_BINARY_DIR}/wine-run-check)
set_tests_properties(WineRunner.RetriesOnlyFailedStarts PROPERTIES LABELS unit TIMEOUT 60)

if(NOT E2E_REFERENCE_DIR)
  return()
endif()

foreach(case help version series_byte_26 stream_byte_26 crlf_input series_closed_input closed_input closed_output
             full_output series_full_output reader_gone directory_input series_directory_input give_back_startri
             give_back_notecombo give_back_notecombo_error give_back_pisum give_back_harmsum)
  add_test(NAME WindowsStreams.${case}
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/streams_check.sh ${case} ${E2E_REFERENCE_DIR} ${CMAKE_BINARY_DIR}
                   ${CMAKE_CURRENT_BINARY_DIR}/streams/${case} ${wine_run} ${wine_prefix})
  set_tests_properties(WindowsStreams.${case} PROPERTIES LABELS "e2e;same-bytes" TIMEOUT 120)
endforeach()

# Each script names its program by the start of its file name. Each test
# runs on a virtual display of its own (with_display.sh).
file(GLOB screen_scripts ${CMAKE_CURRENT_LIST_DIR}/screens/*.keys)
foreach(script IN LISTS screen_scripts)
  get_filename_component(case ${script} NAME_WE)
  string(REGEX REPLACE "_.*" "" program ${case})
  if(program MATCHES "sum$")
    set(native ${E2E_REFERENCE_DIR}/series/${program})
  else()
    set(native ${E2E_REFERENCE_DIR}/intcon/${program})
  endif()
  add_test(NAME WindowsConsole.${case}
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/console_screens.sh ${native}
                   $<TARGET_FILE:${program}> ${script} ${CMAKE_CURRENT_BINARY_DIR}/screens/${case} ${wine_run}
                   ${wine_prefix} $<TARGET_FILE:console_driver>)
  set_tests_properties(WindowsConsole.${case} PROPERTIES LABELS e2e TIMEOUT 180)
endforeach()


# What has no native twin: the screens kept beside the script.
file(GLOB windows_only_scripts ${CMAKE_CURRENT_LIST_DIR}/windows_only/*.keys)
foreach(script IN LISTS windows_only_scripts)
  get_filename_component(case ${script} NAME_WE)
  string(REGEX REPLACE "_.*" "" program ${case})
  add_test(NAME WindowsConsoleOnly.${case}
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/console_expect.sh $<TARGET_FILE:${program}> ${script}
                   ${CMAKE_CURRENT_BINARY_DIR}/windows-only/${case} ${wine_run} ${wine_prefix}
                   $<TARGET_FILE:console_driver>)
  set_tests_properties(WindowsConsoleOnly.${case} PROPERTIES LABELS e2e TIMEOUT 180)
endforeach()
