// Decimal number and date-time texts that do not depend on the locale: the separator is always
// an explicit argument.
#pragma once

#include <string>
#include <string_view>

#include "platform/local_time.h"

namespace kestrane {

// Strict decimal text: optional blanks, an optional sign, digits with at most one separator
// (at least one digit), an optional exponent (e or E, optional sign, digits), optional
// trailing blanks. "nan", "inf" and hexadecimal forms are not numbers; neither is a value too
// large for a double. false leaves out unchanged.
bool ParseColourNumber(std::string_view text, char separator, double& out);

// As ParseColourNumber; raises EConvertError on bad text.
double PdfStrToFloat(std::string_view text, char separator = '.');

// General format with 15 significant digits: fixed notation for values from 0.00001 up to 15
// integer digits, otherwise mantissa and "E" exponent ("1.5E20", "1E-7"). A value that is not
// finite gives "0".
std::string PdfFloatToStr(double value, char separator = '.');

// Formats by a picture of "0" (digit), "#" (optional digit), "." (decimal point), ","
// (thousands grouping) and "E+0"/"E-0" (exponent), with up to three sections separated by ";"
// (positive; negative; zero). Quoted texts and other characters before the first and after the
// last placeholder are copied. The point is ".", the grouping character ",".
std::string PdfFormatFloat(std::string_view format, double value);

// Formats a date-time (days since 1899-12-30, the fraction the time of day) by a picture of
// yyyy, yy, m, mm, d, dd, h, hh, n, nn, s, ss, z, zzz; "m"/"mm" right after an hour means
// minutes. Quoted texts are copied without quotes, other characters as they stand. A value
// outside the years 1 to 9999 gives an empty text.
std::string PdfFormatDateTime(std::string_view format, double date_time);
std::string PdfFormatDateTime(std::string_view format, const platform::LocalDateTime& when);

}  // namespace kestrane
