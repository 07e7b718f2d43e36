// The partial sums as text, each sum in its shortest digits.
#include "series/partial_sums.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>

#include "series/bit_cast.hpp"
#include "series/decimal.hpp"

namespace series {

namespace {

// A whole number of up to 416 bits in 32-bit limbs, lowest first: enough for
// a float's significand times 5^149, its smallest power of two written out.
class WholeNumber {
 public:
  explicit WholeNumber(std::uint32_t value) { limbs_[0] = value; }

  void multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::size_t k = 0; k < size_; ++k) {
      const std::uint64_t product = std::uint64_t{limbs_[k]} * factor + carry;
      limbs_[k] = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) limbs_[size_++] = static_cast<std::uint32_t>(carry);
  }

  // Divides by `divisor`, returning the remainder.
  std::uint32_t divide(std::uint32_t divisor) {
    std::uint64_t rest = 0;
    for (std::size_t k = size_; k-- > 0;) {
      const std::uint64_t part = (rest << 32) | limbs_[k];
      limbs_[k] = static_cast<std::uint32_t>(part / divisor);
      rest = part % divisor;
    }
    while (size_ > 1 && limbs_[size_ - 1] == 0) --size_;
    return static_cast<std::uint32_t>(rest);
  }

  bool is_zero() const { return size_ == 1 && limbs_[0] == 0; }

  // In decimal, no leading zeros.
  std::string digits() {
    std::string text;
    constexpr std::uint32_t billion = 1000000000;
    while (!is_zero()) {
      std::uint32_t part = divide(billion);
      const bool last = is_zero();
      for (int d = 0; d < 9 && (part != 0 || !last); ++d) {
        text += static_cast<char>('0' + part % 10);
        part /= 10;
      }
    }
    return {text.rbegin(), text.rend()};
  }

 private:
  std::array<std::uint32_t, 13> limbs_{};
  std::size_t size_ = 1;
};

// A positive finite nonzero float exactly: digits * 10^scale.
struct ExactDecimal {
  std::string digits;
  std::int64_t scale;
};

ExactDecimal exact_decimal(float value) {
  const auto bits = bit_cast<std::uint32_t>(value);
  const int biased = static_cast<int>((bits >> 23) & 0xFFU);
  const std::uint32_t fraction = bits & 0x7FFFFFU;
  const std::uint32_t significand = biased == 0 ? fraction : fraction | 0x800000U;
  const int exponent = (biased == 0 ? 1 : biased) - 150;  // value = significand * 2^exponent
  WholeNumber n(significand);
  // m * 2^-e = m * 5^e / 10^e
  for (int k = 0; k < exponent; ++k) n.multiply(2);
  for (int k = 0; k < -exponent; ++k) n.multiply(5);
  return {n.digits(), exponent < 0 ? exponent : 0};
}

// Adds one to a string of decimal digits; "999" becomes "1000".
std::string plus_one(std::string digits) {
  for (auto k = digits.size(); k-- > 0;) {
    if (digits[k] != '9') {
      ++digits[k];
      return digits;
    }
    digits[k] = '0';
  }
  return '1' + digits;
}

bool reads_back(const std::string& digits, std::int64_t scale, float value) {
  return bit_cast<std::uint32_t>(decimal_to_float(false, digits, scale)) == bit_cast<std::uint32_t>(value);
}

// The digits of `exact` cut to `kept` significant ones that read back as
// `value`, the nearer of the two neighbours first; none when neither does.
bool cut(const ExactDecimal& exact, std::int64_t kept, float value, ExactDecimal& out) {
  const auto length = static_cast<std::int64_t>(exact.digits.size());
  const std::string down = exact.digits.substr(0, static_cast<std::size_t>(kept));
  const std::string up = plus_one(down);
  const std::int64_t scale = exact.scale + length - kept;
  // Which of the two is nearer: the digits dropped against one half.
  const std::string_view dropped = std::string_view(exact.digits).substr(static_cast<std::size_t>(kept));
  const std::string half = '5' + std::string(dropped.size() - 1, '0');
  const int against_half = dropped.compare(half);
  const bool up_first = against_half > 0 || (against_half == 0 && (down.back() - '0') % 2 == 1);
  for (const std::string* digits : {up_first ? &up : &down, up_first ? &down : &up}) {
    if (reads_back(*digits, scale, value)) {
      out = {*digits, scale};
      return true;
    }
  }
  return false;
}

