# What README.md, ARCHITECTURE.md and CONTRIBUTING.md name in backticks is in
# the tree: a path below one of its folders, or a source file's name, is a
# file there; a function's, type's or variable's name (snake_case, CamelCase,
# or with ::) occurs in a source; a test's Suite.Name is one the tests
# register. So a file, a function or a test renamed or removed cannot stay
# named in the documents. Only names of those shapes are looked at: options,
# commands and prose in backticks are not.
# Run with -DSOURCE_DIR=...
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED SOURCE_DIR)
  message(FATAL_ERROR "docs_check.cmake: SOURCE_DIR is not set")
endif()

# Names of those shapes in the documents that are no name of the tree's.
set(not_of_the_tree
    Atomics.wait  # the browser's, for a Worker
    Suite.Name    # the pattern of a test's name
    program.js)   # the page's shared loader, which the build writes

# The tree's files, but the builds'.
file(GLOB entries LIST_DIRECTORIES true RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*" "${SOURCE_DIR}/.*")
set(files "")
set(folders "")
foreach(entry IN LISTS entries)
  if(entry MATCHES "^(build.*|obj-.*|\\.git|\\.cache|\\.|\\.\\.)$")
    continue()
  endif()
  if(IS_DIRECTORY "${SOURCE_DIR}/${entry}")
    list(APPEND folders "${entry}")
    file(GLOB_RECURSE below LIST_DIRECTORIES false RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${entry}/*")
    list(FILTER below EXCLUDE REGEX "/node_modules/")
    list(APPEND files ${below})
  else()
    list(APPEND files "${entry}")
  endif()
endforeach()
list(JOIN files "\n" file_lines)
set(file_lines "\n${file_lines}\n")

# Every source's text, the documents left out.
set(sources "")
foreach(file IN LISTS files)
  if(NOT file MATCHES "\\.md$")
    file(READ "${SOURCE_DIR}/${file}" text)
    string(APPEND sources "${text}\n")
  endif()
endforeach()

set(problems "")
foreach(doc README.md ARCHITECTURE.md CONTRIBUTING.md)
  file(READ "${SOURCE_DIR}/${doc}" text)
  # Code blocks are commands, not names.
  string(REGEX REPLACE "```[^`]*```" "" text "${text}")
  string(REGEX MATCHALL "`[^`\n]+`" spans "${text}")
  foreach(span IN LISTS spans)
    string(REGEX REPLACE "^`(.*)`$" "\\1" name "${span}")
    string(REGEX REPLACE "\\(.*\\)$" "" name "${name}")
    if(name IN_LIST not_of_the_tree)
      continue()
    endif()
    set(missing "")
    if(name MATCHES "^([A-Z][A-Za-z0-9]+)\\.([A-Za-z_][A-Za-z0-9_]*)(/[a-z0-9]+)?$")
      # A test: GoogleTest's, or one a .cmake list registers (by name, or
      # for each of a list: Suite.${case}).
      set(suite "${CMAKE_MATCH_1}")
      set(test "${CMAKE_MATCH_2}")
      string(FIND "${sources}" "(${suite}, ${test})" gtest)
      string(FIND "${sources}" "${suite}.${test}" registered)
      string(FIND "${sources}" "${suite}.\${" each)
      if(gtest EQUAL -1 AND registered EQUAL -1 AND each EQUAL -1)
        set(missing "no such test")
      endif()
    elseif(name MATCHES "^([A-Za-z0-9_.-]+)(/[A-Za-z0-9_.*-]+)+/?$" AND CMAKE_MATCH_1 IN_LIST folders)
      string(REGEX REPLACE "/$" "" path "${name}")
      if(path MATCHES "\\*")
        file(GLOB matches "${SOURCE_DIR}/${path}")
        if(NOT matches)
          set(missing "no such file")
        endif()
      elseif(NOT EXISTS "${SOURCE_DIR}/${path}")
        set(missing "no such file")
      endif()
    elseif(name MATCHES "^[A-Za-z0-9_.-]+\\.(cpp|hpp|cmake|sh|mjs|js|json|in|rc|html|css)$")
      string(FIND "${file_lines}" "/${name}\n" below)
      string(FIND "${file_lines}" "\n${name}\n" top)
      if(below EQUAL -1 AND top EQUAL -1)
        set(missing "no such file")
      endif()
    elseif(name MATCHES "^([A-Za-z_][A-Za-z0-9_]*::)*[a-z][a-z0-9]*(_[a-z0-9]+)+$"
           OR name MATCHES "^([A-Za-z_][A-Za-z0-9_]*::)*[A-Z][a-z0-9]+[A-Z][A-Za-z0-9_]*$"
           OR name MATCHES "^[A-Za-z_][A-Za-z0-9_]*(::[A-Za-z_][A-Za-z0-9_]*)+$")
      string(REGEX REPLACE "^.*::" "" last "${name}")
      string(REGEX MATCH "[^A-Za-z0-9_]${last}[^A-Za-z0-9_]" found "${sources}")
      if(NOT found)
        set(missing "named in no source")
      endif()
    endif()
    if(missing)
      string(APPEND problems "  ${doc}: `${name}`: ${missing}\n")
    endif()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "names in the documents that are not in the tree (renamed or removed? mend the "
                      "document; a name that is not the tree's goes in not_of_the_tree in "
                      "tests/docs_check.cmake):\n${problems}")
endif()
