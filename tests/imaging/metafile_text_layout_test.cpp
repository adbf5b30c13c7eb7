// Where the glyphs of metafile text stand, measured from the text operators a player writes and
// the fonts' /Widths: right-to-left glyphs at the reading start of their advances, marks on their
// letters, glyphs at the scaling a record's advances show for a font of a width of its own, and
// the font widths LibreOffice writes into WMF files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "engine/pdf_font.h"
#include "imaging/metafile/wmf_to_emf.h"
#include "imaging/metafile_test_helpers.h"
#include "support/test_support.h"

namespace {

using kestrane::TPDFFont;
using kestrane::test::BuildWmf;
using kestrane::test::EmfFontRec;
using kestrane::test::EmfRec;
using kestrane::test::EmfTextRec;
using kestrane::test::PlayerFixture;
using kestrane::test::WmfRec;

// One glyph drawn: where it starts and ends along its baseline, the baseline, the em, its font
// and its code.
struct TPlacedGlyph {
  double x0 = 0, x1 = 0, y = 0, em = 0;
  const TPDFFont* font = nullptr;
  uint8_t code = 0;
  bool Blank() const { return code == ' ' && !font->HasOwnEncoding(); }
};

// The items of a "(...)Tj" or "[...]TJ" line: each string's bytes, escapes undone, and each
// adjustment, in order (a string as bytes, an adjustment as its number).
struct TRunItem {
  bool adjustment = false;
  double value = 0;
  std::string bytes;
};

std::vector<TRunItem> RunItems(const std::string& line) {
  std::vector<TRunItem> items;
  for (size_t i = 0; i < line.size();) {
    const char c = line[i];
    if (c == '(') {
      TRunItem item;
      for (++i; i < line.size() && line[i] != ')'; ++i) {
        char b = line[i];
        if (b == '\\' && i + 1 < line.size()) {
          b = line[++i];
          const std::string escapes = "btnfr", values = "\b\t\n\f\r";
          if (const size_t e = escapes.find(b); e != std::string::npos) b = values[e];
        }
        item.bytes.push_back(b);
      }
      items.push_back(item);
      ++i;
    } else if (c == '-' || c == '.' || std::isdigit(static_cast<unsigned char>(c))) {
      size_t used = 0;
      items.push_back({true, std::stod(line.substr(i), &used), {}});
      i += used;
    } else {
      ++i;
    }
  }
  return items;
}

// Every glyph of the content's text runs, placed by the text matrix, the adjustments, the font's
// size and horizontal scaling and the /Widths.
std::vector<TPlacedGlyph> PlacedGlyphs(const std::string& content, const std::vector<TPDFFont*>& fonts) {
  std::vector<TPlacedGlyph> glyphs;
  std::istringstream lines(content);
  const TPDFFont* font = nullptr;
  double size = 0, scaling = 1, x = 0, y = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    if (words.empty()) continue;
    const std::string& op = words.back();
    if (op == "Tf" && words.size() == 3) {
      size = std::stod(words[1]);
      font = nullptr;
      for (const TPDFFont* candidate : fonts) {
        if ("/" + candidate->ResourceName() == words[0]) font = candidate;
      }
    } else if (op == "Tz" && words.size() == 2) {
      scaling = std::stod(words[0]) / 100;
    } else if (op == "Tm" && words.size() == 7) {
      x = std::stod(words[4]);
      y = std::stod(words[5]);
    } else if (font != nullptr && (op.size() >= 2 && (op.substr(op.size() - 2) == "Tj" || op.substr(op.size() - 2) == "TJ"))) {
      for (const TRunItem& item : RunItems(line)) {
        if (item.adjustment) x -= item.value / 1000 * size * scaling;
        for (char b : item.bytes) {
          const auto code = static_cast<uint8_t>(b);
          const double width = font->CharWidth(code) / 1000.0 * size * scaling;
          glyphs.push_back({x, x + width, y, size, font, code});
          x += width;
        }
      }
    }
  }
  return glyphs;
}

