/*
 * Formats doubles as locale-independent decimal text: FormatPdfNumber builds the padded text cut
 * to a number of decimals, and PdfNumberText strips it for PDF output.
 */
#include "engine/pdf_number.h"

#include <charconv>
#include <cmath>

namespace kestrane {

std::string FormatPdfNumber(int width, int decimals, double value) {
  if (!std::isfinite(value) || value == 0) value = 0;  // also folds -0 into 0
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  std::string text(buffer, result.ptr);
  // Such as 1e-05 or 1e+20, whose general text carries an exponent.
  if (text.find_first_of("eE") != std::string::npos) text = "0.00";
  const auto point = text.find('.');
  // Cutting, not rounding: 3.14159 with 2 decimals gives "3.14", and 7.9 with 0 decimals gives
  // "7".
  if (point != std::string::npos && decimals <= 0) text.erase(point);
  if (text.find('.') == std::string::npos && decimals > 0) text += '.';
  if (decimals > 0) {
    const auto dot = text.find('.');
    text += "0000000000";
    text.resize(dot + 1 + static_cast<size_t>(decimals), '0');
  }
  if (width > 0 && text.size() < static_cast<size_t>(width)) text.insert(0, static_cast<size_t>(width) - text.size(), '0');
  return text;
}

std::string PdfNumberText(double value, int decimals) {
  std::string text = FormatPdfNumber(0, decimals, value);
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  // -0.5 with 0 decimals comes back from FormatPdfNumber as "-0" and is shown as "0".
  if (text == "-0" || text.empty()) text = "0";
  return text;
}

}  // namespace kestrane
