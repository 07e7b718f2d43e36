# Makes the Windows build's ZIP, unpacks it, and checks it: the four programs
# and their manual pages as text, each program needing no DLL but the
# system's, and one of them run from the unpacked tree under wine.
#
#   cmake -DBUILD_DIR=... -DSCRATCH=... -DOBJDUMP=... -DWINE_RUN=... -DPREFIX=... -P zip_check.cmake
cmake_policy(VERSION 3.25)
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}/unpacked")
execute_process(COMMAND cpack -G ZIP --config "${BUILD_DIR}/CPackConfig.cmake" -B "${SCRATCH}"
                RESULT_VARIABLE result OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed: ${log}")
endif()
file(GLOB zips "${SCRATCH}/*.zip")
list(LENGTH zips count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one ZIP, found: ${zips}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${zips}" WORKING_DIRECTORY "${SCRATCH}/unpacked"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot unpack ${zips}")
endif()
file(GLOB top LIST_DIRECTORIES true "${SCRATCH}/unpacked/*")

# The system's DLLs, which every Windows has; nothing of the compiler's.
set(system_dlls KERNEL32.dll msvcrt.dll USER32.dll ADVAPI32.dll)
foreach(program pisum harmsum notecombo startri)
  set(exe "${top}/bin/${program}.exe")
  if(NOT EXISTS "${exe}")
    message(FATAL_ERROR "not in the ZIP: bin/${program}.exe")
  endif()
  set(page "${top}/share/doc/consoleseries/${program}.txt")
  if(NOT EXISTS "${page}")
    message(FATAL_ERROR "not in the ZIP: share/doc/consoleseries/${program}.txt")
  endif()
  # Formatted: its NAME section, no overstrike (backspace) and no request left.
  file(READ "${page}" text)
  string(ASCII 8 backspace)
  string(FIND "${text}" "${backspace}" overstrike)
  if(NOT text MATCHES "NAME\n +${program} " OR NOT overstrike EQUAL -1 OR text MATCHES "\n\\.")
    message(FATAL_ERROR "${program}.txt is no manual page formatted as text")
  endif()
  execute_process(COMMAND ${OBJDUMP} -p "${exe}" OUTPUT_VARIABLE dump RESULT_VARIABLE result)
  string(REGEX MATCHALL "DLL Name: [^\n]+" dlls "${dump}")
  foreach(dll IN LISTS dlls)
    string(REPLACE "DLL Name: " "" dll "${dll}")
    if(NOT dll IN_LIST system_dlls)
      message(FATAL_ERROR "${program}.exe needs ${dll}, which is not linked in")
    endif()
  endforeach()
endforeach()

# The unpacked program runs: its digits as the build's own.
file(WRITE "${SCRATCH}/input" "0.001\n")
execute_process(COMMAND ${WINE_RUN} ${PREFIX} "${top}/bin/pisum.exe" INPUT_FILE "${SCRATCH}/input"
                OUTPUT_VARIABLE out RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT out STREQUAL "Podaj dokladnosc: Suma 3.185050 z dokladnoscia 0.001000")
  message(FATAL_ERROR "the unpacked pisum.exe gave status ${result} and: ${out}")
endif()
message(STATUS "${zips}: four programs, their manual pages as text, no DLL of the compiler's")
