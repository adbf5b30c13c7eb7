#include "platform/font_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "support/test_support.h"
#include "support/tool_paths.h"

namespace kestrane::platform {
namespace {

TEST(FontSystem, ArialResolvesToLiberationSansWithSaneMetrics) {
  const RealisedFont font = RealiseFont("Arial", kAnsiCharSet, false, false);
  EXPECT_EQ(font.family, "Liberation Sans");
  ASSERT_FALSE(font.path.empty());
  FontMetrics m;
  ASSERT_TRUE(GetFontMetrics(font, m));
  EXPECT_EQ(m.italic_angle, 0);
  EXPECT_NEAR(m.ascent, 728, 30);  // Arial's typographic ascent is 1854/2048 em
  EXPECT_NEAR(m.descent, -212, 30);
  EXPECT_LT(m.box_left, 0);
  EXPECT_LT(m.box_bottom, 0);
  EXPECT_GT(m.box_top, m.ascent);
  EXPECT_GT(m.box_right, 900);
  EXPECT_GT(m.avg_char_width, 300);
  EXPECT_GE(m.max_char_width, m.avg_char_width);
  EXPECT_EQ(m.first_char, 32);
  EXPECT_EQ(m.last_char, 255);
  EXPECT_EQ(m.pitch_and_family & kVariablePitchBit, kVariablePitchBit);
  EXPECT_EQ(m.char_set, kAnsiCharSet);

  std::vector<int32_t> widths;
  ASSERT_TRUE(GetCharWidths(font, 32, 128, widths));
  ASSERT_EQ(widths.size(), 97u);
  EXPECT_EQ(widths[0], 278);          // space
  EXPECT_EQ(widths[65 - 32], 667);    // A
  EXPECT_EQ(widths[128 - 32], 556);   // code 128 is the euro sign in Windows-1252
  EXPECT_EQ(GetWideCharWidth(font, u'A'), 667);
  EXPECT_EQ(GetTextWidth(font, "AA "), 667 + 667 + 278);
  EXPECT_FALSE(GetCharWidths(font, 10, 256, widths));
  EXPECT_FALSE(GetCharWidths(font, 20, 10, widths));
}

TEST(FontSystem, StylesAndFixedPitch) {
  const RealisedFont bold = RealiseFont("Arial", kAnsiCharSet, true, false);
  EXPECT_NE(bold.path.find("Bold"), std::string::npos) << bold.path;
  const RealisedFont italic = RealiseFont("Times New Roman", kAnsiCharSet, false, true);
  EXPECT_EQ(italic.family, "Liberation Serif");
  FontMetrics m;
  ASSERT_TRUE(GetFontMetrics(italic, m));
  EXPECT_LT(m.italic_angle, -50);  // leans right by some degrees

  const RealisedFont courier = RealiseFont("Courier New", kAnsiCharSet, false, false);
  EXPECT_EQ(courier.family, "Liberation Mono");
  ASSERT_TRUE(GetFontMetrics(courier, m));
  EXPECT_EQ(m.pitch_and_family & kVariablePitchBit, 0);
  EXPECT_EQ(GetWideCharWidth(courier, u'i'), 600);
  EXPECT_EQ(GetWideCharWidth(courier, u'W'), 600);
}

TEST(FontSystem, CyrillicRequestKeepsTheFamilyAndMeasuresCyrillic) {
  const RealisedFont font = RealiseFont("Times New Roman", 204, false, false);
  EXPECT_EQ(font.family, "Liberation Serif");
  FontMetrics m;
  ASSERT_TRUE(GetFontMetrics(font, m));
  EXPECT_EQ(m.char_set, 204);
  const int32_t cyrillic_a = GetWideCharWidth(font, u'\u0410');
  EXPECT_GT(cyrillic_a, 500);
  EXPECT_EQ(cyrillic_a, GetWideCharWidth(font, u'A'));  // Times: both 722
}

TEST(FontSystem, MatchingFamilyIsTheFamilyOrAReplacementBoundToIt) {
  const struct {
    const char* request;
    const char* family;
  } cases[] = {
      {"DejaVu Serif", "DejaVu Serif"},
      {"dejavu  serif", "DejaVu Serif"},         // case and blanks do not matter
      {"Bitstream Vera Serif", "DejaVu Serif"},  // the DejaVu fonts' own alias
      {"Arial", "Liberation Sans"},              // a metric-compatible twin
      {"No Such Family 4711", ""},               // only the default sans-serif face would do
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchingFamily(c.request), c.family) << c.request;
  // A generic family takes the face fontconfig draws it with, whichever that is here.
  for (const char* generic : {"sans-serif", "Serif", "monospace"}) EXPECT_NE(MatchingFamily(generic), "") << generic;
}

TEST(FontSystem, UnknownFaceFallsBackAndUnreadableFaceCountsZero) {
  const RealisedFont fallback = RealiseFont("No Such Family 4711", 1, false, false);
  EXPECT_FALSE(fallback.path.empty());

  RealisedFont broken;
  broken.path = "/nonexistent/font.ttf";
  FontMetrics m;
  m.ascent = 5;
  EXPECT_FALSE(GetFontMetrics(broken, m));
  EXPECT_EQ(m.ascent, 0);
  EXPECT_EQ(m.first_char, 0);
  EXPECT_EQ(m.last_char, 0);
  std::vector<int32_t> widths;
  EXPECT_FALSE(GetCharWidths(broken, 32, 40, widths));
  EXPECT_EQ(GetWideCharWidth(broken, u'A'), 0);
  EXPECT_EQ(GetTextWidth(broken, "abc"), 0);

  broken.path = "/etc/hostname";  // exists but is no font
  EXPECT_FALSE(GetFontMetrics(broken, m));
  broken.path = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
  broken.index = 7;  // no such face in the file
  EXPECT_FALSE(GetFontMetrics(broken, m));
}

TEST(FontSystem, EnumeratesInstalledFamilies) {
  const std::vector<std::string> families = EnumerateFontFamilies();
  EXPECT_TRUE(std::is_sorted(families.begin(), families.end()));
  EXPECT_NE(std::find(families.begin(), families.end(), "Liberation Sans"), families.end());
  EXPECT_NE(std::find(families.begin(), families.end(), "DejaVu Sans"), families.end());
}

TEST(FontSystem, CodePageBytes) {
  struct Case {
    int page;
    uint8_t byte;
    char16_t expected;
  } cases[] = {
      {1251, 192, u'\u0410'}, {1251, 255, u'\u044F'}, {1252, 128, u'\u20AC'},
      {1250, 138, u'\u0160'}, {1253, 193, u'\u0391'}, {1254, 208, u'\u011E'},
      {1255, 224, u'\u05D0'}, {1257, 192, u'\u0104'}, {1258, 254, u'\u20AB'},
      {437, 201, u'\u2554'},  {850, 155, u'\u00F8'},  {852, 133, u'\u016F'},
      {874, 161, u'\u0E01'},  {932, 65, u'A'},        {932, 0xB1, u'\uFF71'},
  };
  for (const Case& c : cases) {
    char16_t out = 0;
    EXPECT_TRUE(CodePageByteToWide(c.page, c.byte, out)) << c.page << " " << int(c.byte);
    EXPECT_EQ(out, c.expected) << c.page << " " << int(c.byte);
  }
  char16_t out = 0;
  EXPECT_FALSE(CodePageByteToWide(932, 0x82, out));  // lead byte of a double-byte character
  EXPECT_FALSE(CodePageByteToWide(4711, 65, out));
  EXPECT_FALSE(CodePageByteToWide(-1, 65, out));
  EXPECT_EQ(ScreenPixelsPerInchX(), 96);
}

// Whether a character is in a charset as fc-match prints it: blank-separated hexadecimal values
// and ranges ("20-7e a0-17f").
bool CharsetHas(const std::string& charset, char32_t character) {
  std::istringstream in(charset);
  for (std::string range; in >> range;) {
    const size_t dash = range.find('-');
    const unsigned long first = std::stoul(range.substr(0, dash), nullptr, 16);
    const unsigned long last = dash == std::string::npos ? first : std::stoul(range.substr(dash + 1), nullptr, 16);
    if (character >= first && character <= last) return true;
  }
  return false;
}

TEST(FontSystem, CharactersAFaceLacksTakeTheWidthOfTheFaceFontconfigDrawsThemWith) {
  // fc-match -s lists the faces fontconfig sorts for a request, as text renderers fall back on
  // them: a character takes its width in the first that has it; the missing glyph's width stays
  // only for a character no face has, and a control character is never looked for elsewhere.
  const RealisedFont font = RealiseFont("Arial", 178, false, false);  // Arabic, in Liberation Sans
  ASSERT_EQ(font.family, "Liberation Sans");
  std::string sorted;
  ASSERT_EQ(kestrane::test::RunCommand(kestrane::test::tool::kFcMatch +
                                           " -s --format '%{file}\t%{index}\t%{charset}\n' "
                                           "'Liberation Sans:weight=80:slant=0:scalable=true:lang=ar'",
                                       &sorted),
            0);
  const int32_t missing = GetWideCharWidth(font, 0xD800);  // a surrogate is the missing glyph
  enum Where { kOwnFace, kLaterFace, kNoFace };
  const struct {
    char32_t character;
    Where where;
  } cases[] = {{U'A', kOwnFace}, {0x0627, kLaterFace}, {0x0628, kLaterFace}, {0x2212, kOwnFace}, {0x0001, kNoFace}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.character));
    int32_t expected = missing;
    Where where = kNoFace;
    std::istringstream lines(sorted);
    for (std::string line; where == kNoFace && std::getline(lines, line);) {
      std::istringstream fields(line);
      RealisedFont face;
      std::string index, charset;
      std::getline(fields, face.path, '\t');
      std::getline(fields, index, '\t');
      std::getline(fields, charset);
      if (!CharsetHas(charset, c.character)) continue;
      face.index = std::stoi(index);
      expected = GetCharacterWidth(face, c.character);
      where = face.path == font.path ? kOwnFace : kLaterFace;
    }
    EXPECT_EQ(GetCharacterWidth(font, c.character), expected);
    EXPECT_EQ(where, c.where) << sorted;
    if (c.where == kLaterFace) {
      EXPECT_NE(expected, missing);
    }
  }
  // No face here has CJK: the missing glyph's width.
  EXPECT_EQ(GetCharacterWidth(font, 0x4E2D), missing);
  EXPECT_EQ(GetWideCharWidth(font, 0x0627), GetCharacterWidth(font, 0x0627));
  EXPECT_EQ(GetCharacterWidth(font, 0x110000), missing);
}

