# The layering of the sources: series/ and intcon/ stand on the platform's
# portable core (platform/core) and never on each other nor on a host; the
# core stands on neither program directory and on no host, and includes no
# header but its own and the C++ standard library's (no operating system's);
# a host (platform/posix, platform/web, platform/windows) stands on the core
# and on no other host. Fails naming every file that includes a header across
# those lines, and every CMakeLists.txt of the two program directories that
# names the other one (its targets or its sources).
#
#   cmake -DSOURCE_DIR=<repository root> -P include_check.cmake
cmake_policy(VERSION 3.25)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=... -P include_check.cmake")
endif()

# directory:the directories it must not reach
set(hosts posix web windows)
set(rules
  "series:intcon,posix,web,windows"
  "intcon:series,posix,web,windows"
  "platform/core:series,intcon,posix,web,windows"
  "platform/posix:series,intcon,web,windows"
  "platform/web:series,intcon,posix,windows"
  "platform/windows:series,intcon,posix,web")

set(violations "")
foreach(rule IN LISTS rules)
  string(REGEX REPLACE "[:,]" ";" parts "${rule}")
  list(GET parts 0 dir)
  list(SUBLIST parts 1 -1 forbidden)
  file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}"
       "${SOURCE_DIR}/${dir}/*.hpp" "${SOURCE_DIR}/${dir}/*.cpp" "${SOURCE_DIR}/${dir}/*.inc")
  if(NOT sources)
    # A host this tree does not have yet has nothing to check.
    string(REGEX REPLACE "^platform/" "" host "${dir}")
    if(host IN_LIST hosts AND NOT host STREQUAL "posix")
      continue()
    endif()
    message(FATAL_ERROR "no sources found under ${SOURCE_DIR}/${dir}")
  endif()
  foreach(other IN LISTS forbidden)
    foreach(source IN LISTS sources)
      # "other/x.hpp", <other/x.hpp>, "../other/x.hpp", "../../other/x.hpp".
      file(STRINGS "${SOURCE_DIR}/${source}" hits
           REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]([^\">]*/)?${other}/")
      foreach(hit IN LISTS hits)
        string(STRIP "${hit}" hit)
        string(APPEND violations "  ${source}: ${hit}\n")
      endforeach()
    endforeach()
  endforeach()
  # A program directory's build linking the other's libraries or compiling
  # its sources crosses the line as surely as an include; comments aside.
  # The core is portable: its own headers and the C++ standard library's
  # (<name>, no ".h", no folder), nothing of an operating system.
  if(dir STREQUAL "platform/core")
    foreach(source IN LISTS sources)
      file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include")
      foreach(line IN LISTS includes)
        if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*(<[a-z_]+>|\"platform/core/[^\"]+\")")
          string(STRIP "${line}" line)
          string(APPEND violations "  ${source}: ${line} (not portable)\n")
        endif()
      endforeach()
    endforeach()
  endif()
  if(dir STREQUAL "series" OR dir STREQUAL "intcon")
    file(STRINGS "${SOURCE_DIR}/${dir}/CMakeLists.txt" lines)
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "#.*" "" code "${line}")
      foreach(other IN LISTS forbidden)
        if(code MATCHES "(^|[^A-Za-z0-9_])${other}([^A-Za-z0-9]|$)")
          string(STRIP "${line}" line)
          string(APPEND violations "  ${dir}/CMakeLists.txt: ${line}\n")
        endif()
      endforeach()
    endforeach()
  endif()
endforeach()

if(violations)
  message(FATAL_ERROR "series/ and intcon/ stand on platform/core only, never on each other nor on a host; "
                      "the core is portable and each host stands on it alone:\n${violations}")
endif()
message(STATUS "series/, intcon/, the platform's core and its hosts keep to their layers")
