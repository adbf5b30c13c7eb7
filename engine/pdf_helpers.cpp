/*
 * String and number helpers: 1-based search and copy, byte-wise comparison and replacement, and an
 * integer parser shared by the throwing and defaulting conversions. Only ASCII a-z change case.
 * The parser accepts leading spaces, an optional sign, a hex prefix of $, x, X or 0x, then digits
 * with no trailing text. It rejects any value the chosen width cannot hold.
 */
#include "engine/pdf_helpers.h"

#include <algorithm>
#include <limits>

#include "engine/errors.h"

namespace kestrane {

namespace {

inline unsigned char FoldAscii(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
}

size_t FindFrom(std::string_view text, std::string_view pattern, size_t from, bool ignore_case) {
  // Case-insensitive search tries every start position with ASCII folding, so it is quadratic in
  // the worst case.
  if (!ignore_case) return text.find(pattern, from);
  if (pattern.size() > text.size()) return std::string_view::npos;
  for (size_t i = from; i + pattern.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < pattern.size() &&
           FoldAscii(static_cast<unsigned char>(text[i + k])) ==
               FoldAscii(static_cast<unsigned char>(pattern[k]))) {
      ++k;
    }
    if (k == pattern.size()) return i;
  }
  return std::string_view::npos;
}

int Compare(std::string_view a, std::string_view b, bool ignore_case) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char ca = static_cast<unsigned char>(a[i]);
    unsigned char cb = static_cast<unsigned char>(b[i]);
    if (ignore_case) {
      ca = FoldAscii(ca);
      cb = FoldAscii(cb);
    }
    // Bytes compare as unsigned, so 0xE9 sorts after 'z'; when one text is a prefix of the other,
    // the shorter comes first.
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parses the integer grammar of PdfStrToInt for a width of 32 or 64 bits.
bool ParseInteger(std::string_view s, int bits, int64_t& out) {
  // Examples in 32 bits: " -12" gives -12, "$FF" and "0xff" give 255, "12 " fails on the trailing
  // space, and a sign or prefix with no digits after it fails.
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i >= s.size()) return false;
  const uint64_t width_mask = bits == 64 ? ~0ull : 0xFFFFFFFFull;
  uint64_t magnitude = 0;
  if (hex) {
    for (; i < s.size(); ++i) {
      const int v = HexValue(s[i]);
      if (v < 0) return false;
      // Checked before shifting: a value above 0xFFFFFFF cannot take another digit, so nine
      // significant hex digits fail in 32 bits; leading zeros do not count.
      if (magnitude > (width_mask >> 4)) return false;  // more bits than the width holds
      magnitude = (magnitude << 4) | static_cast<uint64_t>(v);
    }
    // Hex text gives the bit pattern of the width; the sign negates that value.
    uint64_t pattern = negative ? (0 - magnitude) & width_mask : magnitude;
    // In 32 bits "$FFFFFFFF" gives -1, and "-$1" gives the pattern 0xFFFFFFFF, also -1.
    if (bits == 32) {
      out = static_cast<int32_t>(static_cast<uint32_t>(pattern));
    } else {
      out = static_cast<int64_t>(pattern);
    }
    return true;
  }
  // The negative limit is one larger, so "-2147483648" parses. The check runs before the multiply
  // can overflow: "2147483647" parses, but "2147483648" fails at its last digit.
  const uint64_t limit = negative ? (bits == 64 ? 0x8000000000000000ull : 0x80000000ull)
                                  : (bits == 64 ? 0x7FFFFFFFFFFFFFFFull : 0x7FFFFFFFull);
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(s[i] - '0');
    if (magnitude > (limit - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
  }
  out = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

}  // namespace

// Answers the 1-based position of the first match, or 0 when either text is empty or there is no
// match: "c" in "abc" gives 3.
int PdfPos(std::string_view sub, std::string_view text) {
  if (sub.empty() || text.empty()) return 0;
  const size_t at = text.find(sub);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

std::string PdfTrim(std::string_view text) {
  // Every byte up to 32, control characters as well as space, is trimmed from both ends.
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= 32) --e;
  return std::string(text.substr(b, e - b));
}

std::string PdfCopy(std::string_view text, int64_t start, int64_t count) {
  // Start counts from 1 and is raised to 1 when lower, and count is cut to what remains:
  // ("abcdef", 0, 3) gives "abc", and ("abc", 2, 10) gives "bc".
  if (start < 1) start = 1;
  if (count <= 0 || start > static_cast<int64_t>(text.size())) return std::string();
  const size_t from = static_cast<size_t>(start - 1);
  const size_t avail = text.size() - from;
  const size_t n = static_cast<uint64_t>(count) < avail ? static_cast<size_t>(count) : avail;
  return std::string(text.substr(from, n));
}

std::string PdfUpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return out;
}

