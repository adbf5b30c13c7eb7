// PDFDocEncoding and PDF text strings.
#pragma once

#include <array>
#include <string>

namespace kestrane {

using TPdfDocEncodingTable = std::array<char16_t, 256>;

// A freshly filled PDFDocEncoding-to-Unicode table: the PDFDocEncoding of the PDF standard,
// codes it leaves undefined mapping to the Unicode value equal to the code.
TPdfDocEncodingTable BuildPdfDocEncodingTable();

// The process-wide table, built once on first use (thread-safe) and read-only afterwards.
const TPdfDocEncodingTable& PdfDocEncodingTable();

// The lowest PDFDocEncoding code that stands for the UTF-16 code unit, -1 when none does.
int UnicodeToPdfDocEncoding(char16_t unit);

// The PDF text string for a UTF-16 text: PDFDocEncoding bytes when every unit has a code and the
// bytes do not begin with 254 255 (which a reader takes as a byte-order mark); otherwise 254 255
// followed by every unit as UTF-16BE. An empty text gives "".
std::string WideToPdfTextString(const std::u16string& text);

}  // namespace kestrane
