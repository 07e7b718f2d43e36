# Builds the native programs the browser test compares the page with, so that
# the web preset's tests need no other build run by hand first: the default
# preset's build folder is configured if it is not yet, and the four programs
# are brought up to date in it. Another folder (WEB_NATIVE_DIR) must be a
# configured build already.
#
#   cmake -DSOURCE_DIR=... -DNATIVE_DIR=... -P native_build.cmake
foreach(needed SOURCE_DIR NATIVE_DIR)
  if(NOT DEFINED ${needed})
    message(FATAL_ERROR "native_build.cmake: ${needed} is not set")
  endif()
endforeach()

if(NOT EXISTS ${NATIVE_DIR}/CMakeCache.txt)
  if(NOT NATIVE_DIR STREQUAL "${SOURCE_DIR}/build/default")
    message(FATAL_ERROR "no native build at ${NATIVE_DIR}: configure one there, or leave WEB_NATIVE_DIR at "
                        "${SOURCE_DIR}/build/default, which is made with the default preset")
  endif()
  message(STATUS "configuring the default preset in ${NATIVE_DIR}")
  execute_process(COMMAND ${CMAKE_COMMAND} --preset default WORKING_DIRECTORY ${SOURCE_DIR}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --preset default failed (${status})")
  endif()
endif()

execute_process(COMMAND ${CMAKE_COMMAND} --build ${NATIVE_DIR} --target pisum harmsum notecombo startri
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "building the native programs in ${NATIVE_DIR} failed (${status})")
endif()
