/*
 * Checks the standard font tables and the /Differences texts built per code page. GlyphIndex looks
 * glyphs up by name in StandardGlyphEncodings to spot-check their codes in the standard, Mac
 * Roman, WinAnsi and PDFDoc encodings. The whole table must be sorted by name and use each code at
 * most once per encoding. Width and metric tables are indexed by font number and glyph index,
 * while the Symbol and ZapfDingbats width tables are indexed by code minus 32. DifferencesName
 * walks a /Differences text to find the name a code receives, so code-page entries can be checked
 * one by one.
 */
#include "engine/standard_font_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <string_view>

#include "engine/code_page_differences.h"

namespace kestrane {
namespace {

// Linear search by exact name; -1 when absent, which callers assert against.
int GlyphIndex(const char* name) {
  for (int i = 0; i < kStandardGlyphCount; ++i) {
    if (std::strcmp(StandardGlyphEncodings[i].name, name) == 0) return i;
  }
  return -1;
}

TEST(StandardFontTables, GlyphSetIsSortedAndCodesAreUniquePerEncoding) {
  std::set<int> standard, mac, win, pdf;
  for (int i = 0; i < kStandardGlyphCount; ++i) {
    const TStandardGlyphEncoding& g = StandardGlyphEncodings[i];
    if (i > 0) {
      // Order is strcmp byte order, so uppercase names sort before lowercase ones, which puts "A"
      // first and "zero" last.
      EXPECT_LT(std::strcmp(StandardGlyphEncodings[i - 1].name, g.name), 0);
    }
    for (auto [set, code] :
         {std::pair{&standard, g.standard}, {&mac, g.mac_roman}, {&win, g.win_ansi}, {&pdf, g.pdf_doc}}) {
      // -1 marks a glyph an encoding lacks; every other code must lie in 24..255 and appear only
      // once per encoding.
      if (code == -1) continue;
      EXPECT_TRUE(code >= 24 && code <= 255) << g.name;
      EXPECT_TRUE(set->insert(code).second) << g.name << " " << code;
    }
  }
  EXPECT_STREQ(StandardGlyphEncodings.front().name, "A");
  EXPECT_STREQ(StandardGlyphEncodings.back().name, "zero");
}

TEST(StandardFontTables, SpotValues) {
  struct Case {
    const char* name;
    int standard, mac, win, pdf;
  } cases[] = {
      {"A", 65, 65, 65, 65},           {"space", 32, 32, 32, 32},
      {"Euro", -1, -1, 128, 160},      {"quotesingle", 169, 39, 39, 39},
      {"quoteright", 39, 213, 146, 144}, {"grave", 193, 96, 96, 96},
      {"bullet", 183, 165, 149, 128},  {"currency", 168, 219, 164, 164},
      {"Lslash", 232, -1, -1, 149},    {"minus", -1, -1, -1, 138},
      {"hyphen", 45, 45, 45, 45},      {"mu", -1, 181, 181, 181},
      {"breve", 198, 249, -1, 24},     {"ring", 202, 251, -1, 30},
  };
  for (const Case& c : cases) {
    // Rows with -1 expect the glyph to be absent from that encoding, as Euro is from the standard
    // and Mac Roman ones.
    const int i = GlyphIndex(c.name);
    ASSERT_GE(i, 0) << c.name;
    const TStandardGlyphEncoding& g = StandardGlyphEncodings[i];
    EXPECT_EQ(g.standard, c.standard) << c.name;
    EXPECT_EQ(g.mac_roman, c.mac) << c.name;
    EXPECT_EQ(g.win_ansi, c.win) << c.name;
    EXPECT_EQ(g.pdf_doc, c.pdf) << c.name;
  }
}

TEST(StandardFontTables, Widths) {
  const int a = GlyphIndex("A"), space = GlyphIndex("space"), i = GlyphIndex("i");
  EXPECT_EQ(StandardFontWidths[4][a], 667);      // Helvetica
  EXPECT_EQ(StandardFontWidths[4][space], 278);
  EXPECT_EQ(StandardFontWidths[5][a], 722);      // Helvetica-Bold
  EXPECT_EQ(StandardFontWidths[8][a], 722);      // Times-Roman
  EXPECT_EQ(StandardFontWidths[8][space], 250);
  EXPECT_EQ(StandardFontWidths[10][a], 611);     // Times-Italic
  EXPECT_EQ(StandardFontWidths[8][i], 278);
  // Every glyph in fonts 0 to 3 must be 600 wide, and every glyph in every font must be wider than
  // 0.
  for (int font = 0; font < 4; ++font) {
    for (int16_t w : StandardFontWidths[font]) EXPECT_EQ(w, 600);
  }
  for (const auto& font : StandardFontWidths) {
    for (int16_t w : font) EXPECT_GT(w, 0);
  }
  EXPECT_EQ(SymbolFontWidths[0], 250);           // code 32
  EXPECT_EQ(SymbolFontWidths[65 - 32], 722);     // Alpha
  EXPECT_EQ(ZapfDingbatsFontWidths[0], 278);
  EXPECT_EQ(ZapfDingbatsFontWidths[33 - 32], 974);
  // Zero marks a code with no glyph. The gaps listed here must be exactly the zero widths, with
  // code 32 at index 0.
  for (int code = 32; code <= 254; ++code) {
    const bool symbol_gap = (code >= 127 && code <= 159) || code == 240;
    const bool dingbat_gap = code == 127 || (code >= 142 && code <= 160) || code == 240;
    EXPECT_EQ(SymbolFontWidths[code - 32] == 0, symbol_gap) << code;
    EXPECT_EQ(ZapfDingbatsFontWidths[code - 32] == 0, dingbat_gap) << code;
  }
  EXPECT_EQ(StandardFontMetrics[4].left, -166);
  EXPECT_EQ(StandardFontMetrics[13].descent, -205);
  EXPECT_STREQ(StandardFontNames[8], "Times-Roman");
  EXPECT_STREQ(StandardFontNames[13], "ZapfDingbats");
}

TEST(CodePageDifferences, TextsHaveTheirShape) {
  EXPECT_EQ(CodePageDifferences(1252),
            "[ 128 /Euro 142 /Zcaron 149 /bullet 153 /trademark 158 /zcaron 160 /space ]");
  // Each listed page text must start at code 128, end with " ]" and hold no doubled spaces; pages
  // 864 and 0 give no text.
  for (int page : {437, 850, 852, 874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258}) {
    const std::string text(CodePageDifferences(page));
    EXPECT_EQ(text.rfind("[ 128 /", 0), 0u) << page;
    EXPECT_EQ(text.substr(text.size() - 2), " ]") << page;
    EXPECT_EQ(text.find("  "), std::string::npos) << page;
  }
  EXPECT_NE(CodePageDifferences(1251).find("/afii10051 /afii10052 131 "), std::string::npos);
  EXPECT_NE(CodePageDifferences(437).find("/SF010000 /block"), std::string::npos);
  EXPECT_TRUE(CodePageDifferences(864).empty());
  EXPECT_TRUE(CodePageDifferences(0).empty());
}

// The name a /Differences text gives a code; empty when it leaves the code to the base encoding.
std::string DifferencesName(std::string_view text, int code) {
  // next holds the code for the next name. A number token resets it and each name takes it and
  // then advances by one, so "[ 128 /Euro 142 /Zcaron" gives Euro at 128 and Zcaron at 142.
  int next = -1;
  size_t at = 0;
  while ((at = text.find(' ', at)) != std::string_view::npos) {
    // A token runs from after a space up to the next space or the end of the text.
    const size_t start = at + 1, end = std::min(text.find(' ', start), text.size());
    const std::string_view token = text.substr(start, end - start);
    at = start;
    if (token.empty() || token == "]") continue;
    if (token.front() != '/') {
      next = std::stoi(std::string(token));
    } else if (next++ == code) {
      return std::string(token.substr(1));
    }
  }
  return {};
}

TEST(CodePageDifferences, ArabicAndThaiPagesNameTheirLetters) {
  // Windows-1256 and Windows-874 (Microsoft's tables, as ICU gives them): Adobe names where the
  // glyph list has one, uniXXXX where it has none; codes whose character WinAnsiEncoding already
  // shows, and those the page leaves undefined (874: DB..DE and FC..FF, which ICU maps to
  // private-use stand-ins), are not listed.
  const struct {
    int page, code;
    const char* name;
  } cases[] = {
      {1256, 128, "Euro"},        {1256, 129, "afii57506"},      {1256, 152, "uni06A9"},
      {1256, 157, "afii61664"},   {1256, 170, "uni06BE"},        {1256, 192, "haaltonearabic"},
      {1256, 199, "afii57415"},   {1256, 200, "afii57416"},      {1256, 227, "afii57445"},
      {1256, 229, "afii57470"},   {1256, 254, "afii300"},        {1256, 255, "afii57519"},
      {1256, 130, ""},            {1256, 215, ""},               {1256, 224, ""},
      {874, 128, "Euro"},         {874, 149, "bullet"},          {874, 160, "space"},
      {874, 161, "kokaithai"},    {874, 209, "maihanakatthai"},  {874, 218, "phinthuthai"},
      {874, 223, "bahtthai"},     {874, 232, "maiekthai"},       {874, 251, "khomutthai"},
      {874, 133, ""},             {874, 153, ""},                {874, 219, ""},
      {874, 222, ""},             {874, 252, ""},                {874, 255, ""},
  };
  // An empty expected name means the page's text does not list that code.
  for (const auto& c : cases) {
    EXPECT_EQ(DifferencesName(CodePageDifferences(c.page), c.code), c.name) << c.page << " " << c.code;
  }
}

}  // namespace
}  // namespace kestrane
