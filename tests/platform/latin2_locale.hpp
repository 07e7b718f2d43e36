// A Latin-2 locale, pl_PL.ISO-8859-2, and the C library's C.UTF-8, made for a
// test in a directory of its own where the machine has the locale sources
// (the locales package); with LOCPATH=dir() the C library finds them. Gone
// with the object.
//
// They are written in the byte order of the test program itself: under a
// user-mode emulator of a CPU of the other byte order (qemu-s390x on x86), the
// emulated C library rejects the host's own locale files, so the system's
// C.UTF-8 is not one it can load.
//
// And whether the C library converts ISO-8859-2 at all.
#pragma once

#include <iconv.h>

#include <bit>
#include <cstdlib>
#include <string>

namespace platform_test {

class Latin2Locale {
 public:
  static constexpr const char* name = "pl_PL.ISO-8859-2";
  static constexpr const char* missing = "localedef could not make pl_PL.ISO-8859-2 (the locales package is missing)";

  Latin2Locale() {
    char tmpl[] = "/tmp/latin2-locale-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return;
    dir_ = tmpl;
    made_ = make("pl_PL", "ISO-8859-2", name) && make("C", "UTF-8", "C.utf8");
  }
  ~Latin2Locale() {
    if (dir_.empty()) return;
    // Left behind in /tmp at worst; nothing to report from a destructor.
    if (std::system(("rm -rf " + dir_).c_str()) != 0) return;
  }
  Latin2Locale(const Latin2Locale&) = delete;
  Latin2Locale& operator=(const Latin2Locale&) = delete;

  bool made() const { return made_; }
  const std::string& dir() const { return dir_; }

 private:
  bool make(const char* source, const char* charmap, const char* locale) const {
    const char* order = std::endian::native == std::endian::big ? "--big-endian" : "--little-endian";
    const std::string cmd = std::string("localedef ") + order + " -i " + source + " -f " + charmap + " " + dir_ + "/" +
                            locale + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
  }

  std::string dir_;
  bool made_ = false;
};

// Always where the tests run natively; the cross libraries run under
// qemu-user come without iconv's converter modules (the view then falls back
// to ASCII, which other tests check).
inline bool latin2_converter_present() {
#ifdef TESTS_CROSS_COMPILED
  iconv_t cd = iconv_open("ISO-8859-2", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  iconv_close(cd);
#endif
  return true;
}

inline constexpr const char* no_latin2_converter = "this C library has no ISO-8859-2 converter";

}  // namespace platform_test
