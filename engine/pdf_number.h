// Number text of the PDF engine: locale independent, cut (not rounded) after the fraction digits.
#pragma once

#include <string>

namespace kestrane {

// The engine's number formatter: the value's general decimal text (15 significant digits);
// a text that would need an exponent becomes "0.00"; the fraction is cut to `decimals`
// digits (removed when decimals <= 0); zeros are put in front up to `width`.
// A value that is not finite is formatted as 0.
std::string FormatPdfNumber(int width, int decimals, double value);

// Number text as written into PDF objects and content streams: FormatPdfNumber(0, decimals),
// then trailing zeros and a trailing point removed ("612", "0.5", "-2.25", "0").
std::string PdfNumberText(double value, int decimals = 4);

}  // namespace kestrane
