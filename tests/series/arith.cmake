# Tests of the extended-precision arithmetic.
add_unit_test(test_extended
  series/test_extended.cpp
  series/test_extended_differential.cpp
  series/test_extended_wide.cpp)
target_link_libraries(test_extended PRIVATE series_arith)

# The same tests with the software format built on 32-bit digits instead of
# unsigned __int128, as on compilers that lack it.
add_unit_test(test_extended_portable
  series/test_extended.cpp
  series/test_extended_differential.cpp
  series/test_extended_wide.cpp
  ${SERIES_ARITH_SOURCES})
target_link_libraries(test_extended_portable PRIVATE project_options)
target_compile_definitions(test_extended_portable PRIVATE SERIES_EXTENDED_PORTABLE_WIDE=1)
if(SERIES_SOFT_EXTENDED)
  target_compile_definitions(test_extended_portable PRIVATE SERIES_SOFT_EXTENDED=1)
endif()
