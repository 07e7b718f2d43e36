// The locale's codeset through newlocale(), so the program's own locale (the
// C locale, which its number formats rely on) stays as it is.
#include "platform/codeset.hpp"

#include <langinfo.h>
#include <locale.h>

namespace platform {

std::string locale_codeset() {
  locale_t l = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (l == static_cast<locale_t>(0)) {
    // A locale the system lacks: setlocale() would leave the C locale in force.
    l = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    if (l == static_cast<locale_t>(0)) return "ANSI_X3.4-1968";
  }
  std::string name = nl_langinfo_l(CODESET, l);
  freelocale(l);
  return name;
}

bool names_utf8(const std::string& codeset) {
  std::string s;
  for (char c : codeset)
    if (c != '-' && c != '_') s += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s == "utf8";
}

bool locale_is_utf8() { return names_utf8(locale_codeset()); }

}  // namespace platform
