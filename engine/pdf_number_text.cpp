/*
 * Converts between doubles and text and formats numbers and dates from picture strings.
 * ParseColourNumber does the checked parsing behind PdfStrToFloat with a caller-chosen decimal
 * separator; PdfFloatToStr writes 15 significant digits, plain or with an exponent. PdfFormatFloat
 * splits a picture into positive, negative and zero sections, analyses the chosen one into a
 * Picture and lays the magnitude out with LayOut. PdfFormatDateTime turns a day count from
 * 1899-12-30 into a calendar date and time, then expands the picture's letter runs.
 */
#include "engine/pdf_number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/errors.h"

namespace kestrane {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool ParseColourNumber(std::string_view text, char separator, double& out) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  std::string normal;  // the number with "." as separator, for from_chars
  // A "+" is dropped; a "-" is kept in normal and applied after conversion, since it is stepped
  // over before from_chars.
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') normal.push_back('-');
    ++i;
  }
  int mantissa_digits = 0;
  int integer_digits = 0;  // significant digits before the separator
  bool seen_separator = false;
  for (; i < n; ++i) {
    const char c = text[i];
    if (IsDigit(c)) {
      ++mantissa_digits;
      // Leading zeros do not count, so "0012.5" has 2 integer digits; this feeds the range test
      // below.
      if (!seen_separator && (integer_digits > 0 || c != '0')) ++integer_digits;
      normal.push_back(c);
    } else if (c == separator && !seen_separator) {
      seen_separator = true;
      normal.push_back('.');
    } else {
      break;
    }
  }
  if (mantissa_digits == 0) return false;
  int64_t exponent = 0;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    normal.push_back('e');
    bool exp_negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
      exp_negative = text[i] == '-';
      normal.push_back(text[i]);
      ++i;
    }
    int exp_digits = 0;
    for (; i < n && IsDigit(text[i]); ++i) {
      ++exp_digits;
      normal.push_back(text[i]);
      // The exponent stops growing once it reaches 100000, far from the int64_t limit yet enough
      // to decide the range test below.
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (exp_digits == 0) return false;
    if (exp_negative) exponent = -exponent;
  }
  while (i < n && text[i] == ' ') ++i;
  if (i != n) return false;
  double value = 0;
  const char* first = normal.data();
  const char* last = normal.data() + normal.size();
  if (*first == '-') ++first;  // from_chars takes no "+", and the sign is applied below
  const auto result = std::from_chars(first, last, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // Either too large (not a number we can hold) or too small (rounds to zero).
    if (integer_digits + exponent > 0) return false;
    value = 0;
  } else if (result.ec != std::errc() || result.ptr != last) {
    return false;
  }
  if (!std::isfinite(value)) return false;
  out = normal[0] == '-' ? -value : value;
  return true;
}

double PdfStrToFloat(std::string_view text, char separator) {
  double value = 0;
  if (!ParseColourNumber(text, separator, value)) {
    throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
  }
  return value;
}

std::string PdfFloatToStr(double value, char separator) {
  if (!std::isfinite(value) || value == 0) return "0";
  char buf[64];
  // Fourteen digits after the point give 15 significant digits, e.g. 1234.5 as
  // "1.23450000000000e+03".
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
  std::string_view sci(buf, static_cast<size_t>(r.ptr - buf));
  std::string out;
  if (sci[0] == '-') {
    out.push_back('-');
    sci.remove_prefix(1);
  }
  const size_t e_at = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_at)) {
    if (c != '.') digits.push_back(c);
  }
  int exponent = std::atoi(std::string(sci.substr(e_at + 1)).c_str());
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // Outside 1e-5 up to below 1e15, the text keeps a mantissa and an unpadded E exponent: with
  // separator "." 1.5e20 becomes "1.5E20" and 1e-6 becomes "1E-6".
  if (exponent >= 15 || exponent < -5) {
    out.push_back(digits[0]);
    if (digits.size() > 1) {
      out.push_back(separator);
      out.append(digits, 1, std::string::npos);
    }
    out.push_back('E');
    out.append(std::to_string(exponent));
    return out;
  }
  if (exponent >= 0) {
    const size_t int_len = static_cast<size_t>(exponent) + 1;
    // A whole number is filled with zeros: 100 has digits "1" and exponent 2, giving "100".
    if (digits.size() <= int_len) {
      out.append(digits);
      out.append(int_len - digits.size(), '0');
    } else {
      out.append(digits, 0, int_len);
      out.push_back(separator);
      out.append(digits, int_len, std::string::npos);
    }
  } else {
    // Small values get zeros after the separator: 0.00012 has exponent -4, giving "0", separator,
    // "000", "12".
    out.push_back('0');
    out.push_back(separator);
    out.append(static_cast<size_t>(-exponent - 1), '0');
    out.append(digits);
  }
  return out;
}

