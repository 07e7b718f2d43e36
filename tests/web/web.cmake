# The WebAssembly build's tests. The portable unit tests (arithmetic, decimal
# conversion, key decoder, code page, the screen model, the view, the core's
# consoles on a fake host, the programs on the scripted consoles) run
# under node, each program one test as in any
# cross build; and the browser test runs the page in three browser engines
# against the native programs in tmux.

# The tests use std::bit_cast; see the header. The scripted consoles end a
# program by throwing, which the tests catch: the programs themselves are
# built without exceptions, the tests with.
# What a program's frames own on the heap is not freed when such a throw
# passes them (they have no unwinding of their own), so a test that runs a
# program many times needs a heap that grows; the page's modules start afresh
# for every run.
add_compile_options(-include ${CMAKE_CURRENT_LIST_DIR}/std_bit_cast.hpp -fexceptions)
add_link_options(-fexceptions "SHELL:-s ALLOW_MEMORY_GROWTH=1")

include(platform/core_tests.cmake)
include(series/arith.cmake)
# Without the x87 the differential tests' scale goes unused, which clang
# (unlike GCC) warns of.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/../series/test_extended_differential.cpp
                            PROPERTIES COMPILE_OPTIONS -Wno-unused-const-variable)
include(series/input.cmake)
include(series/frame.cmake)
include(intcon/console.cmake)
include(intcon/programs.cmake)

# The page, served on 127.0.0.1, in each of three browser engines (Debian's
# chromium, firefox-esr and WebKitGTK; tests/web/browser.mjs): each program's
# screens for the same keys as the native build's in an 80x25 tmux pane, cell
# for cell, and the series programs' results for a table of accuracies. The
# native programs are built first, by a test of their own that the three need.
set(WEB_NATIVE_DIR ${PROJECT_SOURCE_DIR}/build/default CACHE PATH
    "A native build whose programs the page is compared with")
find_program(NODE_EXECUTABLE node REQUIRED)
add_test(NAME WebPage.NativePrograms
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DNATIVE_DIR=${WEB_NATIVE_DIR}
                 -P ${CMAKE_CURRENT_LIST_DIR}/native_build.cmake)
set_tests_properties(WebPage.NativePrograms PROPERTIES FIXTURES_SETUP web_native LABELS browser TIMEOUT 1200)
foreach(engine chromium firefox webkit)
  add_test(NAME WebPage.SameScreensAsTheNativePrograms/${engine}
           COMMAND ${NODE_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/browser_test.mjs --engine ${engine}
                   --site ${WEB_SITE} --native ${WEB_NATIVE_DIR} --node-modules ${WEB_NODE_MODULES})
  set_tests_properties(WebPage.SameScreensAsTheNativePrograms/${engine} PROPERTIES
                       FIXTURES_REQUIRED web_native LABELS browser TIMEOUT 600)
endforeach()
