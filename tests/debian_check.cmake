# The Debian source package (debian/) in step with the project: its
# changelog's latest entry packages this version (VERSION-revision), is not
# dated before the project's own changelog's latest entry, and is signed by
# the maintainer that debian/control names, the build's default one; the
# binary package's summary is the one cpack's package gives; debian/copyright
# carries LICENSE's copyright line and permission notice word for word.
# Run with -DSOURCE_DIR=... -DVERSION=... -DMAINTAINER=... -DSUMMARY=...
cmake_minimum_required(VERSION 3.25)
set(problems "")

# The latest entry's version line and signature line.
function(latest_entry file version_var trailer_var)
  file(READ "${file}" text)
  string(REGEX MATCH "\n -- [^\n]*" trailer "${text}")
  string(STRIP "${trailer}" trailer)
  set(trailer " ${trailer}")
  if(NOT text MATCHES "^consoleseries \\(([^)]+)\\) [a-z-]+; urgency=[a-z]+\n")
    message(FATAL_ERROR "${file}: the first line is no changelog entry of consoleseries")
  endif()
  set(${version_var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  set(${trailer_var} "${trailer}" PARENT_SCOPE)
endfunction()
# The time of a signature line, in seconds.
function(trailer_time trailer out_var)
  string(REGEX REPLACE "^ -- .*  ([A-Z][a-z][a-z], )" "\\1" date "${trailer}")
  execute_process(COMMAND date -u -d "${date}" +%s OUTPUT_VARIABLE seconds
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT seconds MATCHES "^[0-9]+$")
    message(FATAL_ERROR "no date in '${trailer}'")
  endif()
  set(${out_var} "${seconds}" PARENT_SCOPE)
endfunction()

latest_entry("${SOURCE_DIR}/debian/changelog" debian_version debian_trailer)
latest_entry("${SOURCE_DIR}/doc/changelog.in" upstream_version upstream_trailer)
if(NOT debian_version MATCHES "^${VERSION}-[0-9]+$")
  string(APPEND problems "debian/changelog is at ${debian_version}, not at ${VERSION}-<revision>\n")
endif()
if(NOT upstream_version STREQUAL VERSION)
  string(APPEND problems "doc/changelog.in is at ${upstream_version}, the project at ${VERSION}\n")
endif()
if(NOT debian_trailer MATCHES "^ -- ${MAINTAINER}  ")
  string(APPEND problems "debian/changelog is signed '${debian_trailer}', not by ${MAINTAINER}\n")
endif()
trailer_time("${debian_trailer}" debian_time)
trailer_time("${upstream_trailer}" upstream_time)
if(debian_time LESS upstream_time)
  string(APPEND problems "debian/changelog's entry is dated before doc/changelog.in's\n")
endif()

file(READ "${SOURCE_DIR}/debian/control" control)
if(NOT control MATCHES "\nMaintainer: ${MAINTAINER}\n")
  string(APPEND problems "debian/control names another maintainer than ${MAINTAINER}\n")
endif()
if(NOT control MATCHES "\nDescription: ${SUMMARY}\n")
  string(APPEND problems "debian/control's summary is not '${SUMMARY}'\n")
endif()

# LICENSE's notice as a copyright file's License paragraph has it.
file(READ "${SOURCE_DIR}/LICENSE" licence)
string(REGEX MATCH "\nCopyright \\(c\\) ([0-9]+) ([^\n]*)\n" ignored "${licence}")
set(holder "${CMAKE_MATCH_1} ${CMAKE_MATCH_2}")
string(REGEX REPLACE "^.*\nCopyright \\(c\\) [^\n]*\n\n" "" notice "${licence}")
string(REGEX REPLACE "\n+$" "" notice "${notice}")
string(REPLACE "\n\n" "\n.\n" notice "${notice}")
string(REPLACE "\n" "\n " notice "${notice}")
file(READ "${SOURCE_DIR}/debian/copyright" copyright)
if(NOT copyright MATCHES "\nFiles: \\*\nCopyright: ${holder}\nLicense: Expat\n")
  string(APPEND problems "debian/copyright: no 'Files: *' paragraph for ${holder} under Expat\n")
endif()
string(FIND "${copyright}" "\nLicense: Expat\n ${notice}\n" at)
if(at LESS 0)
  string(APPEND problems "debian/copyright: the Expat licence is not LICENSE's text\n")
endif()

if(problems)
  message(FATAL_ERROR "${problems}")
endif()
