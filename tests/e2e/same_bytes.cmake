# The programs through pipes against a reference build of the same source
# (check.sh gives the native x86-64 build): for a build on another processor,
# the same bytes on standard output and standard error, the same status. The
# programs run under the cross build's emulator, if there is one. A case
# named *.sums runs the series program with --sums=FILE, and compares the
# files as well.
set(E2E_REFERENCE_DIR "" CACHE PATH
    "A native build whose programs' piped output this build's programs must match byte for byte")

if(E2E_REFERENCE_DIR)
  # name, program, input lines separated by |
  set(same_bytes_cases
    pisum.1          pisum   "1"
    pisum.0_5        pisum   "0.5"
    pisum.0_3        pisum   "0.3"
    pisum.0_07       pisum   "0.07"
    pisum.0_01       pisum   "0.01"
    pisum.0_001      pisum   "0.001"
    pisum.1e-4       pisum   "0.0001"
    pisum.1e-5       pisum   "0.00001"
    pisum.1e-6       pisum   "0.000001"
    pisum.refused    pisum   "0,5|2|1e-7|0.000123"
    pisum.no_answer  pisum   "abc"
    harmsum.0_5      harmsum "0.5"
    harmsum.0_1      harmsum "0.1"
    harmsum.0_01     harmsum "0.01"
    harmsum.0_001    harmsum "0.001"
    harmsum.1e-4     harmsum "0.0001"
    harmsum.1e-5     harmsum "0.00001"
    harmsum.1e-6     harmsum "0.000001"
    harmsum.1e-7     harmsum "0.0000001"
    harmsum.slowest  harmsum "0.00000005960465"
    harmsum.settled  harmsum "0"
    harmsum.refused  harmsum "1|x|0.0078125"
    # With --sums=FILE: the file's bytes too.
    pisum.1e-6.sums      pisum   "0.000001"
    harmsum.0_001.sums   harmsum "0.001"
    harmsum.slowest.sums harmsum "0.00000005960465"
    harmsum.settled.sums harmsum "0"
    notecombo.70     notecombo "1 2 3 70"
    notecombo.100    notecombo "2 5 10 100"
    notecombo.error  notecombo "1 2 3 7.5"
    notecombo.polish notecombo "ąę 1 2 3|1 1 1 80"
    startri.5        startri "5"
    startri.refused  startri "piec|x|3|"
    startri.polish   startri "żółw|2|")
  list(LENGTH same_bytes_cases count)
  math(EXPR last "${count} - 1")
  string(REPLACE ";" "|" emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
  foreach(at RANGE 0 ${last} 3)
    math(EXPR p "${at} + 1")
    math(EXPR i "${at} + 2")
    list(GET same_bytes_cases ${at} name)
    list(GET same_bytes_cases ${p} program)
    list(GET same_bytes_cases ${i} input)
    if(program MATCHES "sum$")
      set(reference ${E2E_REFERENCE_DIR}/series/${program})
    else()
      set(reference ${E2E_REFERENCE_DIR}/intcon/${program})
    endif()
    set(sums OFF)
    if(name MATCHES "\\.sums$")
      set(sums ON)
    endif()
    add_test(NAME SameBytes.${name}
             COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> -DREFERENCE=${reference} -DSUMS=${sums}
                     -DEMULATOR=${emulator} -DINPUT=${input} -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/same-bytes/${name}
                     -P ${CMAKE_CURRENT_LIST_DIR}/same_bytes_check.cmake)
    set_tests_properties(SameBytes.${name} PROPERTIES LABELS "e2e;same-bytes" TIMEOUT 120)
  endforeach()
endif()
