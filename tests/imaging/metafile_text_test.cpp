// The metafile player's fonts and text records on hand-built EMF files: which fonts are made and
// selected, which bytes and operators the text runs write. Where the glyphs land on the page is
// checked by rendering in tests/e2e/metafile_text_conversion_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>

#include <unicode/ushape.h>

#include "engine/glyph_names.h"
#include "engine/pdf_font.h"
#include "imaging/metafile/code_page_spans.h"
#include "imaging/metafile/metafile_fonts.h"
#include "imaging/metafile/metafile_player.h"
#include "imaging/metafile_test_helpers.h"
#include "platform/font_system.h"
#include "support/test_support.h"

namespace {

using kestrane::test::BuildWmf;
using kestrane::test::EmfFontRec;
using kestrane::test::EmfRec;
using kestrane::test::EmfTextRec;
using kestrane::test::NameOfCode;
using kestrane::test::Ops;
using kestrane::test::PlayerFixture;
using kestrane::test::Put16;
using kestrane::test::Put32;
using kestrane::test::WmfRec;
using kestrane::test::WmfRecWithData;

std::vector<std::string> FaceNames(const PlayerFixture& f) {
  std::vector<std::string> names;
  for (const kestrane::TPDFFont* font : f.fonts) names.push_back(font->FaceName() + (font->HasOwnEncoding() ? " own" : ""));
  return names;
}

// Plays a placeable WMF of 100 x 100 units, one unit a pixel, made of the records, as the metafile
// reader hands it to the player; answers the content written.
const std::string& PlayWmf(PlayerFixture& f, const std::vector<std::string>& records) {
  std::string emf;
  int w = 0, h = 0;
  bool enhanced = true;
  EXPECT_TRUE(kestrane::ReadMetafileData(BuildWmf(0, 0, 100, 100, 96, records), emf, w, h, enhanced));
  f.player.enhanced_source = enhanced;
  f.player.PlayRecords(emf);
  return f.player.Painter().Buffer();
}

// The /Differences of a font's encoding, as PDF text.
std::string Differences(const kestrane::TPDFFont& font) {
  auto* encoding = dynamic_cast<kestrane::TPDFDictionary*>(font.Dictionary()->GetValue("Encoding"));
  kestrane::TPDFObject* differences = encoding != nullptr ? encoding->GetValue("Differences") : nullptr;
  return differences != nullptr ? differences->ToText() : "<none>";
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A text string drawn, the face of its font, and where its baseline starts.
struct DrawnString {
  std::string face;  // " own" after it for a font of the document's own encoding
  const kestrane::TPDFFont* font = nullptr;
  double size = 0;  // the font size
  double x = 0, y = 0;
  std::string run;    // the string and its operator, as written
  std::string bytes;  // the bytes of a "(...)Tj" string, escapes undone
};

// The bytes of the first string literal in a line, escapes undone.
std::string LiteralBytes(const std::string& line) {
  std::string bytes;
  for (size_t i = line.find('(') + 1; i > 0 && i < line.size() && line[i] != ')'; ++i) {
    char c = line[i];
    if (c == '\\' && i + 1 < line.size()) {
      c = line[++i];
      const std::string escapes = "btnfr", values = "\b\t\n\f\r";
      const size_t e = escapes.find(c);
      if (e != std::string::npos) c = values[e];
    }
    bytes.push_back(c);
  }
  return bytes;
}

// The strings a content stream draws, in order. The start is the text matrix's translation,
// moved by the last "1 0 0 1 x y cm" of a rotated run (which writes its text at 0 0).
std::vector<DrawnString> DrawnStrings(const std::string& content, const std::vector<kestrane::TPDFFont*>& fonts) {
  std::vector<DrawnString> strings;
  std::istringstream lines(content);
  std::string line, face;
  const kestrane::TPDFFont* font = nullptr;
  double size = 0;
  double shift_x = 0, shift_y = 0, x = 0, y = 0;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    if (words.empty()) continue;
    const std::string& op = words.back();
    if (op == "Tf" && words[0].size() > 1) {
      face.clear();
      font = nullptr;
      size = words.size() == 3 ? std::stod(words[1]) : 0;
      for (const kestrane::TPDFFont* candidate : fonts) {
        if (candidate->ResourceName() != words[0].substr(1)) continue;
        font = candidate;
        face = candidate->FaceName() + (candidate->HasOwnEncoding() ? " own" : "");
      }
    } else if (op == "cm" && words.size() == 7 && words[0] == "1" && words[3] == "1") {
      shift_x = std::stod(words[4]);
      shift_y = std::stod(words[5]);
    } else if (op == "Q") {
      shift_x = shift_y = 0;
    } else if (op == "Tm" && words.size() == 7) {
      x = shift_x + std::stod(words[4]);
      y = shift_y + std::stod(words[5]);
    } else if (line.size() > 2 &&
               (line.compare(line.size() - 2, 2, "Tj") == 0 || line.compare(line.size() - 2, 2, "TJ") == 0)) {
      strings.push_back({face, font, size, x, y, line, LiteralBytes(line)});
    }
  }
  return strings;
}

// The width of the bytes of a string literal in its font and size.
double LiteralWidth(const DrawnString& drawn) {
  if (drawn.font == nullptr) return -1;
  double width = 0;
  for (char c : drawn.bytes) width += drawn.font->CharWidth(static_cast<uint8_t>(c)) * drawn.size / 1000;
  return width;
}

TEST(MetafileFonts, FontRecordsMakeOneFontPerFaceAndStyle) {
  PlayerFixture f;
  f.Play({EmfFontRec(1, -20, 0, 700, 0, u"No Such Face"), EmfFontRec(2, -12, 0, 800, 0, u"Another Missing Face"),
          EmfFontRec(3, -20, 0, 400, 0, u"Times New Roman", true), EmfFontRec(4, -20, 0, 400, 204, u"Courier New"),
          EmfRec(37, {3})});
  // A face the machine lacks becomes Arial; Times New Roman and Courier New have metric twins.
  EXPECT_EQ(FaceNames(f), (std::vector<std::string>{"Arial [Bold]", "Times New Roman [Italic]", "Courier New {1251}"}));
  ASSERT_NE(f.player.current_font, nullptr);
  EXPECT_EQ(f.player.current_font->FaceName(), "Times New Roman [Italic]");
  EXPECT_EQ(f.player.Painter().Buffer(), "");  // nothing is written by a selection alone
}

TEST(MetafileFonts, MissingFacesTakeTheReplacementFontconfigBindsOrArial) {
  PlayerFixture f;
  // DejaVu Serif is the replacement the DejaVu fonts declare for Bitstream Vera Serif; for a face
  // fontconfig knows nothing about it offers only its default sans-serif face, and Arial is
  // taken instead.
  f.Play({EmfFontRec(1, -20, 0, 400, 0, u"Bitstream Vera Serif"), EmfFontRec(2, -20, 0, 400, 0, u"No Such Face"),
          EmfFontRec(3, -20, 0, 400, 0, u"DejaVu Sans Mono")});
  EXPECT_EQ(FaceNames(f), (std::vector<std::string>{"DejaVu Serif", "Arial", "DejaVu Sans Mono"}));
}

TEST(MetafileFonts, SymbolFaceDrawsWithTheStandardSymbolFont) {
  // Greek as Inkscape writes it, in code units that are the Symbol font's codes ("Xeskep abgd" is
  // Greek there), in the font's private range U+F020..U+F0FF, as Unicode characters, and as the
  // bytes of EXTTEXTOUTA; the face in any case and with either character set.
  const struct {
    const char* what;
    std::u16string face;
    uint8_t char_set;
    std::string text;
    const char* run;
  } cases[] = {
      {"code units", u"Symbol", 0, EmfTextRec(10, 20, u"Xeskep abgd"), "(Xeskep abgd)Tj"},
      {"symbol character set", u"SYMBOL", 2, EmfTextRec(10, 20, u"Xeskep"), "(Xeskep)Tj"},
      {"private range", u"Symbol", 2, EmfTextRec(10, 20, u"\uF061\uF062\uF0B1"), "(ab\xB1)Tj"},
      {"Unicode characters", u"Symbol", 0, EmfTextRec(10, 20, u"\u03B1\u0394\u2264\u20AC\u4E2D"), "(aD\xA3\xA0?)Tj"},
      {"bytes", u"symbol", 0, EmfTextRec(10, 20, u"ab\xB1", 0, {}, {0, 0, 0, 0}, false), "(ab\xB1)Tj"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerFixture f;
    const std::string& content = f.Play({EmfFontRec(1, -20, 0, 400, c.char_set, c.face), EmfRec(37, {1}), c.text});
    EXPECT_NE(content.find(c.run), std::string::npos) << content;
    ASSERT_EQ(f.fonts.size(), 1u);
    EXPECT_EQ(f.fonts[0]->Kind(), kestrane::TPDFFont::kStandard);
    EXPECT_EQ(f.fonts[0]->FaceName(), "Symbol");
    EXPECT_EQ(f.fonts[0]->CharWidth('a'), 631);  // alpha
  }
}

TEST(MetafileFonts, HeightIsTheEmWhenNegativeAndTheCellWhenPositive) {
  // One logical unit is 10 form units; Arial's cell is 0.905 + 0.212 em high.
  for (auto [height, em] : {std::pair{-20, 200.0}, std::pair{20, 200 / 1.117}}) {
    PlayerFixture f;
    f.Play({EmfFontRec(1, height, 0, 400, 0, u"Arial"), EmfRec(37, {1})});
    EXPECT_NEAR(f.player.Painter().FontSize(), em, 0.01) << height;
  }
}

TEST(MetafileFonts, StockFontsSelectTheirFaces) {
  const struct {
    uint32_t index;
    const char* face;
  } cases[] = {{10, "Ms Sans Serif"}, {11, "Arial"},  {12, "Times New Roman"}, {13, "System"},
               {14, "Times New Roman"}, {16, "System"}, {17, "Times New Roman"}, {15, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    PlayerFixture f;
    f.Play({EmfRec(37, {0x80000000u | c.index})});
    if (c.face == nullptr) {
      EXPECT_EQ(f.player.current_font, nullptr);
    } else {
      ASSERT_NE(f.player.current_font, nullptr);
      EXPECT_EQ(f.player.current_font->FaceName(), c.face);
      // An em of 8 logical units, one unit being 10 form units.
      EXPECT_DOUBLE_EQ(f.player.Painter().FontSize(), 80);
    }
  }
}

TEST(MetafileFonts, DeletedFontStaysSelectedAndUnderlineAndEscapementFollowTheSelection) {
  PlayerFixture f;
  f.Play({EmfFontRec(1, -20, 450, 400, 0, u"Arial", false, true), EmfRec(37, {1}), EmfRec(40, {1}),
          EmfTextRec(10, 10, u"A")});
  EXPECT_TRUE(f.player.font_underline);
  EXPECT_EQ(f.player.font_escapement, 450);
  EXPECT_EQ(f.player.current_font->FaceName(), "Arial");
  // The run is turned by 45 degrees and underlined (a stroked line after the text).
  const std::string ops = Ops(f.player.Painter().Buffer());
  EXPECT_NE(ops.find("cm"), std::string::npos) << ops;
  EXPECT_NE(ops.find("Tj ET"), std::string::npos) << ops;
  EXPECT_NE(ops.find("S"), std::string::npos) << ops;
}

TEST(MetafileText, RecordsWriteTheirBytes) {
  const std::string arial = EmfFontRec(1, -20, 0, 400, 0, u"Arial"), select = EmfRec(37, {1});
  std::string small_text;  // SMALLTEXTOUT of "Hi" as bytes, without a rectangle
  Put32(small_text, 108);
  Put32(small_text, 40);
  for (uint32_t v : {10u, 20u, 2u, 0x300u, 1u, 0u, 0u}) Put32(small_text, v);
  small_text += "Hi\0\0";
  std::string poly;  // POLYTEXTOUTA of "ab" and "c"
  Put32(poly, 96);
  Put32(poly, 40 + 80 + 8);
  for (uint32_t v : {0u, 0u, 0u, 0u, 1u, 0u, 0u, 2u}) Put32(poly, v);
  for (auto [x, n, at] : {std::tuple{10, 2, 120}, std::tuple{30, 1, 124}}) {
    for (uint32_t v : {uint32_t(x), 20u, uint32_t(n), uint32_t(at), 0u, 0u, 0u, 0u, 0u, 0u}) Put32(poly, v);
  }
  poly += std::string("ab\0\0c\0\0\0", 8);
  const struct {
    const char* what;
    std::vector<std::string> records;
    std::string run;
  } cases[] = {
      {"Latin-1 characters in the Windows ANSI page", {arial, select, EmfTextRec(10, 20, u"Zoë €5")}, "(Zo\xEB \x80" "5)Tj"},
      {"a symbol font takes the low bytes",
       {EmfFontRec(1, -20, 0, 400, 2, u"Arial"), select, EmfTextRec(10, 20, u"\uF041\uF042")},
       "(AB)Tj"},
      {"Cyrillic in the page 1251", {arial, select, EmfTextRec(10, 20, u"Да")}, "(\xC4\xE0)Tj"},
      {"a lone surrogate or a noncharacter is ?",
       {arial, select, EmfTextRec(10, 20, std::u16string{u'a', 0xD800, u'b', 0xDC00, 0xFFFE, 0xFDD0})},
       "(a?b?\?\?)Tj"},
      {"glyph indexes through the font's character map",
       {arial, select, EmfTextRec(10, 20, {43, 72, 3, 9999}, 0x10)},
       "(He ?)Tj"},
      {"EXTTEXTOUTA bytes as they stand", {arial, select, EmfTextRec(10, 20, u"a(b)", 0, {}, {0, 0, 0, 0}, false)},
       "(a\\(b\\))Tj"},
      {"SMALLTEXTOUT of bytes", {arial, select, small_text}, "(Hi)Tj"},
      {"POLYTEXTOUTA draws each block", {arial, select, poly}, "(ab)Tj"},
      {"POLYTEXTOUTA draws each block", {arial, select, poly}, "(c)Tj"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerFixture f;
    const std::string& content = f.Play(c.records);
    EXPECT_NE(content.find(c.run), std::string::npos) << content;
  }
}

TEST(MetafileText, PolyTextIsLoggedAndDrawsEveryBlock) {
  std::string poly;
  Put32(poly, 97);
  Put32(poly, 40 + 80 + 8);
  for (uint32_t v : {0u, 0u, 0u, 0u, 1u, 0u, 0u, 2u}) Put32(poly, v);
  for (auto [x, at] : {std::pair{10, 120}, std::pair{30, 124}}) {
    for (uint32_t v : {uint32_t(x), 20u, 1u, uint32_t(at), 0u, 0u, 0u, 0u, 0u, 0u}) Put32(poly, v);
  }
  Put16(poly, u'x');
  Put16(poly, 0);
  Put16(poly, u'y');
  Put16(poly, 0);
  PlayerFixture f;
  const std::string& content = f.Play({poly});
  EXPECT_EQ(Count(content, "Tj"), 2u);
  EXPECT_EQ(f.player.UnsupportedRecords(), (std::vector<std::string>{"2 EMR_POLYTEXTOUTW to be verified"}));
  // No font was selected: the default face is made.
  EXPECT_EQ(FaceNames(f), (std::vector<std::string>{"Ms Sans Serif"}));
}

TEST(MetafileText, AdvancesAreUsedOnlyForEnhancedSources) {
  for (bool enhanced : {true, false}) {
    PlayerFixture f;
    f.player.enhanced_source = enhanced;
    const std::string& content =
        f.Play({EmfFontRec(1, -20, 0, 400, 0, u"Arial"), EmfRec(37, {1}), EmfTextRec(10, 20, u"ab", 0, {30, 30})});
    // One string either way; the advance of 300 form units moves the b right of where Arial's
    // a (1139/2048 of an em of 200) would put it: (111.23 - 300) / 0.2 = -944.
    EXPECT_NE(content.find(enhanced ? "[(a)-944 (b)]TJ" : "(ab)Tj"), std::string::npos) << content;
  }
}

TEST(MetafileText, AdvancesOfASurrogatePairAddUpWithinRange) {
  // The pair is one character whose advance is the sum of its two, held to the range of one: the
  // A after it starts as far off as that advance goes, in the sum's direction.
  const struct {
    int32_t high, low;
    double along;  // logical units
  } cases[] = {{-10, INT32_MIN, double(INT32_MIN)}, {10, INT32_MAX, double(INT32_MAX)}, {3, 4, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.along);
    PlayerFixture f;
    const std::string& content = f.Play({EmfFontRec(1, -20, 0, 400, 0, u"Arial"), EmfRec(37, {1}), EmfRec(22, {24}),
                                         EmfTextRec(10, 20, u"\U0001F600A", 0, {c.high, c.low, 5})});
    const std::vector<DrawnString> drawn = DrawnStrings(content, f.fonts);
    ASSERT_EQ(drawn.size(), 2u) << content;
    EXPECT_EQ(drawn[0].run, "(\x01)Tj");
    EXPECT_EQ(drawn[1].run, "(A)Tj");
    EXPECT_NEAR(drawn[1].x, 100 + 10 * c.along, std::fabs(c.along) * 1e-6) << content;
  }
}

TEST(MetafileText, RightToLeftTextIsWrittenInDisplayOrder) {
  // Hebrew stored in reading order becomes Windows-1255 bytes in the order shown, left to right
  // (shin F9, lamed EC, vav E5, final mem ED, ayin F2; alef E0, bet E1). Brackets in a
  // right-to-left run show mirrored, and each advance stays with its character, whose glyph
  // stands at the right end of it, where its reading begins. The record's last character, the
  // bet (578/1000 of an em of 200), takes its glyph's own advance in place of its 30 units (300
  // form units), which writers make what the run's width leaves: it stands at 100, the alef
  // (668/1000) at 100 + 115.6 + 100 - 133.6 in its 10 units, (133.6 - 100) / 0.2 after the bet.
  const struct {
    const char* what;
    std::u16string text;
    uint32_t options;
    std::vector<int32_t> advances;
    uint8_t char_set;
    std::string run;
  } cases[] = {
      {"two words", u"שלום עולם", 0, {}, 0, "(\xED\xEC\xE5\xF2 \xED\xE5\xEC\xF9)Tj"},
      {"a Hebrew font", u"שלום עולם", 0, {}, 177, "(\xED\xEC\xE5\xF2 \xED\xE5\xEC\xF9)Tj"},
      {"within Latin text", u"abc שלום def", 0, {}, 0, "(abc \xED\xE5\xEC\xF9 def)Tj"},
      {"left-to-right paragraph", u"שלום (abc) 123", 0, {}, 0, "(\xED\xE5\xEC\xF9 \\(abc\\) 123)Tj"},
      {"right-to-left paragraph", u"שלום (abc) 123", 0x80, {}, 0, "(123 \\(abc\\) \xED\xE5\xEC\xF9)Tj"},
      {"already in display order", u"שלום", 0x1000, {}, 0, "(\xF9\xEC\xE5\xED)Tj"},
      {"advances follow their characters", u"אב", 0, {10, 30}, 0, " 100 614.4 Tm\n[(\xE1)168 (\xE0)]TJ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerFixture f;
    const std::string& content = f.Play({EmfFontRec(1, -20, 0, 400, c.char_set, u"DejaVu Sans"), EmfRec(37, {1}),
                                         EmfTextRec(10, 20, c.text, c.options, c.advances)});
    EXPECT_NE(content.find(c.run), std::string::npos) << content;
  }
}

TEST(MetafileText, RightToLeftBytesAreWrittenInDisplayOrder) {
  // 8-bit text in a Hebrew font is Windows-1255 (alef E0, bet E1, gimel E2, dalet E3, he E4), in
  // an Arabic one Windows-1256 (beh C8, yeh ED, teh CA, drawn in the joined forms teh final, yeh
  // medial, beh initial): stored in reading order, the bytes are put in the order shown as 16-bit
  // text is. Brackets show mirrored, a byte the page leaves
  // undefined (FF) moves with its neighbours, each advance stays with its byte (the bet, the last
  // byte, as wide as its glyph, the alef at the right end of its 10 units, as for 16-bit text). Glyph-ordered runs, Latin text and other character sets keep
  // their bytes.
  std::string small_text;  // SMALLTEXTOUT of alef bet as bytes, without a rectangle
  Put32(small_text, 108);
  Put32(small_text, 40);
  for (uint32_t v : {10u, 20u, 2u, 0x300u, 1u, 0u, 0u}) Put32(small_text, v);
  small_text += std::string("\xE0\xE1\0\0", 4);
  auto bytes = [](std::u16string text, uint32_t options = 0, std::vector<int32_t> advances = {}) {
    return EmfTextRec(10, 20, text, options, advances, {0, 0, 0, 0}, false);
  };
  const struct {
    const char* what;
    uint8_t char_set;
    std::string record;
    std::string run;
  } cases[] = {
      {"Hebrew words", 177, bytes(u"\xE0\xE1\xE2 \xE3\xE4"), "(\xE4\xE3 \xE2\xE1\xE0)Tj"},
      {"Arabic word, in its joined forms", 178, bytes(u"\xC8\xED\xCA"), "(\x01\x02\x03)Tj"},
      {"mirrored brackets", 177, bytes(u"\xE0(\xE1)"), "(\\(\xE1\\)\xE0)Tj"},
      {"undefined byte", 177, bytes(u"\xE0\xFF\xE1"), "(\xE1\xFF\xE0)Tj"},
      {"left-to-right paragraph", 177, bytes(u"\xE0\xE1 abc"), "(\xE1\xE0 abc)Tj"},
      {"right-to-left paragraph", 177, bytes(u"\xE0\xE1 abc", 0x80), "(abc \xE1\xE0)Tj"},
      {"advances follow their bytes", 177, bytes(u"\xE0\xE1", 0, {10, 30}), " 100 614.4 Tm\n[(\xE1)168 (\xE0)]TJ"},
      {"SMALLTEXTOUT", 177, small_text, "(\xE1\xE0)Tj"},
      {"already in display order", 177, bytes(u"\xE0\xE1", 0x1000), "(\xE0\xE1)Tj"},
      {"Latin text in a Hebrew font", 177, bytes(u"abc (d) 12"), "(abc \\(d\\) 12)Tj"},
      {"Windows ANSI font", 0, bytes(u"\xE0\xE1"), "(\xE0\xE1)Tj"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerFixture f;
    const std::string& content =
        f.Play({EmfFontRec(1, -20, 0, 400, c.char_set, u"DejaVu Sans"), EmfRec(37, {1}), c.record});
    EXPECT_NE(content.find(c.run), std::string::npos) << content;
  }
}

TEST(MetafileText, ArabicAndThaiFontsWriteTheirCodePages) {
  // An Arabic font (character set 178) writes Windows-1256 (beh C8, yeh ED, teh CA, e acute E9,
  // Arabic question mark BF), a Thai one (222) Windows-874 (so suea CA, wo waen C7, mai han-akat
  // D1, do dek B4, sara ii D5): 8-bit text as stored, 16-bit text through the page. 16-bit text in
  // another font takes these pages when no page before them shows it. Arabic runs in the order
  // shown, its letters in the forms of joined writing, whatever the face (teh final, yeh medial,
  // beh initial, in the document's own encoding); Thai as stored, its vowel and tone marks after
  // their consonants.
  auto bytes = [](std::u16string text) { return EmfTextRec(10, 20, text, 0, {}, {0, 0, 0, 0}, false); };
  const struct {
    const char* what;
    const char16_t* font_face;
    uint8_t char_set;
    std::string record;
    const char* face;
    std::string run;
  } cases[] = {
      {"8-bit Arabic", u"DejaVu Sans", 178, bytes(u"\xC8\xED\xCA"), "DejaVu Sans", "(\x01\x02\x03)Tj"},
      {"16-bit Arabic", u"DejaVu Sans", 178, EmfTextRec(10, 20, u"بيت"), "DejaVu Sans", "(\x01\x02\x03)Tj"},
      {"Arabic in a Windows ANSI font", u"DejaVu Sans", 0, EmfTextRec(10, 20, u"بيت"), "DejaVu Sans", "(\x01\x02\x03)Tj"},
      {"Arabic and French in a Windows ANSI font", u"DejaVu Sans", 0, EmfTextRec(10, 20, u"é بيت"), "DejaVu Sans",
       "(\xE9 )Tj"},
      {"8-bit Arabic in a face that lacks it", u"Arial", 178, bytes(u"\xC8\xED\xCA"), "Arial", "(\x01\x02\x03)Tj"},
      {"8-bit Arabic punctuation", u"DejaVu Sans", 178, bytes(u"\xBF"), "DejaVu Sans {1256}", "(\xBF)Tj"},
      {"Arabic punctuation in a Windows ANSI font", u"DejaVu Sans", 0, EmfTextRec(10, 20, u"؟"), "DejaVu Sans {1256}",
       "(\xBF)Tj"},
      {"8-bit Thai", u"Arial", 222, bytes(u"\xCA\xC7\xD1\xCA\xB4\xD5"), "Arial {874}", "(\xCA\xC7\xD1\xCA\xB4\xD5)Tj"},
      {"16-bit Thai", u"Arial", 222, EmfTextRec(10, 20, u"สวัสดี"), "Arial {874}", "(\xCA\xC7\xD1\xCA\xB4\xD5)Tj"},
      {"Thai in a Windows ANSI font", u"Arial", 0, EmfTextRec(10, 20, u"สวัสดี"), "Arial {874}", "(\xCA\xC7\xD1\xCA\xB4\xD5)Tj"},
      {"Cyrillic in a Thai font", u"Arial", 222, EmfTextRec(10, 20, u"Да"), "Arial {1251}", "(\xC4\xE0)Tj"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerFixture f;
    const std::string& content = f.Play({EmfFontRec(1, -20, 0, 400, c.char_set, c.font_face), EmfRec(37, {1}), c.record});
    EXPECT_NE(content.find(c.run), std::string::npos) << content;
    ASSERT_NE(f.player.Painter().Font(), nullptr);
    EXPECT_EQ(f.player.Painter().Font()->FaceName(), c.face);
  }
}

TEST(MetafileText, MixedScriptRunsAreCutIntoSpansOfOnePageEach) {
  // UTF-16 text that no single code page shows whole, in an ANSI font: each span is drawn in
  // the font of a page that shows it (1252 the font's own, 1251 Cyrillic, 1253 Greek, 1255
  // Hebrew, 1256 Arabic), each goes on while its page shows the next character, and each starts
  // where the one before ends in its own font's widths. Characters no page shows go in a font of
  // the document's own encoding. Only the fonts the spans need are made. Right-to-left text is
  // cut in the order shown.
  const struct {
    const char* what;
    std::u16string text;
    std::vector<std::pair<std::string, std::string>> spans;  // face, string drawn
  } cases[] = {
      {"Greek letter in a German label", u"Länge λ = 500 nm bei 20 °C",
       {{"Arial", "(L\xE4nge )Tj"}, {"Arial {1253}", "(\xEB = 500 nm bei 20 \xB0" "C)Tj"}}},
      {"Greek letters in a French label", u"Longueur d'onde λ à 20 °C",
       {{"Arial {1253}", "(Longueur d'onde \xEB )Tj"}, {"Arial", "(\xE0 20 \xB0" "C)Tj"}}},
      {"Greek capital and small", u"Größe Δt, Winkel α",
       {{"Arial", "(Gr\xF6\xDF" "e )Tj"}, {"Arial {1253}", "(\xC4t, Winkel \xE1)Tj"}}},
      {"Cyrillic then Greek", u"Привет, Ελλάδα",
       {{"Arial {1251}", "(\xCF\xF0\xE8\xE2\xE5\xF2, )Tj"}, {"Arial {1253}", "(\xC5\xEB\xEB\xDC\xE4\xE1)Tj"}}},
      {"Greek, Cyrillic and umlauts", u"Ελληνικά Русский ÄÖÜ",
       {{"Arial {1253}", "(\xC5\xEB\xEB\xE7\xED\xE9\xEA\xDC )Tj"},
        {"Arial {1251}", "(\xD0\xF3\xF1\xF1\xEA\xE8\xE9 )Tj"},
        {"Arial", "(\xC4\xD6\xDC)Tj"}}},
      {"Latin, Hebrew and Arabic (which the face lacks: in joined forms), shown right to left", u"Hello שלום مرحبا",
       {{"Arial", "(Hello )Tj"}, {"Arial own", "(\x01\x02\x03\x04\x05)Tj"}, {"Arial {1255}", "( \xED\xE5\xEC\xF9)Tj"}}},
      {"a character no page shows", u"λ 中 ж",
       {{"Arial {1253}", "(\xEB )Tj"}, {"Arial own", "(\x01)Tj"}, {"Arial {1251}", "( \xE6)Tj"}}},
      {"one page shows it all", u"Ελλάδα 20 °C", {{"Arial {1253}", "(\xC5\xEB\xEB\xDC\xE4\xE1 20 \xB0" "C)Tj"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerFixture f;
    const std::string& content =
        f.Play({EmfFontRec(1, -20, 0, 400, 0, u"Arial"), EmfRec(37, {1}), EmfRec(22, {24}),
                EmfTextRec(10, 20, c.text)});
    const std::vector<DrawnString> drawn = DrawnStrings(content, f.fonts);
    ASSERT_EQ(drawn.size(), c.spans.size()) << content;
    std::vector<std::string> faces = {"Arial"};
    double x = 100;
    for (size_t i = 0; i < drawn.size(); ++i) {
      EXPECT_EQ(drawn[i].face, c.spans[i].first);
      EXPECT_EQ(drawn[i].run, c.spans[i].second);
      EXPECT_NEAR(drawn[i].x, x, 1e-3);
      EXPECT_NEAR(drawn[i].y, drawn[0].y, 1e-9);
      x += LiteralWidth(drawn[i]);
      if (std::find(faces.begin(), faces.end(), drawn[i].face) == faces.end()) faces.push_back(drawn[i].face);
    }
    EXPECT_EQ(FaceNames(f), faces);
  }
}

TEST(MetafileText, CharactersNoSingleBytePageHoldsTakeCodesOfTheDocumentsOwn) {
  // Symbols, Vietnamese letters with two marks and CJK, which no Windows single-byte page holds,
  // are drawn in a font of the face whose /Differences name them; the rest of each label stays in
  // the code pages as before. The spans follow one another in their fonts' widths, and the codes
  // are as wide as the face has them. A second label reuses the codes it needs.
  const struct {
    const char* what;
    std::u16string text;
    std::vector<std::pair<std::string, std::string>> spans;  // face, string drawn
    const char* differences;  // of the font of the document's own encoding, after both labels
  } cases[] = {
      {"comparisons", u"T ≤ 20 °C, p ≥ 1 bar, x ≠ 0",
       {{"Arial", "(T )Tj"}, {"Arial own", "(\x01)Tj"}, {"Arial", "( 20 \xB0" "C, p )Tj"}, {"Arial own", "(\x02)Tj"},
        {"Arial", "( 1 bar, x )Tj"}, {"Arial own", "(\x03)Tj"}, {"Arial", "( 0)Tj"}},
       "[ 1 /lessequal /greaterequal /notequal ]"},
      {"arrows and a minus sign beside Greek", u"Input → Output, Δp = −5 kPa",
       {{"Arial", "(Input )Tj"}, {"Arial own", "(\x01)Tj"}, {"Arial {1253}", "( Output, \xC4p = )Tj"},
        {"Arial own", "(\x02)Tj"}, {"Arial", "(5 kPa)Tj"}},
       "[ 1 /arrowright /minus ]"},
      {"script l and arrows", u"ℓ = 2 µm ← ↑",
       {{"Arial own", "(\x01)Tj"}, {"Arial", "( = 2 \xB5m )Tj"}, {"Arial own", "(\x02)Tj"}, {"Arial", "( )Tj"},
        {"Arial own", "(\x03)Tj"}},
       "[ 1 /afii61289 /arrowleft /arrowup ]"},
      {"Vietnamese", u"Tiếng Việt",
       {{"Arial", "(Ti)Tj"}, {"Arial own", "(\x01)Tj"}, {"Arial", "(ng Vi)Tj"}, {"Arial own", "(\x02)Tj"},
        {"Arial", "(t)Tj"}},
       "[ 1 /ecircumflexacute /ecircumflexdotbelow ]"},
      {"CJK, the same character twice", u"Exit 出口 非常口",
       {{"Arial", "(Exit )Tj"}, {"Arial own", "(\x01\x02)Tj"}, {"Arial", "( )Tj"}, {"Arial own", "(\x03\x04\x02)Tj"}},
       "[ 1 /uni51FA /uni53E3 /uni975E /uni5E38 ]"},
      {"a noncharacter among CJK is ?", u"出\uFFFF口", {{"Arial own", "(\x01\x02\x03)Tj"}},
       "[ 1 /uni51FA /question /uni53E3 ]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerFixture f;
    const std::string& content = f.Play({EmfFontRec(1, -20, 0, 400, 0, u"Arial"), EmfRec(37, {1}), EmfRec(22, {24}),
                                         EmfTextRec(10, 20, c.text), EmfTextRec(10, 40, c.text)});
    const std::vector<DrawnString> drawn = DrawnStrings(content, f.fonts);
    ASSERT_EQ(drawn.size(), 2 * c.spans.size()) << content;
    const kestrane::platform::RealisedFont arial =
        kestrane::platform::RealiseFont("Arial", kestrane::platform::kDefaultCharSet, false, false);
    double x = 100;
    for (size_t i = 0; i < c.spans.size(); ++i) {
      EXPECT_EQ(drawn[i].face, c.spans[i].first);
      EXPECT_EQ(drawn[i].run, c.spans[i].second);
      EXPECT_EQ(drawn[c.spans.size() + i].run, c.spans[i].second);
      EXPECT_NEAR(drawn[i].x, x, 1e-3);
      x += LiteralWidth(drawn[i]);
    }
    const auto own = std::find_if(f.fonts.begin(), f.fonts.end(), [](auto* font) { return font->HasOwnEncoding(); });
    ASSERT_NE(own, f.fonts.end());
    EXPECT_EQ(Differences(**own), c.differences);
    EXPECT_EQ(std::count_if(f.fonts.begin(), f.fonts.end(), [](auto* font) { return font->HasOwnEncoding(); }), 1);
    for (int code = kestrane::TPDFFont::kFirstOwnCode; code <= (*own)->LastChar(); ++code) {
      char32_t character = U'?';
      for (char16_t unit : c.text) {
        if (kestrane::GlyphNameForCharacter(unit) == NameOfCode(**own, code)) character = unit;
      }
      EXPECT_EQ((*own)->CharWidth(code), kestrane::platform::GetCharacterWidth(arial, character)) << code;
    }
  }
}

TEST(MetafileText, OwnEncodingFontsFillUpAndEveryCharacterKeepsItsCode) {
  // 290 CJK characters fill nine fonts of 31 codes and take 11 of a tenth; a run of letters spread
  // over the first and the ninth font alternately changes fonts with each letter, also once the
  // run has as many spans as a run may have: every letter keeps the code it has, and no font is
  // made for the run.
  const int per_font = kestrane::TPDFFont::kLastOwnCode - kestrane::TPDFFont::kFirstOwnCode + 1;
  ASSERT_EQ(per_font, 31);
  std::u16string many;
  for (char16_t c = 0x4E00; c < 0x4E00 + 290; ++c) many += c;
  std::u16string mixed;
  for (int i = 0; i < 200; ++i) mixed += {char16_t(0x4E00 + i % 5), char16_t(0x4E00 + 250 + i % 5)};
  PlayerFixture f;
  const std::string& content = f.Play({EmfFontRec(1, -20, 0, 400, 0, u"Arial"), EmfRec(37, {1}),
                                       EmfTextRec(10, 20, many), EmfTextRec(10, 40, mixed)});
  const std::vector<DrawnString> drawn = DrawnStrings(content, f.fonts);
  std::vector<const kestrane::TPDFFont*> own;
  for (const kestrane::TPDFFont* font : f.fonts) {
    if (font->HasOwnEncoding()) own.push_back(font);
  }
  ASSERT_EQ(own.size(), 10u);
  ASSERT_EQ(drawn.size(), 10 + mixed.size());
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(drawn[i].font, own[i]) << i;
  for (size_t i = 0; i < mixed.size(); ++i) {
    const int font = (mixed[i] - 0x4E00) / per_font;
    EXPECT_EQ(drawn[10 + i].font, own[font]) << i;
    EXPECT_EQ(drawn[10 + i].bytes, std::string(1, char(1 + (mixed[i] - 0x4E00) % per_font))) << i;
  }
  EXPECT_EQ(own[9]->LastChar(), 11);
}

TEST(MetafileText, DoubleByteTextDrawsTheCharactersItStandsFor) {
  // 8-bit text in a font of a double-byte character set (Japanese 128, Korean 129, Simplified
  // Chinese 134, Traditional Chinese 136) stands for the characters of its code page: EMF and WMF
  // records alike draw them as a UTF-16 run draws them. Bytes that do not decode are "?" each;
  // 8-bit text in any other set stays as it is.
  auto bytes = [](const std::string& text) {
    return EmfTextRec(10, 20, std::u16string(text.begin(), text.end()), 0, {}, {0, 0, 0, 0}, false);
  };
  std::string small = EmfRec(108, {10, 20, 4, 0x300, 1, 0, 0});  // SMALLTEXTOUT of bytes
  small += "\xc7\xd1\xb1\xb9";
  small.replace(4, 4, std::string("\x28\0\0\0", 4));
  const struct {
    const char* what;
    uint8_t char_set;
    std::string record;
    std::vector<std::pair<std::string, std::string>> spans;
    const char* differences;
  } cases[] = {
      {"Simplified Chinese", 134, bytes("T \xa1\xdc 20 \xa1\xe3" "C"),
       {{"Arial", "(T )Tj"}, {"Arial own", "(\x01)Tj"}, {"Arial", "( 20 \xB0" "C)Tj"}}, "[ 1 /lessequal ]"},
      {"Japanese kana", 128, bytes("\x82\xb1\x82\xf1 OK"), {{"Arial own", "(\x01\x02)Tj"}, {"Arial", "( OK)Tj"}},
       "[ 1 /kohiragana /nhiragana ]"},
      {"Korean in SMALLTEXTOUT", 129, small, {{"Arial own", "(\x01\x02)Tj"}}, "[ 1 /uniD55C /uniAD6D ]"},
      {"Traditional Chinese", 136, bytes("\xa4\xa4\xa4\xe5"), {{"Arial own", "(\x01\x02)Tj"}}, "[ 1 /uni4E2D /uni6587 ]"},
      {"Cyrillic in Korean", 129, bytes("\xac\xa3\xac\xed"), {{"Arial {1251}", "(\xC2\xFB)Tj"}}, "<none>"},
      {"bytes that do not decode", 128, bytes("a\x85\x40" "b\x82"), {{"Arial", "(a??b?)Tj"}}, "<none>"},
      {"another character set", 0, bytes("\xa1\xdc"), {{"Arial", "(\xA1\xDC)Tj"}}, "<none>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerFixture f;
    const std::string& content =
        f.Play({EmfFontRec(1, -20, 0, 400, c.char_set, u"Arial"), EmfRec(37, {1}), EmfRec(22, {24}), c.record});
    const std::vector<DrawnString> drawn = DrawnStrings(content, f.fonts);
    ASSERT_EQ(drawn.size(), c.spans.size()) << content;
    for (size_t i = 0; i < drawn.size(); ++i) {
      EXPECT_EQ(drawn[i].face, c.spans[i].first);
      EXPECT_EQ(drawn[i].run, c.spans[i].second);
    }
    const auto own = std::find_if(f.fonts.begin(), f.fonts.end(), [](auto* font) { return font->HasOwnEncoding(); });
    EXPECT_EQ(own == f.fonts.end() ? "<none>" : Differences(**own), c.differences);
  }
}

TEST(MetafileText, DoubleByteCharactersAdvanceByTheSumOfTheirBytes) {
  // One advance per byte, 0 for the second byte of a pair, as writers give them: the character
  // after a pair starts where its bytes' advances put it, in EMF records; a WMF's text draws in
  // the fonts' widths, its advances unused.
  const std::string text = "a\xa1\xdc\xa1\xdd" "b";  // a ≤ ≥ b
  PlayerFixture f;
  const std::string& content =
      f.Play({EmfFontRec(1, -20, 0, 400, 134, u"Arial"), EmfRec(37, {1}), EmfRec(22, {24}),
              EmfTextRec(10, 20, std::u16string(text.begin(), text.end()), 0, {10, 20, 0, 30, 0, 5}, {0, 0, 0, 0}, false)});
  const std::vector<DrawnString> drawn = DrawnStrings(content, f.fonts);
  ASSERT_EQ(drawn.size(), 3u) << content;
  EXPECT_NEAR(drawn[1].x, 100 + 10 * 10, 1e-3);
  EXPECT_NEAR(drawn[2].x, 100 + 10 * (10 + 20 + 30), 1e-3);
  EXPECT_EQ(drawn[1].face, "Arial own");

  const std::string records[] = {
      WmfRec(0x02FB, {-20, 0, 0, 0, 400, 0, 134 << 8, 0, 0, 0x7241, 0x6169, 0x6C}), WmfRec(0x012D, {0}),
      WmfRec(0x012E, {24}), WmfRecWithData(0x0A32, {20, 10, 6, 0}, text + std::string("\x0a\0\x14\0\0\0\x1e\0\0\0\x05\0", 12))};
  PlayerFixture g;
  const std::vector<DrawnString> wmf = DrawnStrings(PlayWmf(g, {records, records + 4}), g.fonts);
  ASSERT_EQ(wmf.size(), 3u) << g.player.Painter().Buffer();
  EXPECT_EQ(wmf[1].face, "Arial own");
  EXPECT_EQ(wmf[1].run, "(\x01\x02)Tj");
  EXPECT_NEAR(wmf[1].x, wmf[0].x + LiteralWidth(wmf[0]), 1e-3);
  EXPECT_NEAR(wmf[2].x, wmf[1].x + LiteralWidth(wmf[1]), 1e-3);
}

TEST(MetafileText, LettersTheFaceLacksAreMeasuredInTheFaceThatDrawsThem) {
  // Arabic in Arial, whose twin has no Arabic, right-aligned without advances: the letters are
  // drawn in the forms they take in joined writing (beh initial, yeh medial, teh final, shown
  // right to left), as wide as the face fontconfig draws them with has those forms; they read as
  // the letters. Each width differs from the missing glyph's.
  for (const bool wide : {false, true}) {
    SCOPED_TRACE(wide);
    PlayerFixture f;
    const std::u16string text = wide ? u"\u0628\u064A\u062A" : u"\xC8\xED\xCA";
    const std::string& content = f.Play({EmfFontRec(1, -20, 0, 400, 178, u"Arial"), EmfRec(37, {1}), EmfRec(22, {24 + 2}),
                                         EmfTextRec(50, 20, text, 0, {}, {0, 0, 0, 0}, wide)});
    const std::vector<DrawnString> drawn = DrawnStrings(content, f.fonts);
    ASSERT_EQ(drawn.size(), 1u) << content;
    EXPECT_EQ(drawn[0].face, "Arial own");
    EXPECT_EQ(Differences(*drawn[0].font), "[ 1 /tehfinalarabic /yehmedialarabic /behinitialarabic ]");
    const kestrane::platform::RealisedFont arial =
        kestrane::platform::RealiseFont("Arial", kestrane::platform::kDefaultCharSet, false, false);
    const int32_t missing = kestrane::platform::GetWideCharWidth(arial, 0xD800);
    double width = 0;
    for (char32_t form : {0xFE96, 0xFEF4, 0xFE91}) {
      const int32_t form_width = kestrane::platform::GetCharacterWidth(arial, form);
      EXPECT_NE(form_width, missing);
      width += form_width * drawn[0].size / 1000;
    }
    EXPECT_NEAR(LiteralWidth(drawn[0]), width, 1e-9);
    EXPECT_NEAR(drawn[0].x, 500 - width, 1e-3) << content;
  }
}

// The bytes of every string literal of a "Tj" or "TJ" run, in order, escapes undone.
std::string RunBytes(const std::string& run) {
  std::string bytes;
  bool inside = false;
  for (size_t i = 0; i < run.size(); ++i) {
    if (!inside) {
      inside = run[i] == '(';
    } else if (run[i] == ')') {
      inside = false;
    } else {
      bytes += LiteralBytes("(" + run.substr(i, run[i] == '\\' ? 2 : 1) + ")");
      if (run[i] == '\\') ++i;
    }
  }
  return bytes;
}

// The glyph names of the codes drawn in fonts of the document's own encoding, in order.
std::vector<std::string> OwnGlyphNames(const std::vector<DrawnString>& drawn) {
  std::vector<std::string> names;
  for (const DrawnString& d : drawn) {
    if (d.font == nullptr || !d.font->HasOwnEncoding()) continue;
    for (char code : RunBytes(d.run)) names.push_back(NameOfCode(*d.font, static_cast<uint8_t>(code)));
  }
  return names;
}

std::vector<std::string> GlyphNames(const std::u16string& characters) {
  std::vector<std::string> names;
  for (char16_t c : characters) names.push_back(kestrane::GlyphNameForCharacter(c));
  return names;
}

TEST(MetafileText, ArabicIsDrawnInTheFormsOfJoinedWriting) {
  // Arabic letters take the forms of joined writing in every face, as a shaper draws them, shown
  // right to left in the document's own encoding: lam and alef as their ligature, where the pair
  // begins and with the advance of the two, also in the order shown and in 8-bit text; a letter
  // whose form neither the face nor the face fontconfig draws it with has keeps its letter (Persian
  // heh with yeh above: no installed face has it). The advances are in logical units, 10 form units
  // each, but for the record's last character, which takes its glyph's own (the lam-alef's 570 or
  // 597 thousandths of an em of 200); the blank is drawn on its own. Put in the order shown, each
  // glyph stands at the end of its advance, letters that join touching over the middle of their
  // advances (the ligature's 119.4 and the beh's 40, for glyphs 119.4 and 55.6 wide); in text
  // already in that order, at its start.
  const struct {
    const char* what;
    std::u16string face, text;
    uint32_t options;
    std::vector<int32_t> advances;
    bool wide;
    std::u16string shown;       // the glyphs drawn, left to right, blanks aside
    std::vector<double> edges;  // where each span's first glyph ends (or starts), from the run's start
    bool at_ends;
  } cases[] = {
      {"beh, then lam-alef", u"DejaVu Sans", u"\u0628 \u0644\u0627", 0, {5, 3, 7, 0}, true,
       u"\uFEFB\uFE8F", {114, 144, 194}, true},
      {"the same in a face that lacks Arabic", u"Arial", u"\u0628 \u0644\u0627", 0, {5, 3, 7, 0}, true,
       u"\uFEFB\uFE8F", {114, 144, 194}, true},
      {"a lam joined to the letter before", u"DejaVu Sans", u"\u0628\u0644\u0623", 0, {4, 6, 2}, true,
       u"\uFEF8\uFE91", {(119.4 + 40 + 119.4 + 55.6) / 2 - 55.6}, true},
      {"in the order shown", u"DejaVu Sans", u"\u0627\u0644 \u0628", 0x1000, {2, 6, 3, 5}, true,
       u"\uFEFB\uFE8F", {0, 80, 110}, false},
      {"8-bit text of the Arabic page", u"Arial", u"\xC8 \xE1\xC7", 0, {5, 3, 7, 0}, false, u"\uFEFB\uFE8F",
       {114, 144, 194}, true},
      {"a form no face has", u"DejaVu Sans", u"\u0646\u06C0", 0, {}, true, u"\u06C0\uFEE7", {0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerFixture f;
    const std::string& content = f.Play({EmfFontRec(1, -20, 0, 400, 178, c.face), EmfRec(37, {1}), EmfRec(22, {24}),
                                         EmfTextRec(10, 20, c.text, c.options, c.advances, {0, 0, 0, 0}, c.wide)});
    const std::vector<DrawnString> drawn = DrawnStrings(content, f.fonts);
    EXPECT_EQ(OwnGlyphNames(drawn), GlyphNames(c.shown)) << content;
    ASSERT_EQ(drawn.size(), c.edges.size()) << content;
    for (size_t i = 0; i < drawn.size(); ++i) {
      const auto first = static_cast<uint8_t>(RunBytes(drawn[i].run).at(0));
      const double width = c.at_ends ? drawn[i].font->CharWidth(first) * drawn[i].size / 1000 : 0;
      EXPECT_NEAR(drawn[i].x + width, 100 + c.edges[i], 1e-3) << i;
    }
  }
}

TEST(MetafileText, JoinedFormsTheGlyphListDoesNotNameAreDrawnThroughType3Fonts) {
  // Poppler finds a form of joined writing whose name the Adobe Glyph List lacks (uniFBFE, the
  // Persian yeh at the start of a word) by the letter it reads as, and would show the letter
  // standing alone: such a form is drawn through a Type 3 font, and the run reads as its codes do,
  // in the order drawn, through an ActualText around it, outside its text objects. Forms the list
  // names, and a letter's isolated form (U+FBFC, drawn as the letter itself), stay in the
  // TrueType font of the document's own encoding, and such runs are written as before.
  const struct {
    const char* what;
    std::u16string text;
    std::vector<std::string> type3;  // the names of the codes drawn through Type 3 fonts, in order
    const char* actual_text;         // empty: no marked-content sequence
  } cases[] = {
      {"yeh at the start of a word", u"تبدیل", {"uniFBFE"},
       "<FEFF064406CC062F0628062A>>>"},
      {"yeh at the end, keheh at the start and end", u"یک علی",
       {"uniFBFD", "uniFB8F", "uniFBFE"}, "<FEFF06CC06440639002006A906CC>>>"},
      {"forms the list names", u"بلد", {}, ""},
      {"an isolated yeh", u"ی", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerFixture f;
    const std::string& content = f.Play(
        {EmfFontRec(1, -20, 0, 400, 178, u"DejaVu Sans"), EmfRec(37, {1}), EmfTextRec(10, 20, c.text)});
    std::vector<std::string> type3;
    for (const DrawnString& d : DrawnStrings(content, f.fonts)) {
      const bool is_type3 = d.font != nullptr && d.font->Dictionary()->GetValue("Subtype")->ToText() == "/Type3";
      for (char code : RunBytes(d.run)) {
        if (is_type3) type3.push_back(NameOfCode(*d.font, static_cast<uint8_t>(code)));
      }
    }
    EXPECT_EQ(type3, c.type3) << content;
    const size_t begin = content.find("/Span <</ActualText ");
    EXPECT_EQ(begin != std::string::npos, *c.actual_text != 0) << content;
    if (begin == std::string::npos) continue;
    EXPECT_EQ(content.compare(begin + 20, std::strlen(c.actual_text), c.actual_text), 0) << content;
    // The sequence holds whole text objects: it begins before the first and ends after the last.
    const size_t end = content.find("\nEMC\n");
    ASSERT_NE(end, std::string::npos) << content;
    EXPECT_EQ(Count(content, " BDC\n"), 1u);
    EXPECT_LT(content.find(" BDC\n"), content.find("\nBT\n"));
    EXPECT_EQ(content.rfind("\nET\n") + 3, end) << content;
  }
}

TEST(MetafileText, LibreOfficeArabicLabelsDrawTheFormsTheShaperGives) {
  // The labels of letters with hamza and madda and of words with lam-alef, as LibreOffice writes
  // them (tests/fixtures/README.md) in faces with and without Arabic, EMF and WMF alike: the
  // glyphs drawn for their letters are the forms ICU's shaper gives the label, lam-alef as one
  // ligature, right to left.
  const std::u16string labels[] = {u"أهلا وسهلا إلى المدرسة، مسؤول، رئيس، آمن، ماء، هيئة", u"السلام لأن إلا لآلئ قال لا"};
  std::vector<std::vector<std::string>> expected;
  for (const std::u16string& label : labels) {
    std::vector<UChar> shaped(label.size());
    UErrorCode status = U_ZERO_ERROR;
    u_shapeArabic(reinterpret_cast<const UChar*>(label.data()), static_cast<int32_t>(label.size()), shaped.data(),
                  static_cast<int32_t>(shaped.size()), U_SHAPE_LETTERS_SHAPE | U_SHAPE_LENGTH_FIXED_SPACES_NEAR, &status);
    ASSERT_TRUE(U_SUCCESS(status));
    std::u16string forms;
    for (auto it = shaped.rbegin(); it != shaped.rend(); ++it) {
      if (*it >= 0xFB50) forms.push_back(static_cast<char16_t>(*it));
    }
    expected.push_back(GlyphNames(forms));
  }
  const std::string folder = std::string(KESTRANE_FIXTURES_DIR) + "/metafile/";
  // The rows that hold these labels: in the EMF all but the Persian and digit rows of DejaVu Sans
  // and Arial and the emoji row; the WMF writes only these labels as text.
  const std::vector<int> emf_rows = {0, 1, 4, 5, 8, 9, 10, 11}, wmf_rows = {0, 1, 2, 3, 4, 5, 6, 7};
  for (const bool wmf : {false, true}) {
    SCOPED_TRACE(wmf ? "wmf" : "emf");
    PlayerFixture f;
    const std::string bytes = kestrane::test::ReadFile(folder + (wmf ? "libreoffice_arabic.wmf" : "libreoffice_arabic.emf"));
    std::string emf = bytes;
    int w = 0, h = 0;
    bool enhanced = true;
    if (wmf) {
      ASSERT_TRUE(kestrane::ReadMetafileData(bytes, emf, w, h, enhanced));
    }
    f.player.enhanced_source = enhanced;
    f.player.PlayRecords(emf);
    std::vector<std::vector<DrawnString>> rows;
    for (const DrawnString& d : DrawnStrings(f.player.Painter().Buffer(), f.fonts)) {
      if (rows.empty() || std::fabs(rows.back().back().y - d.y) > 1e-6) rows.emplace_back();
      rows.back().push_back(d);
    }
    const std::vector<int>& label_rows = wmf ? wmf_rows : emf_rows;
    ASSERT_EQ(rows.size(), wmf ? 8u : 13u);
    for (size_t i = 0; i < label_rows.size(); ++i) {
      EXPECT_EQ(OwnGlyphNames(rows[label_rows[i]]), expected[i % 2]) << "row " << label_rows[i];
    }
  }
}

TEST(MetafileText, SpansOfARunFollowOneAnotherAsTheRunGoes) {
  // "Größe Δt" in two spans, 3.5 + 5.5 = 9 logical units wide by the advances or by the fonts'
  // widths without them: the spans start where the advances put their first characters, or the
  // one before ends, along the escapement; the alignment applies to the run as a whole, and the
  // current position moves past all of it.
  const std::u16string text = u"Größe Δt";
  const std::vector<int32_t> advances = {1, 1, 1, 1, 1, 2, 1, 1};  // the Δ starts 7 units in
  const struct {
    const char* what;
    uint32_t align;
    int32_t escapement;
    bool with_advances;
    double start;  // where the run starts along the baseline, from the reference point, form units
  } cases[] = {
      {"advances, left", 24, 0, true, 0},
      {"advances, right", 24 + 2, 0, true, -90},
      {"advances, centred", 24 + 6, 0, true, -45},
      {"advances, turned a quarter", 24, 900, true, 0},
      {"widths, left", 24, 0, false, 0},
      {"widths, right, turned", 24 + 2, 900, false, -1},  // -1: the width of the run
      {"widths, updating the position", 24 + 1, 0, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerFixture f;
    const std::vector<int32_t> run_advances = c.with_advances ? advances : std::vector<int32_t>{};
    const std::string& content =
        f.Play({EmfFontRec(1, -20, c.escapement, 400, 0, u"Arial"), EmfRec(37, {1}), EmfRec(22, {c.align}),
                EmfRec(27, {10, 20}), EmfTextRec(10, 20, text, 0, run_advances)});
    const std::vector<DrawnString> drawn = DrawnStrings(content, f.fonts);
    ASSERT_EQ(drawn.size(), 2u) << content;
    const double first = c.with_advances ? 70 : LiteralWidth(drawn[0]);
    const double width = c.with_advances ? 90 : first + LiteralWidth(drawn[1]);
    const double start = c.start == -1 ? -width : c.start;
    const double dx = c.escapement == 0 ? 1 : 0, dy = c.escapement == 0 ? 0 : 1;
    const double ref_x = f.player.MapX(10, 20), ref_y = f.player.MapY(10, 20);
    for (size_t i = 0; i < 2; ++i) {
      const double along = start + (i == 0 ? 0 : first);
      EXPECT_NEAR(drawn[i].x, ref_x + along * dx, 1e-3) << content;
      EXPECT_NEAR(drawn[i].y, ref_y + along * dy, 1e-3) << content;
    }
    if (c.align & 1) {
      EXPECT_NEAR(f.player.current_x, ref_x + width, 5);  // in whole logical units
    }
  }
}

TEST(MetafileText, ARunOfCountlessSpansDrawsItsRestInOneSpan) {
  // Greek and Cyrillic letters in turn, 300 of each: 255 spans of one letter, then the rest, which
  // no page shows whole, in one span of the document's own encoding, every letter kept.
  std::u16string text;
  for (int i = 0; i < 300; ++i) text += u"λж";
  PlayerFixture f;
  const std::string& content =
      f.Play({EmfFontRec(1, -20, 0, 400, 0, u"Arial"), EmfRec(37, {1}), EmfTextRec(10, 20, text)});
  const std::vector<DrawnString> drawn = DrawnStrings(content, f.fonts);
  ASSERT_EQ(drawn.size(), kestrane::metafile::kMaxCodePageSpans);
  EXPECT_EQ(drawn[254].run, "(\xEB)Tj");
  std::string rest = "(";
  for (int i = 0; i < 300 - 127; ++i) rest += "\x01\x02";
  EXPECT_EQ(drawn.back().face, "Arial own");
  EXPECT_EQ(drawn.back().run, rest.substr(0, rest.size() - 1) + ")Tj");
  EXPECT_EQ(Differences(*drawn.back().font), "[ 1 /afii10072 /lambda ]");
}

TEST(MetafileText, PastTheCapOfSpansEveryCharacterKeepsTheCodeItHas) {
  // 300 letters of Greek and Cyrillic in turn reach the cap of spans; the rest of the run, the
  // letters and 3,000 signs cycling over 32 of the mathematical operators, is drawn in the
  // document's own encoding: each of its 34 characters has one code, so two fonts hold them all,
  // and none is "?".
  std::u16string text;
  for (int i = 0; i < 150; ++i) text += u"Жλ";
  for (int i = 0; i < 3000; ++i) text += static_cast<char16_t>(0x2200 + i % 32);
  PlayerFixture f;
  const std::string& content = f.Play({EmfFontRec(1, -20, 0, 400, 0, u"Arial"), EmfRec(37, {1}), EmfTextRec(10, 20, text)});
  std::vector<const kestrane::TPDFFont*> own;
  for (const kestrane::TPDFFont* font : f.fonts) {
    if (font->HasOwnEncoding()) own.push_back(font);
  }
  ASSERT_EQ(own.size(), 2u);
  EXPECT_EQ(own[0]->LastChar() + own[1]->LastChar(), 34);
  const std::vector<std::string> names = OwnGlyphNames(DrawnStrings(content, f.fonts));
  EXPECT_EQ(std::count(names.begin(), names.end(), "question"), 0);
  EXPECT_EQ(names.size(), text.size() - 255);
}

TEST(MetafileText, GlyphIndexesOfCharactersBeyondTheBmpKeepThem) {
  // Glyphs of DejaVu Sans for "A", U+1F600 and "B", with advances: the face's character for the
  // second glyph lies beyond U+FFFF and is drawn in the document's own encoding, where the third
  // glyph's advance puts it.
  const kestrane::platform::RealisedFont face =
      kestrane::platform::RealiseFont("DejaVu Sans", kestrane::platform::kDefaultCharSet, false, false);
  const std::vector<char32_t> characters = kestrane::platform::GetGlyphCharacters(face);
  auto glyph_of = [&](char32_t c) {
    return static_cast<char16_t>(std::find(characters.begin(), characters.end(), c) - characters.begin());
  };
  const std::u16string glyphs = {glyph_of(U'A'), glyph_of(U'\U0001F600'), glyph_of(U'B')};
  ASSERT_LT(glyphs[1], characters.size());
  PlayerFixture f;
  const std::string& content = f.Play({EmfFontRec(1, -20, 0, 400, 0, u"DejaVu Sans"), EmfRec(37, {1}), EmfRec(22, {24}),
                                       EmfTextRec(10, 20, glyphs, 0x10, {3, 5, 2})});
  const std::vector<DrawnString> drawn = DrawnStrings(content, f.fonts);
  ASSERT_EQ(drawn.size(), 3u) << content;
  EXPECT_EQ(drawn[0].run, "(A)Tj");
  EXPECT_EQ(OwnGlyphNames({drawn[1]}), std::vector<std::string>{"u1F600"});
  EXPECT_EQ(drawn[2].run, "(B)Tj");
  EXPECT_NEAR(drawn[1].x, 100 + 30, 1e-3);
  EXPECT_NEAR(drawn[2].x, 100 + 80, 1e-3);
}

TEST(MetafileText, TextInsideAPathIsOutlinedAndFilledWithTheBrush) {
  PlayerFixture f;
  const std::string& content =
      f.Play({EmfRec(39, {1, 0, 0x0000FF, 0}), EmfRec(37, {1}), EmfRec(37, {0x80000007}), EmfRec(59, {}),
              EmfTextRec(10, 20, u"in"), EmfRec(60, {}), EmfTextRec(10, 40, u"out")});
  const size_t in = content.find("(in)Tj"), out = content.find("(out)Tj");
  ASSERT_NE(in, std::string::npos);
  ASSERT_NE(out, std::string::npos);
  const std::string before_in = content.substr(0, in), before_out = content.substr(in, out - in);
  EXPECT_NE(before_in.find("2 Tr"), std::string::npos) << content;
  EXPECT_NE(before_in.find("1 0 0 rg"), std::string::npos) << content;
  EXPECT_NE(before_out.find("0 Tr"), std::string::npos) << content;
}

TEST(MetafileText, UpdatedPositionMovesToTheEndOfTheText) {
  PlayerFixture f;
  // Arial at an em of 20 units: "Hello" advances 4667 / 2048 ems.
  f.Play({EmfFontRec(1, -20, 0, 400, 0, u"Arial"), EmfRec(37, {1}), EmfRec(22, {1 + 24}), EmfRec(27, {20, 50}),
          EmfTextRec(0, 0, u"Hello")});
  EXPECT_EQ(f.player.logical_x, 20 + 46);
  EXPECT_EQ(f.player.logical_y, 50);
  EXPECT_NEAR(f.player.current_x, 660, 0.01);
}

TEST(MetafileText, AbsurdSizesStayWithinWhatReadersDraw) {
  // Log fonts of a huge, tiny or extreme height or width; with a window of a billion units on a
  // viewport of one a logical unit is a billionth of a pixel.
  auto font = [](int32_t height, int32_t width) {
    std::string r = EmfFontRec(1, height, 0, 400, 0, u"Arial");
    for (int i = 0; i < 4; ++i) r[16 + i] = static_cast<char>((static_cast<uint32_t>(width) >> (8 * i)) & 0xFF);
    return r;
  };
  const std::vector<std::string> tiny_units = {EmfRec(17, {8}), EmfRec(9, {1000000000, 1000000000}),
                                               EmfRec(11, {1, 1})};
  const struct {
    const char* what;
    std::vector<std::string> mapping;
    int32_t height, width;
    double em;
  } cases[] = {
      {"huge height", {}, 496691648, 0, kestrane::kMaxTextEm},
      {"most negative height", {}, INT32_MIN, 0, kestrane::kMaxTextEm},
      {"tiny units", tiny_units, -20, 0, kestrane::kMinTextEm},
      {"huge width", {}, -20, INT32_MAX, 200},
      {"most negative width", {}, -20, INT32_MIN, 200},
      {"width of a tiny font", tiny_units, -20, 1, kestrane::kMinTextEm},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerFixture f;
    std::vector<std::string> records = c.mapping;
    for (const std::string& r : {font(c.height, c.width), EmfRec(37, {1}), EmfTextRec(10, 20, u"Hi")})
      records.push_back(r);
    f.Play(records);
    const kestrane::TMetafilePainter& painter = f.player.Painter();
    EXPECT_NEAR(painter.FontSize(), c.em, 1e-9);
    EXPECT_LE(painter.FontSize() * painter.HorizontalScaling() / 100, kestrane::kMaxTextEm * (1 + 1e-12));
    EXPECT_GE(painter.HorizontalScaling(), 1);
  }
}

TEST(MetafileText, EscapementTurnsByWholeTurnsAreDropped) {
  for (auto [escapement, rotation] : {std::pair{3600 * 3 + 900, "0 1 -1 0  0 0 cm"}, std::pair{-3600, ""},
                                      std::pair{INT32_MAX, "0.0923 0.9957 -0.9957 0.0923  0 0 cm"}}) {
    SCOPED_TRACE(escapement);
    PlayerFixture f;
    const std::string& content =
        f.Play({EmfFontRec(1, -20, escapement, 400, 0, u"Arial"), EmfRec(37, {1}), EmfTextRec(10, 20, u"Hi")});
    if (*rotation) {
      EXPECT_NE(content.find(rotation), std::string::npos) << content;
    } else {
      EXPECT_EQ(content.find("cm"), std::string::npos) << content;
    }
  }
}

TEST(MetafileText, BrokenTextRecordsDrawNothing) {
  std::string past = EmfTextRec(10, 20, u"abc");
  past[44] = '\x40';  // 64 characters: past the record's end
  std::string dx_past = EmfTextRec(10, 20, u"ab", 0, {5, 5});
  dx_past[72] = '\x7F';  // advances past the end
  PlayerFixture f;
  // Only the last record, whole, is drawn.
  const std::string& content = f.Play({past, EmfRec(84, {0, 0, 0, 0, 1}), EmfRec(96, {0, 0, 0, 0, 1, 0, 0, 5}),
                                       EmfRec(108, {1, 2, 0x7FFFFFFF, 0x100}), dx_past, EmfTextRec(10, 20, u"ab")});
  EXPECT_EQ(Count(content, "Tj"), 1u) << content;
  EXPECT_NE(content.find("(ab)Tj"), std::string::npos) << content;
}

TEST(MetafileText, WmfTextRecordsBecomeEmfTextRecords) {
  // CREATEFONTINDIRECT "Arial" bold, then EXTTEXTOUT "abc" clipped to a box with advances, a
  // TEXTOUT of three bytes and one cut short of its coordinates.
  const std::string records[] = {
      WmfRec(0x02FB, {-20, 0, 0, 0, 700, 0, 0, 0, 0, 0x7241, 0x6169, 0x6C}), WmfRec(0x012D, {0}),
      WmfRec(0x0A32, {20, 10, 3, 4, 0, 0, 50, 50, 0x6261, 0x63, 7, 7, 7}), WmfRec(0x0521, {3, 0x6564, 0x66, 40, 10}),
      WmfRec(0x0521, {3, 0x6867, 0x69, 40})};
  PlayerFixture f;
  const std::string& content = PlayWmf(f, {records, records + 5});
  EXPECT_EQ(FaceNames(f), (std::vector<std::string>{"Arial [Bold]"}));
  EXPECT_NE(content.find("W n"), std::string::npos) << content;
  EXPECT_NE(content.find("(abc)Tj"), std::string::npos) << content;  // one run: a WMF's advances are not used
  EXPECT_NE(content.find("(def)Tj"), std::string::npos) << content;
  EXPECT_EQ(Count(content, "Tj"), 2u) << content;
}

}  // namespace
