# The layering of the sources: series/ and intcon/ stand on platform/ and
# never on each other, and platform/ stands on neither. Fails naming every
# file that includes a header across that line, and every CMakeLists.txt of
# the two program directories that names the other one (its targets or its
# sources).
#
#   cmake -DSOURCE_DIR=<repository root> -P include_check.cmake
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=... -P include_check.cmake")
endif()

# directory:the directories it must not reach
set(rules
  "series:intcon"
  "intcon:series"
  "platform:series,intcon")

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
  if(NOT dir STREQUAL "platform")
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
  message(FATAL_ERROR "series/ and intcon/ stand on platform/ only, never on each other "
                      "(and platform/ on neither):\n${violations}")
endif()
message(STATUS "series/, intcon/ and platform/ keep to their layers")