// The glyphs of each baseline, left to right.
std::map<double, std::vector<TPlacedGlyph>> Lines(const std::vector<TPlacedGlyph>& glyphs) {
  std::map<double, std::vector<TPlacedGlyph>> lines;
  for (const TPlacedGlyph& g : glyphs) lines[std::round(g.y * 1000) / 1000].push_back(g);
  for (auto& [y, line] : lines) {
    std::stable_sort(line.begin(), line.end(), [](const TPlacedGlyph& a, const TPlacedGlyph& b) { return a.x0 < b.x0; });
  }
  return lines;
}

std::string FixturePath(const std::string& name) { return std::string(KESTRANE_FIXTURES_DIR) + "/metafile/" + name; }

TEST(MetafileTextLayout, LibreOfficeRightToLeftLabelsNeitherOverlapNorPart) {
  // Arabic, Persian, Urdu and Hebrew labels as LibreOffice writes them (tests/fixtures/README.md):
  // each character's advance is its glyph's own, rounded to a pixel, but the last one read is
  // the run's measured width less the others, up to half an em more or less. Along each label's
  // baseline no two glyphs overlap or part by more than 0.06 em, and no glyph stands more than
  // 0.15 em from a blank beside it; each mark (a glyph that takes no room) stands on the letter
  // after it in the order shown, never to its right (readers take a mark right of its letter for
  // a glyph of its own). Letters of joined writing have the /Widths of the face that draws
  // them: in Arial, whose stand-in lacks Arabic, those of DejaVu Sans, which fontconfig draws them
  // with.
  PlayerFixture f;
  f.player.PlayRecords(kestrane::test::ReadFile(FixturePath("libreoffice_rtl.emf")));
  const auto lines = Lines(PlacedGlyphs(f.player.Painter().Buffer(), f.fonts));
  EXPECT_EQ(lines.size(), 38u);
  int marks = 0;
  for (const auto& [y, line] : lines) {
    SCOPED_TRACE(y);
    std::vector<TPlacedGlyph> letters;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i].x1 - line[i].x0 > 1e-9) {
        letters.push_back(line[i]);
      } else if (i + 1 < line.size()) {
        ++marks;  // on the glyph after it, at most two thousandths of an em to its left
        EXPECT_LE(line[i].x0, line[i + 1].x0 + 1e-9);
        EXPECT_NEAR(line[i].x0, line[i + 1].x0, 2e-3 * line[i].em);
      }
    }
    for (size_t i = 1; i < letters.size(); ++i) {
      const TPlacedGlyph &a = letters[i - 1], &b = letters[i];
      const double gap = (b.x0 - a.x1) / a.em;
      EXPECT_GE(gap, -0.06) << i;
      EXPECT_LE(gap, a.Blank() || b.Blank() ? 0.15 : 0.06) << i;
    }
  }
  EXPECT_GT(marks, 20);

  std::map<std::string, std::map<std::string, int32_t>> widths;  // face -> glyph name -> width
  for (const TPDFFont* font : f.fonts) {
    if (!font->HasOwnEncoding()) continue;
    for (int code = TPDFFont::kFirstOwnCode; code <= font->LastChar(); ++code) {
      widths[font->FaceName()][kestrane::test::NameOfCode(*font, code)] = font->CharWidth(code);
    }
  }
  int shared = 0;
  for (const auto& [name, width] : widths["Arial"]) {
    const auto dejavu = widths["DejaVu Sans"].find(name);
    if (dejavu == widths["DejaVu Sans"].end()) continue;
    ++shared;
    EXPECT_EQ(width, dejavu->second) << name;
  }
  EXPECT_GT(shared, 20);
}

// The horizontal scaling the content sets last.
double LastScaling(const std::string& content) {
  const size_t at = content.rfind(" Tz\n");
  if (at == std::string::npos) return 100;
  return std::stod(content.substr(content.rfind('\n', at - 1) + 1));
}