namespace {

// One section of a number picture, analysed.
struct Picture {
  std::string prefix, suffix;
  int int_placeholders = 0;
  int min_int = 0;      // "0"s from the first "0" before the point
  int max_dec = 0;
  int min_dec = 0;      // up to the last "0" after the point
  bool grouping = false;
  bool exponent = false;
  bool exp_plus = false;  // "E+": sign always shown
  int exp_digits = 0;
  bool any_placeholder = false;
};

std::vector<std::string> SplitSections(std::string_view format) {
  // Quoted text keeps its quotes, and a ";" inside quotes does not split; there is always at least
  // one section, and "0;;" gives three, the last two empty.
  std::vector<std::string> sections(1);
  char quote = 0;
  for (char c : format) {
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      sections.emplace_back();
      continue;
    }
    sections.back().push_back(c);
  }
  return sections;
}

Picture Analyse(std::string_view section) {
  Picture p;
  bool in_fraction = false;
  bool first_zero_seen = false;
  int zeros_from_first = 0;
  std::string pending;  // literal text since the last placeholder
  size_t i = 0;
  while (i < section.size()) {
    const char c = section[i];
    if (c == '"' || c == '\'') {
      const size_t close = section.find(c, i + 1);
      const size_t end = close == std::string_view::npos ? section.size() : close;
      (p.any_placeholder ? pending : p.prefix).append(section.substr(i + 1, end - i - 1));
      i = end == section.size() ? end : end + 1;
      continue;
    }
    if ((c == 'E' || c == 'e') && i + 1 < section.size() &&
        (section[i + 1] == '+' || section[i + 1] == '-') && p.any_placeholder && !p.exponent) {
      p.exponent = true;
      p.exp_plus = section[i + 1] == '+';
      i += 2;
      while (i < section.size() && section[i] == '0') {
        ++p.exp_digits;
        ++i;
      }
      pending.clear();
      continue;
    }
    if (!p.exponent && (c == '0' || c == '#')) {
      p.any_placeholder = true;
      // Text between placeholders is dropped; only literal text after the last placeholder becomes
      // the suffix.
      pending.clear();
      if (in_fraction) {
        ++p.max_dec;
        if (c == '0') p.min_dec = p.max_dec;
      } else {
        ++p.int_placeholders;
        if (c == '0') first_zero_seen = true;
        // Every placeholder from the first "0" on counts toward min_int: "#,##0.00" gives
        // int_placeholders 4, min_int 1, max_dec 2, min_dec 2.
        if (first_zero_seen) ++zeros_from_first;
      }
    } else if (!p.exponent && c == '.' && !in_fraction) {
      in_fraction = true;
      p.any_placeholder = true;
      pending.clear();
    } else if (!p.exponent && c == ',' && !in_fraction) {
      p.grouping = true;
    } else {
      (p.any_placeholder ? pending : p.prefix).push_back(c);
    }
    ++i;
  }
  p.suffix = pending;
  p.min_int = zeros_from_first;
  if (p.max_dec > 300) p.max_dec = 300;
  if (p.min_dec > p.max_dec) p.min_dec = p.max_dec;
  return p;
}

