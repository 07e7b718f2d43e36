# Runs PROGRAM (through EMULATOR, |-separated, if given) and REFERENCE on the
# same piped input (INPUT: lines separated by |, each ended with LF) and fails
# unless standard output, standard error and the status are the same bytes;
# with SUMS on, each writes --sums=FILE as well, and the files must be the
# same bytes too.
# No controlling terminal for either (setsid), so nothing goes to the
# terminal the tests were started from.
file(MAKE_DIRECTORY "${SCRATCH}")
string(REPLACE "|" "\n" lines "${INPUT}")
file(WRITE "${SCRATCH}/input" "${lines}\n")
string(REPLACE "|" ";" emulator "${EMULATOR}")

function(run_piped label)
  set(options "")
  if(SUMS)
    set(options "--sums=${SCRATCH}/${label}.sums")
    file(REMOVE "${SCRATCH}/${label}.sums")
  endif()
  execute_process(COMMAND setsid --wait ${ARGN} ${options}
                  INPUT_FILE "${SCRATCH}/input"
                  OUTPUT_FILE "${SCRATCH}/${label}.out"
                  ERROR_FILE "${SCRATCH}/${label}.err"
                  RESULT_VARIABLE status)
  set(${label}_status "${status}" PARENT_SCOPE)
endfunction()

run_piped(reference "${REFERENCE}")
run_piped(program ${emulator} "${PROGRAM}")

file(SIZE "${SCRATCH}/reference.out" size)
if(size EQUAL 0)
  message(FATAL_ERROR "the reference program wrote nothing: ${REFERENCE}")
endif()
set(differences "")
set(streams out err)
if(SUMS)
  list(APPEND streams sums)
endif()
foreach(stream ${streams})
  file(SHA256 "${SCRATCH}/reference.${stream}" want)
  file(SHA256 "${SCRATCH}/program.${stream}" got)
  if(NOT want STREQUAL got)
    file(READ "${SCRATCH}/reference.${stream}" want_text)
    file(READ "${SCRATCH}/program.${stream}" got_text)
    set(what "std${stream}")
    if(stream STREQUAL "sums")
      set(what "the --sums file")
    endif()
    string(APPEND differences "${what} differs:\n--- reference\n${want_text}\n--- this build\n${got_text}\n")
  endif()
endforeach()
if(NOT reference_status STREQUAL program_status)
  string(APPEND differences "status ${program_status}, the reference's ${reference_status}\n")
endif()
if(differences)
  message(FATAL_ERROR "${PROGRAM} on input '${INPUT}':\n${differences}")
endif()
file(READ "${SCRATCH}/program.out" shown LIMIT 200)
message(STATUS "same bytes, status ${program_status}: ${shown}")
