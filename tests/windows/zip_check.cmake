# Makes the Windows build's ZIP, unpacks it, and checks it: the four programs
# and their manual pages as text, each program needing no DLL but the
# system's, with its version resource; what a
# Windows user reads at its top, as text with CR LF line ends; none of the
# Debian package's own files; and one program run from the unpacked tree
# under wine.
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
  # The version resource names the program and the project.
  # Its strings are UTF-16, each key followed by its value.
  execute_process(COMMAND ${STRINGS} -el "${exe}" OUTPUT_VARIABLE resource RESULT_VARIABLE result)
  foreach(value "ProductName=consoleseries" "FileVersion=${VERSION}" "OriginalFilename=${program}.exe"
                "LegalCopyright=Copyright \\(c\\) [0-9]+ ")
    string(REGEX REPLACE "=.*" "" key "${value}")
    string(REGEX REPLACE "^[^=]*=" "" expected "${value}")
    if(NOT resource MATCHES "\nVS_VERSION_INFO\n" OR NOT resource MATCHES "\n${key}\n${expected}")
      message(FATAL_ERROR "${program}.exe has no version resource whose ${key} is ${expected}")
    endif()
  endforeach()
endforeach()

# At the top, for whoever unpacks it: text with CR LF line ends throughout.
foreach(name README.txt LICENSE.txt CHANGELOG.txt NOTICES.txt)
  if(NOT EXISTS "${top}/${name}")
    message(FATAL_ERROR "not in the ZIP: ${name}")
  endif()
  # As bytes (a text read drops the CRs), each followed by a space.
  file(READ "${top}/${name}" bytes HEX)
  string(REGEX REPLACE "(..)" "\\1 " bytes "${bytes}")
  string(REGEX MATCHALL "(^| )0a " line_ends "${bytes}")
  string(REGEX MATCHALL "0d 0a " crlf "${bytes}")
  list(LENGTH line_ends lines)
  list(LENGTH crlf crlf_lines)
  if(lines LESS 5 OR NOT lines EQUAL crlf_lines OR NOT bytes MATCHES "0d 0a $")
    message(FATAL_ERROR "${name} is not text with CR LF line ends throughout")
  endif()
endforeach()
file(READ "${top}/README.txt" readme)
foreach(said "bin\\startri.exe" "share\\doc\\consoleseries\\" "Windows Terminal")
  string(FIND "${readme}" "${said}" where)
  if(where EQUAL -1)
    message(FATAL_ERROR "README.txt never says ${said}")
  endif()
endforeach()
file(READ "${top}/NOTICES.txt" notices)
foreach(library "GCC RUNTIME LIBRARY EXCEPTION" "winpthreads" "mingw-w64 runtime")
  string(FIND "${notices}" "${library}" where)
  if(where EQUAL -1)
    message(FATAL_ERROR "NOTICES.txt has no notice for ${library}")
  endif()
endforeach()

# Nothing that only a Debian package means anything in.
file(GLOB_RECURSE unpacked RELATIVE "${top}" "${top}/*")
set(debian_only ${unpacked})
list(FILTER debian_only INCLUDE REGEX "(^|/)lintian/|\\.gz$|^share/doc/consoleseries/(copyright|changelog)")
if(debian_only)
  message(FATAL_ERROR "the ZIP holds the Debian package's own files: ${debian_only}")
endif()

# The unpacked program runs: its digits as the build's own.
file(WRITE "${SCRATCH}/input" "0.001\n")
execute_process(COMMAND ${WINE_RUN} ${PREFIX} "${top}/bin/pisum.exe" INPUT_FILE "${SCRATCH}/input"
                OUTPUT_VARIABLE out RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT out STREQUAL "Podaj dokladnosc: Suma 3.185050 z dokladnoscia 0.001000")
  message(FATAL_ERROR "the unpacked pisum.exe gave status ${result} and: ${out}")
endif()
message(STATUS "${zips}: four programs, their manual pages as text, no DLL of the compiler's")
