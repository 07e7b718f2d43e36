# The layering of the sources: series/ and intcon/ stand on the platform's
# portable core (platform/core) and never on each other nor on a host; the
# core stands on neither program directory and on no host, and includes no
# header but its own and the C++ standard library's (no operating system's);
# a host (every other folder of platform/: posix, web, windows) stands on the
# core and on no other host. Fails naming every file that includes a header across
# those lines, and every CMakeLists.txt of the two program directories that
# names the other one (its targets or its sources).
#
#   cmake -DSOURCE_DIR=<repository root> -P include_check.cmake
cmake_policy(VERSION 3.25)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=... -P include_check.cmake")
endif()

# The hosts are every folder of platform/ but the core: a new one is checked
# as soon as it is there.
file(GLOB entries LIST_DIRECTORIES true RELATIVE "${SOURCE_DIR}/platform" "${SOURCE_DIR}/platform/*")
set(hosts "")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${SOURCE_DIR}/platform/${entry}" AND NOT entry STREQUAL "core")
    list(APPEND hosts "${entry}")
  endif()
endforeach()
if(NOT "posix" IN_LIST hosts)
  message(FATAL_ERROR "no host folders found under ${SOURCE_DIR}/platform")
endif()

# directory:the directories it must not reach
string(REPLACE ";" "," all_hosts "${hosts}")
set(rules "series:intcon,${all_hosts}" "intcon:series,${all_hosts}" "platform/core:series,intcon,${all_hosts}")
foreach(host IN LISTS hosts)
  set(others ${hosts})
  list(REMOVE_ITEM others "${host}")
  list(PREPEND others series intcon)
  string(REPLACE ";" "," others "${others}")
  list(APPEND rules "platform/${host}:${others}")
endforeach()
set(violations "")
foreach(rule IN LISTS rules)
  string(REGEX REPLACE "[:,]" ";" parts "${rule}")
  list(GET parts 0 dir)
  list(SUBLIST parts 1 -1 forbidden)
  file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}"
       "${SOURCE_DIR}/${dir}/*.hpp" "${SOURCE_DIR}/${dir}/*.cpp" "${SOURCE_DIR}/${dir}/*.inc")
  if(NOT sources)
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