// The shortest digits that read back as `value`, with their scale. Nine
// always do (with the nearer neighbour, or for the smallest subnormal, which
// the reader takes as zero from just below, the other). If some digits read
// back, one more do too (both neighbours lie nearer on their sides), so the
// fewest are found by bisection.
ExactDecimal shortest(float value) {
  ExactDecimal exact = exact_decimal(value);
  std::int64_t hi = std::min<std::int64_t>(9, static_cast<std::int64_t>(exact.digits.size()));
  ExactDecimal best = exact;
  if (hi < static_cast<std::int64_t>(exact.digits.size()) && !cut(exact, hi, value, best)) return exact;
  std::int64_t lo = 0;  // too few
  while (hi - lo > 1) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    ExactDecimal shorter;
    if (cut(exact, mid, value, shorter)) {
      hi = mid;
      best = shorter;
    } else {
      lo = mid;
    }
  }
  return best;
}

}  // namespace

std::string float_text(float value) {
  const auto bits = bit_cast<std::uint32_t>(value);
  const std::string sign = (bits >> 31) != 0 ? "-" : "";
  const std::uint32_t magnitude = bits & 0x7FFFFFFFU;
  if (magnitude > 0x7F800000U) return "nan";
  if (magnitude == 0x7F800000U) return sign + "inf";
  if (magnitude == 0) return sign + "0";

  ExactDecimal d = shortest(bit_cast<float>(magnitude));
  // Trailing zeros go into the scale.
  while (d.digits.size() > 1 && d.digits.back() == '0') {
    d.digits.pop_back();
    ++d.scale;
  }
  const auto length = static_cast<std::int64_t>(d.digits.size());
  const std::int64_t leading = length + d.scale - 1;  // the first digit's power of ten
  std::string text = sign;
  if (leading >= -6 && leading < 21) {
    if (d.scale >= 0) {
      text += d.digits;
      text.append(static_cast<std::size_t>(d.scale), '0');
    } else if (leading >= 0) {
      text.append(d.digits, 0, static_cast<std::size_t>(leading + 1));
      text += '.';
      text.append(d.digits, static_cast<std::size_t>(leading + 1));
    } else {
      text += "0.";
      text.append(static_cast<std::size_t>(-leading - 1), '0');
      text += d.digits;
    }
    return text;
  }
  text += d.digits[0];
  if (length > 1) {
    text += '.';
    text.append(d.digits, 1);
  }
  text += leading < 0 ? "e-" : "e+";
  text += std::to_string(leading < 0 ? -leading : leading);
  return text;
}

namespace {

// The spacing of the kept passes around a pass past every_pass: in
// [2^b, 2^(b+1)), 2^b / per_doubling.
std::int64_t spacing(std::int64_t pass) {
  return static_cast<std::int64_t>(std::bit_floor(static_cast<std::uint64_t>(pass))) / PartialSums::per_doubling;
}

}  // namespace

bool PartialSums::kept(std::int64_t pass) {
  if (pass <= every_pass) return pass >= 1;
  return pass % spacing(pass) == 0;
}

std::int64_t PartialSums::next_kept(std::int64_t pass) {
  const std::int64_t next = pass < 1 ? 1 : pass + 1;
  if (next <= every_pass) return next;
  // Up to a multiple of the spacing: 2^(b+1) at most, itself kept.
  const std::int64_t step = spacing(next);
  return (next + step - 1) / step * step;
}

PartialSums::PartialSums() : text_("pass\tsum\n") {}

void PartialSums::add(std::int64_t pass, float sum) {
  if (pass <= last_) return;
  last_ = pass;
  char number[24];
  text_.append(number, std::to_chars(number, number + sizeof number, pass).ptr);
  text_ += '\t';
  text_ += float_text(sum);
  text_ += '\n';
}

void PartialSums::add_run(std::int64_t first, std::int64_t last, float before, float after) {
  // after - before is the run's passes times the amount each adds, both
  // floats' differences and the amount exact in double (a run's sums are
  // floats of one binade or at its top, the amount a few units of their
  // last place), and so is every sum between.
  const double each =
      (static_cast<double>(after) - static_cast<double>(before)) / static_cast<double>(last - first + 1);
  for (std::int64_t pass = kept(first) ? first : next_kept(first); pass <= last; pass = next_kept(pass))
    add(pass, static_cast<float>(static_cast<double>(before) + static_cast<double>(pass - first + 1) * each));
}

}  // namespace series
