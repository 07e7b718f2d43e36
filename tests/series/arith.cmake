# Tests of the extended-precision arithmetic.
add_unit_test(test_extended
  series/test_extended.cpp
  series/test_extended_differential.cpp
  series/test_extended_wide.cpp)
target_link_libraries(test_extended PRIVATE series_arith)
# The build's option itself, beside whatever series_arith hands on, for the
# test that checks the arithmetic the programs get is the one it asks for.
target_compile_definitions(test_extended PRIVATE SOFT_EXTENDED_OPTION=$<BOOL:${SERIES_SOFT_EXTENDED}>)

# The same tests with the software format built on 32-bit digits instead of
# unsigned __int128, as on compilers that lack it.
add_unit_test(test_extended_portable
  series/test_extended.cpp
  series/test_extended_differential.cpp
  series/test_extended_wide.cpp
  ${SERIES_ARITH_SOURCES})
target_link_libraries(test_extended_portable PRIVATE project_options)
target_compile_definitions(test_extended_portable PRIVATE SERIES_EXTENDED_PORTABLE_WIDE=1
  SOFT_EXTENDED_OPTION=$<BOOL:${SERIES_SOFT_EXTENDED}>)
if(SERIES_SOFT_EXTENDED)
  target_compile_definitions(test_extended_portable PRIVATE SERIES_SOFT_EXTENDED=1)
endif()
