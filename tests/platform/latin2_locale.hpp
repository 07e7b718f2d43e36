// A Latin-2 locale, pl_PL.ISO-8859-2, made for a test in a directory of its
// own where the machine has the locale sources (the locales package); with
// LOCPATH=dir() the C library finds it. Gone with the object.
#pragma once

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
    const std::string cmd = "localedef -i pl_PL -f ISO-8859-2 " + dir_ + "/" + name + " >/dev/null 2>&1";
    made_ = std::system(cmd.c_str()) == 0;
  }
  ~Latin2Locale() {
    if (!dir_.empty()) static_cast<void>(std::system(("rm -rf " + dir_).c_str()));
  }
  Latin2Locale(const Latin2Locale&) = delete;
  Latin2Locale& operator=(const Latin2Locale&) = delete;

  bool made() const { return made_; }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
  bool made_ = false;
};

}  // namespace platform_test
