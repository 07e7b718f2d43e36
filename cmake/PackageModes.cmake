# Run by cpack after it has made a package (CPACK_POST_BUILD_SCRIPTS, see
# cmake/Packaging.cmake). A .deb is an ar archive of three members, and cpack
# gives each member's header the mode of the file it wrote, which the umask
# decides: 0664 under umask 002. dpkg-deb writes 0644 whatever the umask;
# this does the same to cpack's, in place, so that the package is the same
# bytes under any umask. Each header (60 bytes) has the mode at its byte 40,
# eight characters, and the member's size at byte 48, ten.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
find_program(DD dd REQUIRED)
set(mode_file "${CPACK_TOPLEVEL_DIRECTORY}/member-mode")
file(WRITE "${mode_file}" "100644  ")
foreach(deb ${CPACK_PACKAGE_FILES})
  file(SIZE "${deb}" total)
  file(READ "${deb}" magic LIMIT 8)
  if(NOT magic STREQUAL "!<arch>\n")
    message(FATAL_ERROR "${deb} is no ar archive")
  endif()
  set(at 8)
  while(at LESS total)
    file(READ "${deb}" header OFFSET ${at} LIMIT 60)
    if(NOT header MATCHES "^[^\n]*`\n$")
      message(FATAL_ERROR "${deb}: no ar member header at byte ${at}")
    endif()
    string(SUBSTRING "${header}" 48 10 size)
    string(STRIP "${size}" size)
    math(EXPR mode_at "${at} + 40")
    execute_process(COMMAND ${DD} "of=${deb}" bs=1 seek=${mode_at} count=8 conv=notrunc status=none
                    INPUT_FILE "${mode_file}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "dd could not set the mode of the member at byte ${at} of ${deb}")
    endif()
    # Members start on an even byte.
    math(EXPR at "${at} + 60 + ${size} + ${size} % 2")
  endwhile()
endforeach()
file(REMOVE "${mode_file}")
