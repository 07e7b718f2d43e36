# The Debian package round trip: makes the .deb from a build (cpack -G DEB),
# checks its control fields and its contents with dpkg-deb, has lintian check
# it as Debian's archive would (every tag, pedantic ones included, fails),
# unpacks it into a scratch folder and runs each program from there once, an
# answer piped in. Run with -DBUILD_DIR=... -DSCRATCH=...; -DKEEP_DEB=<file>
# keeps a copy of the .deb there.
foreach(var BUILD_DIR SCRATCH)
  if(NOT ${var})
    message(FATAL_ERROR "usage: cmake -DBUILD_DIR=... -DSCRATCH=... -P package_check.cmake")
  endif()
endforeach()
# The version the build gives the package.
include("${BUILD_DIR}/CPackConfig.cmake")
set(VERSION "${CPACK_PACKAGE_VERSION}")
find_program(DPKG_DEB dpkg-deb REQUIRED)
find_program(DPKG dpkg REQUIRED)
find_program(GZIP gzip REQUIRED)
find_program(LINTIAN lintian REQUIRED)
find_program(CPACK cpack PATHS "${CMAKE_COMMAND}/.." REQUIRED)

# Runs a command; fails with its output unless it succeeds. Its standard
# output goes into `out_var`.
function(run out_var)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}\n${out}${err}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
run(ignored ${CPACK} -G DEB --config "${BUILD_DIR}/CPackConfig.cmake" -B "${SCRATCH}")
run(arch ${DPKG} --print-architecture)
string(STRIP "${arch}" arch)
set(deb "${SCRATCH}/consoleseries_${VERSION}_${arch}.deb")
if(NOT EXISTS "${deb}")
  file(GLOB made "${SCRATCH}/*.deb")
  message(FATAL_ERROR "no ${deb}; cpack made: ${made}")
endif()
message(STATUS "package: ${deb}")

# Control fields.
set(problems "")
function(expect_field field pattern)
  run(value ${DPKG_DEB} --field "${deb}" ${field})
  string(STRIP "${value}" value)
  if(NOT value MATCHES "${pattern}")
    set(problems "${problems}field ${field} is '${value}', expected to match '${pattern}'\n" PARENT_SCOPE)
  endif()
endfunction()
expect_field(Package "^consoleseries$")
expect_field(Version "^${VERSION}$")
expect_field(Architecture "^${arch}$")
expect_field(Maintainer "^.+ <.+>$")
expect_field(Section "^misc$")
expect_field(Priority "^optional$")
# What the programs link, found by dpkg-shlibdeps, and nothing of the tests':
# the C library, and the C++ and GCC runtimes unless the build took them in
# (STATIC_CXX_RUNTIME, see platform/posix/CMakeLists.txt).
file(STRINGS "${BUILD_DIR}/CMakeCache.txt" static_runtime REGEX "^STATIC_CXX_RUNTIME_LINKED:INTERNAL=ON$")
if(static_runtime)
  expect_field(Depends "^libc6 \\(>= [0-9.]+\\)$")
else()
  expect_field(Depends "^libc6 \\(>= [0-9.]+\\), libgcc-s1 \\(>= [0-9.]+\\), libstdc\\+\\+6 \\(>= [0-9.]+\\)$")
endif()
expect_field(Description "^four exact console programs: .*\n pisum and harmsum .*pipes\\.$")

# Contents: the four programs, their manual pages, the copyright file, the
# changelog and lintian's overrides, nothing else.
run(listing ${DPKG_DEB} --contents "${deb}")
string(REGEX MATCHALL "\\./usr/[^\n]*[^/\n]\n" files "${listing}")
string(REPLACE "\n" "" files "${files}")
list(SORT files)
set(expected
  ./usr/bin/harmsum ./usr/bin/notecombo ./usr/bin/pisum ./usr/bin/startri
  ./usr/share/doc/consoleseries/changelog.gz ./usr/share/doc/consoleseries/copyright
  ./usr/share/lintian/overrides/consoleseries
  ./usr/share/man/man1/harmsum.1.gz ./usr/share/man/man1/notecombo.1.gz
  ./usr/share/man/man1/pisum.1.gz ./usr/share/man/man1/startri.1.gz)
if(NOT files STREQUAL expected)
  string(APPEND problems "contents:\n${listing}expected exactly: ${expected}\n")
endif()
string(REGEX MATCHALL "-rwxr-xr-x root/root [^\n]*/usr/bin/[a-z]+\n" programs "${listing}")
list(LENGTH programs count)
if(NOT count EQUAL 4)
  string(APPEND problems "not four programs owned by root, mode 0755:\n${listing}")
endif()
if(problems)
  message(FATAL_ERROR "${deb}:\n${problems}")
endif()

# lintian as root (CI) warns unless told that it is meant. The package is to
# be clean at every level; the only tag overridden is listed with its reason
# in doc/lintian-overrides.
execute_process(COMMAND ${LINTIAN} --allow-root --display-info --display-experimental --pedantic
                        --fail-on error,warning,info,pedantic,experimental "${deb}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(STRIP "${out}" out)
if(NOT status EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "lintian (status ${status}) on ${deb}:\n${out}\n${err}")
endif()
message(STATUS "lintian -EIL +pedantic: no tags")
if(KEEP_DEB)
  file(COPY_FILE "${deb}" "${KEEP_DEB}")
endif()

# Unpacked, each program once from there (no controlling terminal: setsid).
# execute_process gives CR LF as LF.
set(root "${SCRATCH}/root")
run(ignored ${DPKG_DEB} --extract "${deb}" "${root}")
foreach(page pisum harmsum notecombo startri)
  run(text ${GZIP} -dc "${root}/usr/share/man/man1/${page}.1.gz")
  if(NOT text MATCHES "\n\\.TH [A-Z]+ 1 .*\n\\.SH NAME\n${page} \\\\- ")
    message(FATAL_ERROR "${page}.1 is no manual page of ${page}")
  endif()
endforeach()
set(cases
  pisum     "0.5\n"        "^Podaj dokladnosc: Suma 4\\.000000 z dokladnoscia 0\\.500000$"
  harmsum   "0.01\n"       "^Podaj dokladnosc: Suma 5\\.197279 z dokladnoscia 0\\.010000$"
  notecombo "1 2 3 70\n"   "\n 1 \\|  1 \\|  0 \\|  70\n$"
  startri   "3\n\n"        "^Podaj wysokosc trojkata: 3\n  \\*\n \\*\\*\\*\n\\*\\*\\*\\*\\*\n")
list(LENGTH cases n)
math(EXPR last "${n} - 1")
foreach(at RANGE 0 ${last} 3)
  math(EXPR i "${at} + 1")
  math(EXPR p "${at} + 2")
  list(GET cases ${at} program)
  list(GET cases ${i} input)
  list(GET cases ${p} pattern)
  file(WRITE "${SCRATCH}/input" "${input}")
  execute_process(COMMAND setsid --wait "${root}/usr/bin/${program}"
                  INPUT_FILE "${SCRATCH}/input" OUTPUT_VARIABLE out ERROR_VARIABLE err
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT out MATCHES "${pattern}" OR NOT err STREQUAL "")
    message(FATAL_ERROR "unpacked ${program}: status ${status}\n--- output\n${out}\n--- errors\n${err}")
  endif()
  message(STATUS "unpacked ${program}: runs")
endforeach()
file(REMOVE_RECURSE "${SCRATCH}")
message(STATUS "package round trip passed")
