// UTF-8 both ways: a character appended as its bytes, and bytes decoded one
// at a time as the keyboard or a pipe hands them over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace platform {

// How many of the leading bytes are below 0x80, and so the same in UTF-8.
// Sixty-four bytes at a time, their words ORed together in pairs with no
// test between them (which the compiler may do in vector registers): the
// byte stream scans every block it writes that may hold other bytes.
inline std::size_t ascii_prefix(const char* bytes, std::size_t count) {
  constexpr std::uint64_t high_bits = 0x8080808080808080u;
  std::size_t i = 0;
  // Words of their own, not an array: copied into an array, the compiler
  // stores the block on the stack and reads it back.
  const auto word = [bytes](std::size_t at) {
    std::uint64_t w = 0;
    std::memcpy(&w, bytes + at, sizeof w);
    return w;
  };
  for (; i + 64 <= count; i += 64) {
    const std::uint64_t any = ((word(i) | word(i + 8)) | (word(i + 16) | word(i + 24))) |
                              ((word(i + 32) | word(i + 40)) | (word(i + 48) | word(i + 56)));
    if ((any & high_bits) != 0) break;
  }
  for (; i + 8 <= count; i += 8) {
    if ((word(i) & high_bits) != 0) break;
  }
  while (i < count && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
  return i;
}

// Appends character c (a Unicode code point) to `out` in UTF-8.
inline void append_utf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes UTF-8 a byte at a time. Only shortest forms of code points up to
// U+10FFFF that are no surrogates are characters.
class Utf8Decoder {
 public:
  static constexpr int incomplete = -1;  // more bytes are to come
  static constexpr int invalid = -2;     // no character: dropped

  // Whether `byte` can continue a character begun.
  static bool continues(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

  // A byte that starts afresh (whatever was begun is dropped): below 0x80
  // the character itself, `incomplete` for a byte that begins a longer one,
  // `invalid` for a byte no character begins with.
  int start(std::uint8_t byte) {
    left_ = 0;
    if (byte < 0x80) return byte;
    if (byte < 0xC2 || byte > 0xF4) return invalid;
    left_ = byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
    code_ = byte & (byte < 0xE0 ? 0x1Fu : byte < 0xF0 ? 0x0Fu : 0x07u);
    lowest_ = byte < 0xE0 ? 0x80 : byte < 0xF0 ? 0x800 : 0x10000;
    return incomplete;
  }

  // A byte that continues() the character begun: the code point once it is
  // complete, `incomplete` before, `invalid` for an overlong form, a
  // surrogate or a code point beyond Unicode.
  int next(std::uint8_t byte) {
    code_ = code_ << 6 | (byte & 0x3Fu);
    if (--left_ > 0) return incomplete;
    const bool valid = code_ >= lowest_ && code_ <= 0x10FFFF && !(code_ >= 0xD800 && code_ <= 0xDFFF);
    return valid ? static_cast<int>(code_) : invalid;
  }

  // Whether a character is begun and not yet complete.
  bool pending() const { return left_ > 0; }

 private:
  char32_t code_ = 0;
  char32_t lowest_ = 0;  // the smallest code point this length may encode (no overlong forms)
  int left_ = 0;         // continuation bytes still to come
};

}  // namespace platform