TEST(FontSystem, DoubleByteTextDecodesCharacterByCharacter) {
  const struct {
    int page;
    std::string bytes;
    std::u32string characters;
    std::vector<int> sizes;
  } cases[] = {
      {932, "\x82\xb1\x82\xf1X\xb1", U"\u3053\u3093X\uFF71", {2, 2, 1, 1}},  // kana, a half-width one
      {936, "T \xa1\xdc\x96|", U"T \u2264\u6771", {1, 1, 2, 2}},             // GBK beyond GB2312
      {949, "\xc7\xd1\xb1\xb9", U"\uD55C\uAD6D", {2, 2}},
      {950, "\xa4\xa4\xa4\xe5", U"\u4E2D\u6587", {2, 2}},
      // Bytes that do not decode: a lead byte before a blank, an unassigned pair, a lead byte at the end.
      {932, "\x82 a\x85\x40\x82", U"? a???", {1, 1, 1, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    std::vector<DecodedCharacter> decoded;
    ASSERT_TRUE(DecodeDoubleByteText(c.page, c.bytes, decoded));
    std::u32string characters;
    std::vector<int> sizes;
    for (const DecodedCharacter& d : decoded) {
      characters += d.character;
      sizes.push_back(d.bytes);
    }
    EXPECT_TRUE(characters == c.characters);
    EXPECT_EQ(sizes, c.sizes);
  }
  std::vector<DecodedCharacter> decoded{{U'x', 1}};
  EXPECT_FALSE(DecodeDoubleByteText(1252, "abc", decoded));
  EXPECT_TRUE(decoded.empty());
  EXPECT_TRUE(DecodeDoubleByteText(936, "", decoded));
  EXPECT_TRUE(decoded.empty());
}

}  // namespace
}  // namespace kestrane::platform
