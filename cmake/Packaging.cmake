# The Debian package: `cpack -G DEB` in a build directory makes a .deb of the
# four programs and their manual pages (what `cmake --install` puts in place),
# with the licence as a machine-readable copyright file and the changelog.
# A Windows build makes a ZIP instead: the four .exe files in bin/, their
# manual pages as text in share/doc/consoleseries/, and a README, the licence,
# the changelog and the runtime libraries' notices at its top (below).
# Whoever publishes a package names themselves here; the default is a
# documentation domain (RFC 2606), a valid address that reaches no stranger.
# debian/control and debian/changelog name the same (tests/debian_check.cmake).
set(PACKAGE_DEFAULT_MAINTAINER "the consoleseries authors <consoleseries@example.org>")
set(PACKAGE_MAINTAINER "${PACKAGE_DEFAULT_MAINTAINER}" CACHE STRING
    "The Maintainer field of the Debian package and the signature of its changelog")

# The documentation files, in one of two sets (the Windows ZIP has its own,
# below). A plain install gets the licence and the changelog as text; a
# Debian package gets what Debian's policy asks for instead: the licence as a
# machine-readable copyright file, the changelog gzip-compressed (gzip -n: no
# name or time, so the same bytes every time) and lintian's overrides.
# `cpack -G DEB` always takes the Debian set (CPackProjectConfig.cmake below);
# DEBIAN_PACKAGE_FILES makes it the set that `cmake --install` puts in place,
# for a package built from an install, as debian/rules builds one.
option(DEBIAN_PACKAGE_FILES
       "Install the Debian package's copyright, changelog.gz and lintian overrides instead of the licence and changelog as text"
       OFF)
set(package_doc ${PROJECT_BINARY_DIR}/package-doc)
if(NOT WIN32)
  if(DEBIAN_PACKAGE_FILES)
    set(plain_doc_exclusion EXCLUDE_FROM_ALL)
    set(debian_doc_exclusion "")
  else()
    set(plain_doc_exclusion "")
    set(debian_doc_exclusion EXCLUDE_FROM_ALL)
  endif()

  configure_file(${PROJECT_SOURCE_DIR}/doc/changelog.in ${package_doc}/changelog @ONLY)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${package_doc}/changelog DESTINATION ${CMAKE_INSTALL_DOCDIR}
          COMPONENT plain_doc ${plain_doc_exclusion})

  file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
  # The permission notice, below the title and the copyright line.
  string(REGEX REPLACE "^.*\nCopyright \\(c\\) ([^\n]*)\n\n" "" notice "${licence}")
  string(REGEX MATCH "\nCopyright \\(c\\) ([^\n]*)\n" ignored "${licence}")
  set(copyright_holder "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "\n+$" "" notice "${notice}")
  string(REPLACE "\n\n" "\n.\n" notice "${notice}")
  string(REPLACE "\n" "\n " notice "${notice}")
  file(WRITE ${package_doc}/copyright
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: consoleseries\n"
    "\n"
    "Files: *\n"
    "Copyright: ${copyright_holder}\n"
    "License: Expat\n"
    " ${notice}\n")
  find_program(GZIP gzip REQUIRED)
  add_custom_command(
    OUTPUT ${package_doc}/changelog.gz
    COMMAND ${GZIP} -9 -n -c ${package_doc}/changelog > ${package_doc}/changelog.gz
    DEPENDS ${package_doc}/changelog
    COMMENT "Compressing the changelog")
  add_custom_target(package_changelog ALL DEPENDS ${package_doc}/changelog.gz)
  install(FILES ${package_doc}/copyright ${package_doc}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR}
          COMPONENT debian_doc ${debian_doc_exclusion})
  # What lintian takes for a fault and is none, each with the reason.
  install(FILES ${PROJECT_SOURCE_DIR}/doc/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
          RENAME consoleseries COMPONENT debian_doc ${debian_doc_exclusion})
  unset(licence)
  unset(notice)
  unset(plain_doc_exclusion)
  unset(debian_doc_exclusion)
endif()

# `cmake --install --strip` (and so the package) strips the programs as
# Debian's dh_strip does: the symbols and debug information, and the
# compilers' .comment and .note sections, which nothing at run time reads.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program pisum harmsum notecombo startri)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}${CMAKE_EXECUTABLE_SUFFIX}\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()")

set(CPACK_PACKAGE_NAME consoleseries)
set(CPACK_PACKAGE_VENDOR consoleseries)
set(CPACK_PACKAGE_CONTACT "${PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "four exact console programs: two series sums, banknote mixes, a star triangle")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "pisum and harmsum sum the quarter-pi and the harmonic series in 32-bit\n"
  "floats with every expression in the 80-bit extended format, so that they\n"
  "print the same digits on every processor. notecombo lists every mix of\n"
  "50, 20 and 10 banknotes that makes an amount, and startri draws a centred\n"
  "triangle of asterisks, both on an 80x25 text screen of their own with a\n"
  "line editor. All four also work through pipes.")
set(CPACK_STRIP_FILES ON)
# The files' times in the package, the same on every build of a commit.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE}
  "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n"
  "  set(ENV{SOURCE_DATE_EPOCH} \"${PACKAGE_SOURCE_DATE_EPOCH}\")\n"
  "endif()\n"
  # The Debian package: everything but the text documentation, whichever set
  # DEBIAN_PACKAGE_FILES makes the install's.
  "if(CPACK_GENERATOR STREQUAL \"DEB\")\n"
  "  set(CPACK_INSTALL_CMAKE_PROJECTS \"${PROJECT_BINARY_DIR};${PROJECT_NAME};Unspecified;/;${PROJECT_BINARY_DIR};${PROJECT_NAME};debian_doc;/\")\n"
  "endif()\n")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The .deb's ar members with the mode dpkg-deb gives them, whatever the umask.
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PackageModes.cmake)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends from the libraries the programs link, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# The ZIP, for Windows users: at its top what they read first, as text with
# CR LF line ends: README.txt (what the programs are, how to run them, where
# the manuals are), the licence, the changelog and the notices of the
# compiler's runtime libraries linked into every program.
if(WIN32)
  set(zip_doc ${PROJECT_BINARY_DIR}/zip-doc)
  configure_file(${PROJECT_SOURCE_DIR}/doc/windows/README.txt.in ${zip_doc}/README.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${zip_doc}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/doc/changelog.in ${zip_doc}/CHANGELOG.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/doc/windows/NOTICES.txt ${zip_doc}/NOTICES.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${zip_doc}/README.txt ${zip_doc}/LICENSE.txt ${zip_doc}/CHANGELOG.txt ${zip_doc}/NOTICES.txt
          DESTINATION .)
  unset(zip_doc)
  # The ZIP's folders with the same modes whatever the builder's umask (the
  # install makes them through it): set once they are all in place.
  set(zip_modes ${PROJECT_BINARY_DIR}/CPackZipModes.cmake)
  file(WRITE ${zip_modes}
    "file(GLOB_RECURSE entries LIST_DIRECTORIES true \"\${CPACK_TEMPORARY_DIRECTORY}/*\")\n"
    "foreach(entry IN LISTS entries)\n"
    "  if(IS_DIRECTORY \"\${entry}\")\n"
    "    file(CHMOD \"\${entry}\" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE\n"
    "                                     WORLD_READ WORLD_EXECUTE)\n"
    "  endif()\n"
    "endforeach()\n")
  set(CPACK_PRE_BUILD_SCRIPTS ${zip_modes})
  unset(zip_modes)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
endif()

include(CPack)
