/*
 * Tests the 256-entry PDFDocEncoding table and the conversions built on it.
 * UnicodeToPdfDocEncoding inverts the table and gives -1 for characters no code maps to.
 * WideToPdfTextString writes one byte per unit when every unit has a code; otherwise, or when the
 * bytes would begin with FE FF, it writes UTF-16BE after a leading FE FF. PdfDocEncodingTable must
 * hand concurrent callers one shared table equal to a fresh BuildPdfDocEncodingTable.
 */
#include "engine/pdf_doc_encoding.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace kestrane {
namespace {

TEST(PdfDocEncoding, Table) {
  const TPdfDocEncodingTable& table = PdfDocEncodingTable();
  EXPECT_EQ(table[22], 0x0017);
  EXPECT_EQ(table[23], 0x0017);
  EXPECT_EQ(table[24], 0x02D8);
  EXPECT_EQ(table[31], 0x02DC);
  EXPECT_EQ(table[128], 0x2022);
  EXPECT_EQ(table[143], 0x2018);
  EXPECT_EQ(table[144], 0x2019);
  EXPECT_EQ(table[158], 0x017E);
  EXPECT_EQ(table[159], 0x009F);
  EXPECT_EQ(table[160], 0x20AC);
  EXPECT_EQ(table[173], 0x00AD);
  EXPECT_EQ(table[127], 0x007F);
  EXPECT_EQ(table['A'], u'A');
  EXPECT_EQ(table[255], 0x00FF);
  // Every code maps back to itself, except 23, which shares U+0017 with the lower code 22.
  for (int code = 0; code < 256; ++code)
    EXPECT_EQ(UnicodeToPdfDocEncoding(table[code]), code == 23 ? 22 : code) << code;
  // -1 marks a character with no code; 0x0018 is one of them, since code 24 holds a different
  // value.
  EXPECT_EQ(UnicodeToPdfDocEncoding(0x00A0), -1);
  EXPECT_EQ(UnicodeToPdfDocEncoding(0x03A9), -1);
  EXPECT_EQ(UnicodeToPdfDocEncoding(0x0018), -1);
}

TEST(PdfDocEncoding, TextStrings) {
  // Each pair is input text and expected bytes. A single unit without a code, such as the omega or
  // the no-break space, switches the whole string to UTF-16BE. Meanwhile 00FE 00FF only forces it
  // when they are the first two units.
  const std::vector<std::pair<std::u16string, std::string>> cases = {
      {u"", ""},
      {u"Caf\u00E9", "Caf\xE9"},
      {u"\u20AC", "\xA0"},
      {u"\u2022", "\x80"},
      {u"\u0017", "\x16"},
      {u"a\u03A9", std::string("\xFE\xFF\x00\x61\x03\xA9", 6)},
      {u"\u00A0x", std::string("\xFE\xFF\x00\xA0\x00\x78", 6)},
      {u"\xD83D\xDE00", std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6)},  // a surrogate pair stays two units
      // Bytes 254 255 would read as a byte-order mark: such texts are written as UTF-16BE.
      {u"\u00FE\u00FFab", std::string("\xFE\xFF\x00\xFE\x00\xFF\x00\x61\x00\x62", 10)},
      {u"\u00FE\u00FF", std::string("\xFE\xFF\x00\xFE\x00\xFF", 6)},
      {u"\u00FE", "\xFE"},
      {u"\u00FF\u00FE", "\xFF\xFE"},
      {u"a\u00FE\u00FF", "a\xFE\xFF"},
  };
  for (const auto& [text, bytes] : cases) EXPECT_EQ(WideToPdfTextString(text), bytes);
}

TEST(PdfDocEncoding, TableIsBuiltOnceForConcurrentCallers) {
  std::vector<std::thread> threads;
  // Each thread writes only its own slot, so the vector needs no lock while threads run.
  std::vector<const TPdfDocEncodingTable*> seen(8);
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&seen, i] {
      // The table request and the text conversion run at the same time across threads, so any race
      // in the first build shows up here.
      seen[i] = &PdfDocEncodingTable();
      (void)WideToPdfTextString(u"\u2122");
    });
  for (auto& t : threads) t.join();
  // Equal addresses show a single instance; comparing its content with a fresh build below shows
  // the shared one ended up complete.
  for (const auto* table : seen) EXPECT_EQ(table, seen[0]);
  EXPECT_EQ(*seen[0], BuildPdfDocEncodingTable());
}

}  // namespace
}  // namespace kestrane
