# GoogleTest for the tests: the installed package (libgtest-dev) where there is
# one, else built here from the sources that Debian's googletest package puts in
# /usr/src/googletest. The programs never need it; with neither, the tests are
# left out and the configure step says so once.
set(GTEST_SOURCE_DIR /usr/src/googletest/googletest CACHE PATH
    "GoogleTest sources, built when no installed GoogleTest is found")

find_package(GTest CONFIG QUIET)
if(GTest_FOUND)
  message(STATUS "GoogleTest: the installed package (${GTest_DIR})")
elseif(EXISTS ${GTEST_SOURCE_DIR}/CMakeLists.txt)
  message(STATUS "GoogleTest: built from ${GTEST_SOURCE_DIR}")
  # Only the test programs link it: nothing of it is installed or packaged.
  set(INSTALL_GTEST OFF)
  set(BUILD_GMOCK OFF)
  add_subdirectory(${GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # Not our code: its warnings are not ours to turn into errors.
  set_target_properties(gtest gtest_main PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
else()
  message(WARNING
    "No GoogleTest: neither an installed package (libgtest-dev) nor its sources in "
    "${GTEST_SOURCE_DIR} (package googletest). The programs are built, the tests are "
    "left out; tools/deps.sh installs what the tests need.")
endif()