std::string Group(const std::string& digits) {
  std::string out;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    out.push_back(digits[i]);
    // A comma follows a digit when the digits still to its right are a non-zero multiple of three:
    // "1234567" becomes "1,234,567".
    const size_t left = n - 1 - i;
    if (left > 0 && left % 3 == 0) out.push_back(',');
  }
  return out;
}

// Lays out |value| in the picture (no sign); zero tells whether every digit shown is 0.
std::string LayOut(const Picture& p, double value, bool& zero) {
  std::string mantissa;
  int exponent = 0;
  if (p.exponent) {
    if (value != 0) {
      exponent = static_cast<int>(std::floor(std::log10(value)));
      const int int_digits = p.int_placeholders > 0 ? p.int_placeholders : 1;
      // The value is scaled so the integer digits fill the integer placeholders: 12345 with one
      // placeholder gives exponent 4 and 1.2345.
      exponent -= int_digits - 1;
      value /= std::pow(10.0, exponent);
      // Rounding can carry into one more integer digit.
      if (std::round(value * std::pow(10.0, p.max_dec)) >= std::pow(10.0, int_digits + p.max_dec)) {
        value /= 10;
        ++exponent;
      }
    }
  }
  // Fixed text of a double has at most 309 integer digits, so 400 bytes plus the fraction digits
  // are enough.
  std::string buf(400 + static_cast<size_t>(p.max_dec), '\0');
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value,
                               std::chars_format::fixed, p.max_dec);
  std::string text(buf.data(), r.ptr);
  const size_t dot = text.find('.');
  std::string int_part = text.substr(0, dot);
  std::string frac = dot == std::string::npos ? std::string() : text.substr(dot + 1);
  // Trailing fraction zeros go only down to min_dec: 1.5 in "0.0#" gives "1.5".
  while (static_cast<int>(frac.size()) > p.min_dec && !frac.empty() && frac.back() == '0') {
    frac.pop_back();
  }
  zero = int_part.find_first_not_of('0') == std::string::npos &&
         frac.find_first_not_of('0') == std::string::npos;
  // With no "0" before the point, a zero integer part disappears: 0.5 in "#.##" gives ".5".
  if (int_part == "0" && p.min_int == 0) int_part.clear();
  while (static_cast<int>(int_part.size()) < p.min_int) int_part.insert(int_part.begin(), '0');
  if (p.grouping) int_part = Group(int_part);
  mantissa = int_part;
  if (!frac.empty()) {
    mantissa.push_back('.');
    mantissa.append(frac);
  }
  if (p.exponent) {
    mantissa.push_back('E');
    if (exponent < 0) {
      mantissa.push_back('-');
    } else if (p.exp_plus) {
      mantissa.push_back('+');
    }
    std::string e = std::to_string(exponent < 0 ? -exponent : exponent);
    while (static_cast<int>(e.size()) < p.exp_digits) e.insert(e.begin(), '0');
    mantissa.append(e);
  }
  return mantissa;
}

}  // namespace

std::string PdfFormatFloat(std::string_view format, double value) {
  if (!std::isfinite(value)) value = 0;
  const std::vector<std::string> sections = SplitSections(format);
  if (format.empty()) return PdfFloatToStr(value);
  const bool negative = value < 0;
  const double magnitude = std::fabs(value);
  bool zero = false;
  if (value == 0 && sections.size() >= 3 && !sections[2].empty()) {
    const Picture p = Analyse(sections[2]);
    return p.prefix + (p.any_placeholder ? LayOut(p, 0, zero) : std::string()) + p.suffix;
  }
  if (negative && sections.size() >= 2 && !sections[1].empty()) {
    const Picture p = Analyse(sections[1]);
    return p.prefix + (p.any_placeholder ? LayOut(p, magnitude, zero) : std::string()) + p.suffix;
  }
  const Picture p = Analyse(sections[0]);
  if (!p.any_placeholder) return p.prefix + p.suffix;
  std::string body = LayOut(p, magnitude, zero);
  // A value whose shown digits are all zero loses its sign: -0.001 in "0.00" gives "0.00".
  if (negative && !zero) body.insert(body.begin(), '-');
  return p.prefix + body + p.suffix;
}

