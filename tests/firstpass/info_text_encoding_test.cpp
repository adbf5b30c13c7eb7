/*
 * Tests the conversions among Windows-1252 ("ANSI") text, the PDFDocEncoding bytes stored in PDF
 * text strings, UTF-16BE text marked with FE FF, and UTF-8. The tests check that the byte maps
 * invert each other and that text round-trips through the whole chain.
 */
#include "firstpass/info_text_encoding.h"

#include <gtest/gtest.h>

namespace kestrane::firstpass {
namespace {

TEST(InfoTextEncoding, ByteMapsAreInverseAndMoveTheDifferingBytes) {
  std::string all;
  // The input holds all 256 byte values, so both maps are checked on every byte.
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  const std::string pdf = AnsiToPdfTextString(all);
  ASSERT_EQ(pdf.size(), 256u);
  EXPECT_EQ(PdfTextStringToAnsi(pdf), all);
  // Every byte appears once: the map is a permutation.
  std::string sorted = pdf;
  std::sort(sorted.begin(), sorted.end(), [](char a, char b) { return uint8_t(a) < uint8_t(b); });
  EXPECT_EQ(sorted, all);

  struct Case {
    uint8_t ansi, pdf;
  } cases[] = {{'a', 'a'}, {0x80, 0xA0}, {0x8C, 0x96}, {0x9C, 0x9C}, {0x9E, 0x9E}, {0xA0, 0x9A},
               {0xAD, 0x9B}, {0x88, 0x1A}, {0x98, 0x1F}, {0x1A, 0x9F}, {0x81, 0x8A}, {0xE9, 0xE9}};
  // Each pair is checked in both directions. For example, 0x80 (the euro sign in Windows-1252)
  // becomes 0xA0 and maps back to 0x80, while ordinary letters and 0xE9 stay the same.
  for (const Case& c : cases) {
    EXPECT_EQ(uint8_t(AnsiToPdfTextString(std::string(1, char(c.ansi)))[0]), c.pdf) << int(c.ansi);
    EXPECT_EQ(uint8_t(PdfTextStringToAnsi(std::string(1, char(c.pdf)))[0]), c.ansi) << int(c.pdf);
  }
}

TEST(InfoTextEncoding, UnicodeMarkedText) {
  // Text that already carries the FE FF mark passes through to the PDF form unchanged.
  EXPECT_EQ(AnsiToPdfTextString("\xFE\xFF\x04\x16"), "\xFE\xFF\x04\x16");
  EXPECT_EQ(PdfTextStringToAnsi(std::string("\xFE\xFF\0A\0B", 6)), "AB");
  // A trailing odd byte after the mark is dropped, and a bare mark reads back as empty text.
  EXPECT_EQ(PdfTextStringToAnsi(std::string("\xFE\xFF\0A\0", 5)), "A");
  EXPECT_EQ(PdfTextStringToAnsi("\xFE\xFF"), "");
  // A character outside Windows-1252 keeps the UTF-16BE form.
  EXPECT_EQ(PdfTextStringToAnsi("\xFE\xFF\x04\x16"), "\xFE\xFF\x04\x16");
}

TEST(InfoTextEncoding, Utf8InputBecomesWindows1252OrUtf16) {
  EXPECT_EQ(Utf8ToAnsiText("abc"), "abc");
  EXPECT_EQ(Utf8ToAnsiText("Caf\xC3\xA9 \xE2\x82\xAC"), "Caf\xE9 \x80");
  // U+0416 does not fit in Windows-1252, so the whole text becomes FE FF followed by 04 16 00 78.
  EXPECT_EQ(Utf8ToAnsiText("\xD0\x96x"), std::string("\xFE\xFF\x04\x16\0x", 6));
  // A character beyond the 16-bit range is written as the surrogate pair D83D DE00.
  EXPECT_EQ(Utf8ToAnsiText("\xF0\x9F\x98\x80"), std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6));
  // Not UTF-8: taken as Windows-1252 bytes.
  EXPECT_EQ(Utf8ToAnsiText("Caf\xE9"), "Caf\xE9");
  // "þÿ" would read back as a UTF-16 mark, so such text keeps the UTF-16BE form.
  EXPECT_EQ(Utf8ToAnsiText("\xC3\xBE\xC3\xBFx"), std::string("\xFE\xFF\0\xFE\0\xFF\0x", 8));

  // Each sample must survive the full chain: UTF-8 to ANSI, then to the PDF form, back to ANSI and
  // back to UTF-8.
  for (const char* text : {"Caf\xC3\xA9 \xE2\x82\xAC", "\xD0\x96x", "\xC3\xBE\xC3\xBFx", "\xF0\x9F\x98\x80", ""}) {
    const std::string stored = AnsiToPdfTextString(Utf8ToAnsiText(text));
    EXPECT_EQ(AnsiTextToUtf8(PdfTextStringToAnsi(stored)), text);
  }
  // A lone high surrogate decodes to U+FFFD, which is EF BF BD in UTF-8.
  EXPECT_EQ(AnsiTextToUtf8("\xFE\xFF\xD8\x3D"), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace kestrane::firstpass
