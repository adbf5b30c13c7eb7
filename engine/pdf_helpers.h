// The engine's byte-string and conversion helpers. Positions are 1-based. Including this header
// also gives the number/date text helpers and the file functions by UTF-16 name.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/pdf_number_text.h"

namespace kestrane {

// Position of the first occurrence of sub in text; 0 when absent or either is empty.
int PdfPos(std::string_view sub, std::string_view text);
// Removes every byte <= 32 from both ends.
std::string PdfTrim(std::string_view text);
// At most count bytes from start (1-based); a start below 1 counts as 1.
std::string PdfCopy(std::string_view text, int64_t start, int64_t count);
// ASCII a-z become A-Z; every other byte stays.
std::string PdfUpperCase(std::string_view text);

enum ReplaceFlags : unsigned {
  ReplaceFirst = 0,
  ReplaceAll = 1u << 0,
  IgnoreCase = 1u << 1,
};
inline ReplaceFlags operator|(ReplaceFlags a, ReplaceFlags b) {
  return static_cast<ReplaceFlags>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
// Replaces the first occurrence of old_pattern (every one with ReplaceAll), comparing ASCII
// letters without case with IgnoreCase. An empty old_pattern leaves the text unchanged.
std::string PdfStringReplace(std::string_view text, std::string_view old_pattern,
                             std::string_view new_pattern, ReplaceFlags flags);

std::string CopyAnsiString(std::string_view text);
std::string DuplicateAnsiString(std::string_view text);

// Byte-wise order over the full lengths (zero bytes included): -1, 0 or 1.
int PdfCompareStr(std::string_view a, std::string_view b);
// The same with the ASCII letters of both cases taken alike.
int PdfCompareText(std::string_view a, std::string_view b);

// Optional leading spaces, an optional sign, then decimal digits or a hex prefix ("$", "x",
// "X", "0x", "0X") and hex digits; nothing may follow. Raises EConvertError on bad text.
int32_t PdfStrToInt(std::string_view text);
int32_t PdfStrToIntDef(std::string_view text, int32_t default_value);
int64_t PdfStrToInt64Def(std::string_view text, int64_t default_value);

std::string PdfIntToStr(int64_t value);
// Upper-case hex of the value's bits (a negative value shows its two's complement in the
// width of its type), padded with "0" to at least digits digits.
std::string PdfIntToHexBits(uint64_t bits, int digits);
template <std::integral T>
std::string PdfIntToHex(T value, int digits) {
  return PdfIntToHexBits(static_cast<uint64_t>(static_cast<std::make_unsigned_t<T>>(value)), digits);
}

std::string PdfBoolToStr(bool value);   // "T" or "F"
bool PdfStrToBool(std::string_view text);  // true exactly for "T"

// The bits of a single-precision float hold a NaN.
bool IsSingleNaN(uint32_t bits);

}  // namespace kestrane
