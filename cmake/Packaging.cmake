# The Debian package: `cpack -G DEB` in a build directory makes a .deb of the
# four programs and their manual pages (what `cmake --install` puts in place).
# A Windows build makes a ZIP instead: the four .exe files in bin/, their
# manual pages as text in share/doc/consoleseries/.
set(PACKAGE_MAINTAINER "consoleseries maintainers <consoleseries@localhost>" CACHE STRING
    "The Maintainer field of the Debian package")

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

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends from the libraries the programs link, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
endif()

include(CPack)
