/*
 * Builds the PDFDocEncoding table once and uses it to turn UTF-16 text into a PDF text string:
 * single bytes when every unit has a code, otherwise UTF-16BE after 254 255.
 */
#include "engine/pdf_doc_encoding.h"

#include <cstdint>

namespace kestrane {

namespace {

constexpr char16_t kCodes24To31[] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
constexpr char16_t kCodes128To158[] = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
    0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
    0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E};

}  // namespace

TPdfDocEncodingTable BuildPdfDocEncodingTable() {
  TPdfDocEncodingTable table{};
  // Every code first maps to itself; the lines below overwrite the codes that differ.
  for (int code = 0; code < 256; ++code) table[code] = static_cast<char16_t>(code);
  table[22] = 0x0017;
  for (int i = 0; i < 8; ++i) table[24 + i] = kCodes24To31[i];
  for (int i = 0; i < 31; ++i) table[128 + i] = kCodes128To158[i];
  table[160] = 0x20AC;
  return table;
}

const TPdfDocEncodingTable& PdfDocEncodingTable() {
  static const TPdfDocEncodingTable table = BuildPdfDocEncodingTable();
  return table;
}

int UnicodeToPdfDocEncoding(char16_t unit) {
  const TPdfDocEncodingTable& table = PdfDocEncodingTable();
  // The scan goes up from code 0, so it returns the lowest code: unit 0x17 is found at code 22
  // before its own code 23.
  for (int code = 0; code < 256; ++code)
    if (table[code] == unit) return code;
  return -1;
}

std::string WideToPdfTextString(const std::u16string& text) {
  if (text.empty()) return {};
  std::string bytes;
  bytes.reserve(text.size());
  for (const char16_t unit : text) {
    const int code = UnicodeToPdfDocEncoding(unit);
    // Stopping early leaves bytes shorter than text, which sends the string to the UTF-16 form
    // below.
    if (code < 0) break;
    bytes.push_back(static_cast<char>(code));
  }
  const bool startsLikeMark = bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 254 &&
                              static_cast<uint8_t>(bytes[1]) == 255;
  if (bytes.size() == text.size() && !startsLikeMark) return bytes;
  std::string utf16("\xFE\xFF", 2);
  utf16.reserve(2 + 2 * text.size());
  // Each unit is written high byte first; unit 0x4E00 gives the bytes 254 255 0x4E 0x00.
  for (const char16_t unit : text) {
    utf16.push_back(static_cast<char>(unit >> 8));
    utf16.push_back(static_cast<char>(unit & 0xFF));
  }
  return utf16;
}

}  // namespace kestrane