TEST(MetafileTextLayout, AdvancesSetTheScalingOfAFontWithAWidthOfItsOwn) {
  // Arial at an em of 200 logical units: a, b and d 111.2 wide (1139/2048), c 100 (1024/2048).
  // A record that gives every character an advance draws the glyphs of a font with a width of
  // its own at the median scaling those advances show, the last character's aside (writers give
  // it what the run's width leaves): here 133/111.2, 133/111.2 and 120/100, and GDI's font twice
  // as wide draws at twice the width. A font of the face's own width, or a record without
  // advances, keeps its scaling (the face's average character, 1208/2048 of an em, as wide as the
  // font's: 100 * 50 / 118). LibreOffice gives fonts the face's mean advance over printable ASCII
  // (105.4 here, to a unit) as their width: the glyphs keep their own width and the advances,
  // spread or not, only place them.
  const struct {
    const char* what;
    int32_t width;
    std::u16string text;
    std::vector<int32_t> advances;
    double scaling;
  } cases[] = {
      {"advances a fifth wider", 50, u"abcd", {133, 133, 120, 500}, 119.6},
      // Hebrew alef and bet, shown bet first, take DejaVu Sans's widths (fontconfig's face for
      // them): 668 and 578 thousandths of an em. The bet, read last, is aside: 160 / 133.6.
      {"the last one read aside in a right-to-left run", 50, u"\u05D0\u05D1", {160, 20}, 119.76},
      {"an even count: the mean of the middle two", 50, u"abc", {133, 120, 500}, 113.76},
      {"only one character", 50, u"a", {133}, 119.6},
      {"the face's own width", 0, u"abcd", {133, 133, 120, 500}, 100},
      {"no advances", 50, u"abcd", {}, 100 * 50 / (1208 / 2048.0 * 200)},
      {"GDI's font twice as wide", 236, u"abcd", {222, 222, 200, 222}, 199.6},
      {"LibreOffice's width, letters spread", 105, u"abcd", {200, 200, 200, 500}, 100},
      {"LibreOffice's width a unit off", 106, u"abcd", {200, 200, 200, 500}, 100},
      {"LibreOffice's width without advances", 105, u"abcd", {}, 100},
      {"two units off LibreOffice's width", 107, u"abcd", {200, 200, 200, 500}, 179.9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerFixture f;
    std::string font = EmfFontRec(1, -200, 0, 400, 0, u"Arial");
    for (int i = 0; i < 4; ++i) font[16 + i] = static_cast<char>(static_cast<uint32_t>(c.width) >> (8 * i));
    const std::string& content = f.Play({font, EmfRec(37, {1}), EmfTextRec(0, 300, c.text, 0, c.advances)});
    EXPECT_NEAR(LastScaling(content), c.scaling, 0.1) << content;
  }
}

uint32_t Le32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
  return v;
}

// The width of the font record that the conversion of a placeable WMF holding one font record
// of that height and width writes.
int32_t ConvertedFontWidth(int16_t height, int16_t width) {
  const std::string font = WmfRec(0x02FB, {height, width, 0, 0, 400, 0, 0, 0, 0x6941, 0x6C61, 0x0061});
  const std::string wmf = BuildWmf(0, 0, 100, 100, 96, {font});
  std::string emf;
  int w = 0, h = 0;
  EXPECT_TRUE(kestrane::ConvertPlaceableWmf(wmf, emf, w, h));
  for (size_t at = 0; at + 8 <= emf.size();) {
    const uint32_t type = Le32(emf, at), size = Le32(emf, at + 4);
    if (type == 82) return static_cast<int32_t>(Le32(emf, at + 16));
    if (size < 8) break;
    at += size;
  }
  return -1;
}

TEST(MetafileTextLayout, WmfFontWidthNextToItsHeightIsTheFacesOwn) {
  // LibreOffice writes the face's own width into WMF files as the font's height, or its height
  // and one: such a font draws at the face's own width. Other widths stand.
  const struct {
    int16_t height, width;
    int32_t converted;
  } cases[] = {{-278, 278, 0}, {-370, 371, 0}, {-370, 369, 0}, {20, -21, 0}, {-370, 372, 372},
               {-370, 100, 100}, {-370, 0, 0}, {0, 1, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(ConvertedFontWidth(c.height, c.width), c.converted) << c.height << " " << c.width;
  }
}

}  // namespace