std::string PdfStringReplace(std::string_view text, std::string_view old_pattern,
                             std::string_view new_pattern, ReplaceFlags flags) {
  // An empty pattern returns the text unchanged, which also keeps the loop from matching at the
  // same place forever.
  if (old_pattern.empty()) return std::string(text);
  const bool all = (flags & ReplaceAll) != 0;
  const bool ignore_case = (flags & IgnoreCase) != 0;
  std::string out;
  size_t from = 0;
  for (;;) {
    const size_t at = FindFrom(text, old_pattern, from, ignore_case);
    if (at == std::string_view::npos) break;
    out.append(text.substr(from, at - from));
    out.append(new_pattern);
    // The search resumes after the replaced match, so matches never overlap and inserted text is
    // never searched: replacing "aa" in "aaa" makes one replacement.
    from = at + old_pattern.size();
    if (!all) break;
  }
  out.append(text.substr(from));
  return out;
}

std::string CopyAnsiString(std::string_view text) { return std::string(text); }
std::string DuplicateAnsiString(std::string_view text) { return std::string(text); }

int PdfCompareStr(std::string_view a, std::string_view b) { return Compare(a, b, false); }
int PdfCompareText(std::string_view a, std::string_view b) { return Compare(a, b, true); }

int32_t PdfStrToInt(std::string_view text) {
  int64_t v = 0;
  // Only this conversion throws; the Def forms answer their default on the same failures.
  if (!ParseInteger(text, 32, v)) {
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  }
  return static_cast<int32_t>(v);
}

int32_t PdfStrToIntDef(std::string_view text, int32_t default_value) {
  int64_t v = 0;
  return ParseInteger(text, 32, v) ? static_cast<int32_t>(v) : default_value;
}

int64_t PdfStrToInt64Def(std::string_view text, int64_t default_value) {
  int64_t v = 0;
  return ParseInteger(text, 64, v) ? v : default_value;
}

std::string PdfIntToStr(int64_t value) { return std::to_string(value); }

std::string PdfIntToHexBits(uint64_t bits, int digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  do {
    out.push_back(kDigits[bits & 15]);
    bits >>= 4;
  } while (bits != 0);
  // At least one digit is written, and padding goes up to `digits`, capped at 64: (0x1F, 4) gives
  // "001F".
  if (digits > 64) digits = 64;
  while (static_cast<int>(out.size()) < digits) out.push_back('0');
  std::reverse(out.begin(), out.end());
  return out;
}

std::string PdfBoolToStr(bool value) { return value ? "T" : "F"; }
// Only "T" reads as true; "t" or "True" read as false.
bool PdfStrToBool(std::string_view text) { return text == "T"; }

bool IsSingleNaN(uint32_t bits) {
  // An IEEE 754 single is NaN when every exponent bit is set and the fraction is nonzero, so
  // 0x7F800000, infinity, gives false.
  return (bits & 0x7F800000u) == 0x7F800000u && (bits & 0x007FFFFFu) != 0;
}

}  // namespace kestrane
