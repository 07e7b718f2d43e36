# Reproducible builds: the same sources give the same bytes wherever they are
# checked out and built. The compiler writes the source and build folders
# into the programs (__FILE__, __builtin_FILE, the debug information's paths);
# both become "." so that no absolute path is left. The names the programs
# show (`Runtime error 106 at notecombo:83.`) use only a file's base name.
check_cxx_compiler_flag("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=." HAVE_FILE_PREFIX_MAP)
if(HAVE_FILE_PREFIX_MAP)
  target_compile_options(project_options INTERFACE
    "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=."
    "-ffile-prefix-map=${PROJECT_BINARY_DIR}=.")
endif()

# A Windows program's header would carry the link's time (and so would its
# checksum): none, so that two links of the same objects are the same bytes.
if(WIN32)
  target_link_options(project_options INTERFACE -Wl,--no-insert-timestamp)
endif()

# The time the package's files carry: SOURCE_DATE_EPOCH when the builder sets
# it (https://reproducible-builds.org/specs/source-date-epoch/), else the date
# of the latest entry of the changelog, as Debian's own tools take it.
set(PACKAGE_CHANGELOG ${PROJECT_SOURCE_DIR}/doc/changelog.in)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(package_epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
  file(STRINGS ${PACKAGE_CHANGELOG} trailer REGEX "^ -- .*  [A-Z][a-z][a-z], " LIMIT_COUNT 1)
  string(REGEX REPLACE "^ -- .*  ([A-Z][a-z][a-z], )" "\\1" changelog_date "${trailer}")
  execute_process(COMMAND date -u -d "${changelog_date}" +%s
                  OUTPUT_VARIABLE package_epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT package_epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "no date in the last line of ${PACKAGE_CHANGELOG}: '${trailer}'")
  endif()
endif()
set(PACKAGE_SOURCE_DATE_EPOCH "${package_epoch}" CACHE INTERNAL "The time of the package's files")
unset(package_epoch)

# The folders an install makes (and so the package's), 0755 whatever the
# builder's umask: with 002, which a user's own group gives, they would
# otherwise be 0775. CPack takes the same (CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
# defaults to it). The files' modes are install()'s own already.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
