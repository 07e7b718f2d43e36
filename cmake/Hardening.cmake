# The hardening Debian's own packages are built with (dpkg-buildflags with
# hardening=+all), for every target of the project: fortified libc calls,
# stack protector and stack-clash probes, control-flow protection on x86, PIE,
# and a read-only GOT bound at start-up. None of it touches floating point:
# the arithmetic flags of cmake/Warnings.cmake stay as they are.
#
# ELF targets only (relro and bindnow are ELF's). The sanitizer and fuzz
# presets turn it off: their instrumentation does the checking there, and
# _FORTIFY_SOURCE would hide calls from it.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(hardening_default ON)
else()
  set(hardening_default OFF)
endif()
option(HARDENED_BUILD "Build with the hardening flags of Debian's packages" ${hardening_default})
unset(hardening_default)

# A flag the compiler refuses for the target (-fcf-protection off x86,
# stack-clash probes on some CPUs) is left out rather than failing the build.
function(add_hardening_compile_flag flag)
  string(MAKE_C_IDENTIFIER "HAVE${flag}" var)
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_compiler_flag("${flag} -Werror" ${var})
  if(${var})
    target_compile_options(project_options INTERFACE ${flag})
  endif()
endfunction()

if(HARDENED_BUILD)
  # Fortification needs the optimiser; a Debug build would only warn about it.
  target_compile_options(project_options INTERFACE
    $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2>)
  add_hardening_compile_flag(-fstack-protector-strong)
  add_hardening_compile_flag(-fstack-clash-protection)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86)$")
    add_hardening_compile_flag(-fcf-protection)
  endif()

  check_pie_supported(OUTPUT_VARIABLE pie_output LANGUAGES CXX)
  if(CMAKE_CXX_LINK_PIE_SUPPORTED)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  else()
    message(WARNING "No PIE with this compiler: ${pie_output}")
  endif()

  check_linker_flag(CXX "LINKER:-z,relro,-z,now" HAVE_LINKER_RELRO_NOW)
  if(HAVE_LINKER_RELRO_NOW)
    target_link_options(project_options INTERFACE "LINKER:-z,relro,-z,now")
  endif()
endif()
