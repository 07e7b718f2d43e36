# Installs the build into a scratch prefix and checks that the four programs
# and their manual pages are there. Run with -DBUILD_DIR=... -DPREFIX=...
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(program pisum harmsum notecombo startri)
  if(NOT EXISTS "${PREFIX}/bin/${program}")
    message(FATAL_ERROR "not installed: bin/${program}")
  endif()
  if(NOT EXISTS "${PREFIX}/share/man/man1/${program}.1.gz")
    message(FATAL_ERROR "not installed: share/man/man1/${program}.1.gz")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