namespace {

// Civil date of a day count since 1970-01-01 (proleptic Gregorian calendar).
void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  // The day count is shifted to a March-based calendar so a leap day ends each year, then split
  // into 400-year eras of 146097 days, with floor division for negative counts. Day 0 gives
  // 1970-01-01.
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

std::string Pad(int value, int width) {
  std::string s = std::to_string(value);
  while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
  return s;
}

size_t RunOf(std::string_view s, size_t i, char lower) {
  size_t k = i;
  while (k < s.size() && (s[k] == lower || s[k] == lower - 32)) ++k;
  return k - i;
}

}  // namespace

std::string PdfFormatDateTime(std::string_view format, const platform::LocalDateTime& t) {
  std::string out;
  bool after_hour = false;
  size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    if (c == '"' || c == '\'') {
      const size_t close = format.find(c, i + 1);
      const size_t end = close == std::string_view::npos ? format.size() : close;
      out.append(format.substr(i + 1, end - i - 1));
      i = end == format.size() ? end : end + 1;
      continue;
    }
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    const size_t run = (lower >= 'a' && lower <= 'z') ? RunOf(format, i, lower) : 0;
    switch (lower) {
      case 'y':
        // Up to two y give a two-digit year, three or more a four-digit one.
        out += run <= 2 ? Pad(t.year % 100, 2) : Pad(t.year, 4);
        after_hour = false;
        break;
      case 'm':
        // An m run after an h run means minutes; a non-letter such as ":" between them leaves
        // after_hour set, so "hh:mm" shows minutes while "yyyy-mm-dd" shows the month.
        if (after_hour) {
          out += run >= 2 ? Pad(t.minute, 2) : std::to_string(t.minute);
        } else {
          out += run >= 2 ? Pad(t.month, 2) : std::to_string(t.month);
        }
        after_hour = false;
        break;
      case 'd':
        out += run >= 2 ? Pad(t.day, 2) : std::to_string(t.day);
        after_hour = false;
        break;
      case 'h':
        out += run >= 2 ? Pad(t.hour, 2) : std::to_string(t.hour);
        after_hour = true;
        break;
      case 'n':
        out += run >= 2 ? Pad(t.minute, 2) : std::to_string(t.minute);
        after_hour = false;
        break;
      case 's':
        out += run >= 2 ? Pad(t.second, 2) : std::to_string(t.second);
        after_hour = false;
        break;
      case 'z':
        out += run >= 3 ? Pad(t.millisecond, 3) : std::to_string(t.millisecond);
        after_hour = false;
        break;
      default:
        // Other bytes are copied, a letter run as a whole, and after_hour stays as it was.
        out.append(format.substr(i, run > 0 ? run : 1));
        i += run > 0 ? run : 1;
        continue;
    }
    i += run;
  }
  return out;
}

std::string PdfFormatDateTime(std::string_view format, double date_time) {
  // Day 1 of year 1 and the last day of 9999, counted from 1899-12-30.
  if (!std::isfinite(date_time) || date_time < -693593.0 || date_time >= 2958466.0) {
    return std::string();
  }
  // The integral part is the day; the fraction's magnitude is the time of day (so -1.25 is
  // 1899-12-29 06:00).
  const double whole = std::trunc(date_time);
  int64_t millis = static_cast<int64_t>(std::llround(std::fabs(date_time - whole) * 86400000.0));
  // Rounding up to a full day is held back, so 0.9999999999 shows 23:59:59.999 on the same day.
  if (millis >= 86400000) millis = 86399999;
  platform::LocalDateTime t;
  // 25569 days lie between 1899-12-30 and 1970-01-01, so 25569.5 gives 1970-01-01 12:00.
  CivilFromDays(static_cast<int64_t>(whole) - 25569, t.year, t.month, t.day);
  t.hour = static_cast<int>(millis / 3600000);
  t.minute = static_cast<int>(millis / 60000 % 60);
  t.second = static_cast<int>(millis / 1000 % 60);
  t.millisecond = static_cast<int>(millis % 1000);
  return PdfFormatDateTime(format, t);
}

}  // namespace kestrane
