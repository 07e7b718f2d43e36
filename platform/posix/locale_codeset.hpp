// The character set of the user's locale, as the C library reads it.
//
// The terminal's bytes are in this set: what the view writes and what the
// keyboard sends. It is asked of the C library (the LC_ALL, LC_CTYPE and LANG
// variables, locale aliases, LOCPATH), never guessed from the variables' text.
#pragma once

#include <string>

#include "platform/core/codeset.hpp"

namespace platform {

// The codeset's name as nl_langinfo(CODESET) gives it for the LC_CTYPE
// category of the environment's locale: "UTF-8", "ISO-8859-2", or
// "ANSI_X3.4-1968" (ASCII) for the C locale and for a locale the system does
// not have. Reads the environment afresh on every call; changes no global
// locale of the program.
std::string locale_codeset();

// UTF-8, ASCII, or any single-byte codeset iconv can convert from (a Latin-2
// terminal shows and types the Polish letters). A multibyte codeset other
// than UTF-8 gets its ASCII part only.
TerminalCharset charset_for_codeset(const std::string& codeset);

}  // namespace platform
