// Metafile text through the exports: hand-made EMF and placeable WMF text records are converted,
// the PDF passes qpdf and renders without complaints, the rendered glyphs (pdftocairo at 72 dpi: one picture pixel is one
// pixel) land where the font's metrics put them for each alignment and escapement, pdftotext
// reads the text back and pdffonts names the faces.
//
// Expected boxes come from the published metrics of Arial (2048 units an em; Liberation Sans
// has the same ones): cell ascent 1854, descent 434; advances H 1479, e 1139, l 455, o 1139;
// ink of "Hello": from 158 right of the start to 1049 into the "o", from the cap height 1466
// above the baseline to the overshoot 25 below it.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "support/library_exports.h"
#include "support/metafile_builder.h"
#include "support/test_support.h"
#include "support/tool_paths.h"

namespace tool = kestrane::test::tool;

namespace {

using namespace kestrane::test;

constexpr int kWidth = 200, kHeight = 120;
constexpr double kEm = 20;  // the fonts' em height in pixels
double Units(double arial_units) { return arial_units / 2048 * kEm; }
const double kAscent = Units(1854), kDescent = Units(434), kAdvance = Units(1479 + 1139 + 455 + 455 + 1139);

struct Box {
  double left, top, right, bottom;  // ink bounds in pixels, y downwards
};

// The ink of "Hello" whose baseline starts at (x, y), upright or turned a quarter to the left.
Box HelloInk(double x, double y, bool turned = false) {
  const double start = Units(158), end = Units(1479 + 1139 + 455 + 455 + 1049);
  const double up = Units(1466), down = Units(25);
  if (turned) return {x - up, y - end, x + down, y - start};
  return {x + start, y - up, x + end, y + down};
}

int Convert(const std::string& source, const std::string& target) {
  return Conversion{.source = source, .target = target, .compress = 1}.Run();
}

bool IsInk(const std::string& rgb, int width, int x, int y) {
  const size_t at = (static_cast<size_t>(y) * width + x) * 3;
  return static_cast<uint8_t>(rgb[at]) < 128 && static_cast<uint8_t>(rgb[at + 1]) < 128;
}

// The bounds of the dark pixels (pixel edges); all -1 when there are none.
Box InkBox(const std::string& rgb, int width, int height) {
  Box box{-1, -1, -1, -1};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (!IsInk(rgb, width, x, y)) continue;
      if (box.left < 0 || x < box.left) box.left = x;
      if (box.right < 0 || x + 1 > box.right) box.right = x + 1;
      if (box.top < 0) box.top = y;
      box.bottom = y + 1;
    }
  }
  return box;
}

std::string Output(const std::string& command) {
  std::string out;
  RunCommand(command, &out);
  return out;
}

std::string EmfFont(std::u16string face, int32_t escapement = 0, uint8_t char_set = 0) {
  return EmfFontRec(1, -20, escapement, 400, char_set, face);
}

struct TextCase {
  const char* what;
  std::vector<std::string> records;  // after the header of a 200 x 120 picture
  Box ink;
  const char* text;                  // what pdftotext finds
};

class MetafileTextConversionTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(LoadVorlenta(), nullptr); }

  // Converts, checks the file and answers the rendered pixels.
  std::string ConvertAndRender(const std::string& data, const std::string& name, std::string& pdf) {
    const std::string source = dir_.File(name);
    pdf = dir_.File(name + ".pdf");
    EXPECT_TRUE(WriteFile(source, data));
    EXPECT_EQ(Convert(source, pdf), 1);
    int w = 0, h = 0;
    std::string rgb = RenderCheckedPage(pdf, w, h);
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    return rgb;
  }

  // Converts the fixture metafile/STEM.EXTENSION (answering 1), checks that qpdf passes the PDF
  // and that both readers draw it without a complaint, and answers the PDF's path.
  std::string ConvertFixture(const std::string& stem, const std::string& extension) {
    const std::string pdf = dir_.File(stem + "_" + extension + ".pdf");
    EXPECT_EQ(Convert(std::string(KESTRANE_FIXTURES_DIR) + "/metafile/" + stem + "." + extension, pdf), 1);
    int w = 0, h = 0;
    RenderCheckedPage(pdf, w, h);
    return pdf;
  }

  void ExpectInk(const std::string& rgb, const Box& want) {
    const Box got = InkBox(rgb, kWidth, kHeight);
    EXPECT_NEAR(got.left, want.left, 1.5);
    EXPECT_NEAR(got.top, want.top, 1.5);
    EXPECT_NEAR(got.right, want.right, 1.5);
    EXPECT_NEAR(got.bottom, want.bottom, 1.5);
  }

  TempDir dir_;
};

std::string Align(uint32_t flags) { return EmfRec(22, {flags}); }

// Logical units of which an em of `em` pixels holds 1000, so that a run's advances can be the
// face's own widths exactly: a writer's rounding, which the player's layout of right-to-left text
// makes up for, plays no part. Each pixel is 1000 / em units.
std::vector<std::string> ThousandthsOfAnEm(int em) {
  return {EmfRec(17, {8}), EmfRec(9, {kWidth * 1000, kHeight * 1000}), EmfRec(11, {kWidth * em, kHeight * em})};
}

TEST_F(MetafileTextConversionTest, EmfTextLandsWhereItsMetricsPutIt) {
  const std::string font = EmfFont(u"Arial"), select = EmfRec(37, {1});
  const std::string hello = EmfTextRec(100, 60, u"Hello");
  const TextCase cases[] = {
      {"left, top", {font, select, hello}, HelloInk(100, 60 + kAscent), "Hello"},
      {"left, baseline", {font, select, Align(24), hello}, HelloInk(100, 60), "Hello"},
      {"left, bottom", {font, select, Align(8), hello}, HelloInk(100, 60 - kDescent), "Hello"},
      {"centre, baseline", {font, select, Align(6 + 24), hello}, HelloInk(100 - kAdvance / 2, 60), "Hello"},
      {"right, baseline", {font, select, Align(2 + 24), hello}, HelloInk(100 - kAdvance, 60), "Hello"},
      {"escapement 900",
       {EmfFont(u"Arial", 900), select, Align(24), EmfTextRec(100, 100, u"Hello")},
       HelloInk(100, 100, true),
       "Hello"},
      {"update position: the second text starts where the first ended",
       {font, select, Align(1 + 24), EmfRec(27, {20, 60}), EmfTextRec(0, 0, u"Hello"), EmfTextRec(0, 0, u"Hello")},
       {HelloInk(20, 60).left, HelloInk(20, 60).top, HelloInk(20 + kAdvance, 60).right, HelloInk(20, 60).bottom},
       "HelloHello"},
      {"advances of the record",
       {font, select, Align(24), EmfTextRec(100, 60, u"Hello", 0, {15, 15, 15, 15, 15})},
       {HelloInk(100, 60).left, HelloInk(100, 60).top, 160 + Units(1049), HelloInk(100, 60).bottom},
       nullptr},
      {"glyph indexes",
       {font, select, Align(24), EmfTextRec(100, 60, {43, 72, 79, 79, 82}, 0x10)},
       HelloInk(100, 60),
       "Hello"},
      {"face not installed: Arial",
       {EmfFont(u"No Such Face"), select, Align(24), hello},
       HelloInk(100, 60),
       "Hello"},
      {"clipping rectangle keeps the ink left of x 120",
       {font, select, Align(24), EmfTextRec(100, 60, u"Hello", 0x4, {}, {90, 30, 120, 70})},
       {HelloInk(100, 60).left, HelloInk(100, 60).top, 120, HelloInk(100, 60).bottom},
       nullptr},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string pdf;
    const std::string rgb = ConvertAndRender(BuildEmf(kWidth, kHeight, c.records), "text.EMF", pdf);
    ExpectInk(rgb, c.ink);
    if (c.text) {
      EXPECT_NE(Output(tool::kPdfToText + " " + ShellQuote(pdf) + " -").find(c.text), std::string::npos);
    }
  }
}

TEST_F(MetafileTextConversionTest, CyrillicTextKeepsItsCharacters) {
  // A Cyrillic font writes its text in code page 1251: the PDF font gets that page's encoding.
  for (uint8_t char_set : {uint8_t{204}, uint8_t{0}}) {
    SCOPED_TRACE(char_set);
    std::string pdf;
    const std::string rgb = ConvertAndRender(
        BuildEmf(kWidth, kHeight,
                 {EmfFontRec(1, -20, 0, 400, char_set, u"Times New Roman"), EmfRec(37, {1}), Align(24),
                  EmfTextRec(20, 60, u"Привет, мир")}),
        "cyrillic.EMF", pdf);
    EXPECT_NE(Output(tool::kPdfToText + " " + ShellQuote(pdf) + " -").find("Привет, мир"), std::string::npos);
    const Box ink = InkBox(rgb, kWidth, kHeight);
    EXPECT_NEAR(ink.left, 20.5, 1.5);
    EXPECT_NEAR(ink.top, 60 - Units(1341), 1.5);  // the cap height of Times New Roman
    EXPECT_NEAR(ink.bottom, 60 + Units(442), 1.5);  // the descender of "р"
    EXPECT_GT(ink.right, 100);
    EXPECT_NE(Output(tool::kPdfFonts + " " + ShellQuote(pdf)).find("TimesNewRoman"), std::string::npos);
  }
}

TEST_F(MetafileTextConversionTest, OpaqueBackgroundFillsTheTextCell) {
  // Red text on a blue cell: SETBKMODE opaque, SETBKCOLOR blue, SETTEXTCOLOR red.
  std::string pdf;
  const std::string rgb = ConvertAndRender(
      BuildEmf(kWidth, kHeight,
               {EmfFont(u"Arial"), EmfRec(37, {1}), Align(24), EmfRec(18, {2}), EmfRec(25, {0xFF0000}),
                EmfRec(24, {0x0000FF}), EmfTextRec(100, 60, u"Hello")}),
      "opaque.EMF", pdf);
  auto pixel = [&](int x, int y) {
    const size_t at = (static_cast<size_t>(y) * kWidth + x) * 3;
    return (static_cast<uint8_t>(rgb[at]) << 16) | (static_cast<uint8_t>(rgb[at + 1]) << 8) |
           static_cast<uint8_t>(rgb[at + 2]);
  };
  // The cell spans the advance and from the ascent above the baseline to the descent below it.
  EXPECT_EQ(pixel(101, static_cast<int>(60 - kAscent + 1)), 0x0000FF);
  EXPECT_EQ(pixel(static_cast<int>(100 + kAdvance - 1), static_cast<int>(60 + kDescent - 1)), 0x0000FF);
  EXPECT_EQ(pixel(static_cast<int>(100 + kAdvance + 2), 60), 0xFFFFFF);
  EXPECT_EQ(pixel(102, 52), 0xFF0000);  // the stem of the H
  EXPECT_EQ(pixel(100, static_cast<int>(60 + kDescent + 2)), 0xFFFFFF);
}

std::string WmfText(uint16_t function, const std::string& text, std::vector<int> head, std::vector<int> tail) {
  std::string r;
  std::vector<int> words = head;
  for (size_t i = 0; i < text.size(); i += 2) {
    words.push_back(static_cast<uint8_t>(text[i]) | (i + 1 < text.size() ? static_cast<uint8_t>(text[i + 1]) << 8 : 0));
  }
  words.insert(words.end(), tail.begin(), tail.end());
  Put32(r, static_cast<uint32_t>(3 + words.size()));
  Put16(r, function);
  for (int w : words) Put16(r, static_cast<uint16_t>(w));
  return r;
}

// CREATEFONTINDIRECT of a face in the given character set, em height 20.
std::string WmfFont(const std::string& face, uint8_t char_set, int escapement = 0) {
  std::string name = face;
  name.resize(32, '\0');
  return WmfText(0x02FB, name, {-20, 0, escapement, escapement, 400, 0, char_set << 8, 0, 0}, {});
}

TEST_F(MetafileTextConversionTest, PlaceableWmfTextRecordsDrawLikeTheirEmfRecords) {
  // One unit a pixel; TEXTOUT carries the count, the text, then y and x; EXTTEXTOUT y, x,
  // count, options, then the text; the Cyrillic bytes are Windows-1251, the Hebrew ones
  // Windows-1255 and the Arabic ones Windows-1256, stored in reading order and drawn in the order
  // shown, the Thai ones Windows-874 (`uconv -t windows-1256` and `-t windows-874` of the texts).
  const std::string select = WmfRec(0x012D, {0}), baseline = WmfRec(0x012E, {24});
  const std::string cyrillic = "\xCF\xF0\xE8\xE2\xE5\xF2";
  const std::string hebrew = "\xE0\xE1\xE2 \xE3\xE4";
  const std::string arabic = "\xE3\xD1\xCD\xC8\xC7 \xC8\xC7\xE1\xDA\xC7\xE1\xE3 45";
  const std::string thai = "\xCA\xC7\xD1\xCA\xB4\xD5";
  const TextCase cases[] = {
      {"TEXTOUT, left top",
       {WmfFont("Arial", 0), select, WmfText(0x0521, "Hello", {5}, {60, 100})},
       HelloInk(100, 60 + kAscent),
       "Hello"},
      {"EXTTEXTOUT, centre baseline",
       {WmfFont("Arial", 0), select, WmfRec(0x012E, {6 + 24}), WmfText(0x0A32, "Hello", {60, 100, 5, 0}, {})},
       HelloInk(100 - kAdvance / 2, 60),
       "Hello"},
      {"EXTTEXTOUT, escapement 900",
       {WmfFont("Arial", 0, 900), select, baseline, WmfText(0x0A32, "Hello", {100, 100, 5, 0}, {})},
       HelloInk(100, 100, true),
       "Hello"},
      {"Cyrillic font", {WmfFont("Arial", 204), select, baseline, WmfText(0x0521, cyrillic, {6}, {60, 20})},
       {-1, -1, -1, -1},
       "Привет"},
      {"Hebrew font, bytes in reading order",
       {WmfFont("DejaVu Sans", 177), select, baseline, WmfText(0x0521, hebrew, {6}, {60, 20})},
       {-1, -1, -1, -1},
       "אבג דה"},
      {"Arabic font, bytes in reading order",
       {WmfFont("Arial", 178), select, baseline, WmfText(0x0521, arabic, {16}, {60, 20})},
       {-1, -1, -1, -1},
       "مرحبا بالعالم 45"},
      {"Thai font",
       {WmfFont("Arial", 222), select, baseline, WmfText(0x0521, thai, {6}, {60, 20})},
       {-1, -1, -1, -1},
       "สวัสดี"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string pdf;
    const std::string rgb = ConvertAndRender(BuildWmf(0, 0, kWidth, kHeight, 96, c.records), "text.WMF", pdf);
    if (c.ink.left >= 0) ExpectInk(rgb, c.ink);
    // pdftotext marks the embedded runs of a right-to-left line (the digits here).
    std::string read = Output(tool::kPdfToText + " " + ShellQuote(pdf) + " -");
    for (const std::string mark : {"\u202A", "\u202B", "\u202C"}) {
      for (size_t at; (at = read.find(mark)) != std::string::npos;) read.erase(at, mark.size());
    }
    EXPECT_NE(read.find(c.text), std::string::npos) << read;
  }
}

TEST_F(MetafileTextConversionTest, FontsNameTheirFaces) {
  std::string pdf;
  ConvertAndRender(BuildEmf(kWidth, kHeight,
                            {EmfFontRec(1, -20, 0, 700, 0, u"Arial"), EmfRec(37, {1}), EmfTextRec(10, 10, u"Bold"),
                             EmfFontRec(2, -20, 0, 400, 0, u"Courier New"), EmfRec(37, {2}),
                             EmfTextRec(10, 40, u"Mono"), EmfRec(37, {0x8000000C}), EmfTextRec(10, 70, u"Stock")}),
                   "fonts.EMF", pdf);
  const std::string fonts = Output(tool::kPdfFonts + " " + ShellQuote(pdf));
  for (const char* name : {"Arial,Bold", "CourierNew", "TimesNewRoman"}) {
    EXPECT_NE(fonts.find(name), std::string::npos) << name << "\n" << fonts;
  }
  const std::string text = Output(tool::kPdfToText + " " + ShellQuote(pdf) + " -");
  for (const char* word : {"Bold", "Mono", "Stock"}) EXPECT_NE(text.find(word), std::string::npos) << word;
}

TEST_F(MetafileTextConversionTest, SymbolTextReadsAndDrawsAsGreek) {
  // Inkscape writes Greek in the Symbol face as the Symbol font's codes: "Xeskep abgd" is
  // "Ξεσκεπ αβγδ" there. The PDF's standard Symbol font draws Greek glyphs with the published
  // Symbol metrics (1/1000 em): advances X 645, e 439, s 603, k 549, e 439, p 549, space 250,
  // a 631, b 549, g 411; the Xi's ink starts 50 right of its origin, the delta's ends at 481, the
  // beta reaches 741 above the baseline and the gamma 225 below it.
  std::string pdf;
  const std::string rgb = ConvertAndRender(
      BuildEmf(kWidth, kHeight, {EmfFont(u"Symbol"), EmfRec(37, {1}), Align(24), EmfTextRec(20, 60, u"Xeskep abgd")}),
      "symbol.EMF", pdf);
  EXPECT_NE(Output(tool::kPdfToText + " " + ShellQuote(pdf) + " -").find("Ξεσκεπ αβγδ"), std::string::npos);
  const std::string fonts = Output(tool::kPdfFonts + " " + ShellQuote(pdf));
  EXPECT_NE(fonts.find("Symbol                               Type 1"), std::string::npos) << fonts;
  const double em = kEm / 1000;
  const Box ink = InkBox(rgb, kWidth, kHeight);
  EXPECT_NEAR(ink.left, 20 + 50 * em, 1.5);
  EXPECT_NEAR(ink.right, 20 + (5065 + 481) * em, 1.5);
  EXPECT_NEAR(ink.top, 60 - 741 * em, 1.5);
  EXPECT_NEAR(ink.bottom, 60 + 225 * em, 1.5);
}

TEST_F(MetafileTextConversionTest, MissingFaceTakesTheReplacementFontconfigBinds) {
  // DejaVu Serif stands in for Bitstream Vera Serif with the same metrics; the PDF names it.
  std::string pdf;
  ConvertAndRender(
      BuildEmf(kWidth, kHeight, {EmfFont(u"Bitstream Vera Serif"), EmfRec(37, {1}), EmfTextRec(10, 10, u"Serif")}),
      "vera.EMF", pdf);
  const std::string fonts = Output(tool::kPdfFonts + " " + ShellQuote(pdf));
  EXPECT_NE(fonts.find("DejaVuSerif"), std::string::npos) << fonts;
  EXPECT_EQ(fonts.find("Arial"), std::string::npos) << fonts;
}

// DejaVu Sans's advance widths (1000 units an em) of the letters used below.
double DejaVuSansWidth(char16_t c) {
  switch (c) {
    case u'O': return 787;
    case u'r': return 411;
    case u'i':
    case u'l': return 278;
    case u'g':
    case u'p': return 635;
    case u'n': return 634;
    case u'a': return 613;
    case u'o': return 612;
    case u'e': return 615;
    case u'k': return 579;
    case u'-': return 361;
    default: return 318;  // the blank
  }
}

TEST_F(MetafileTextConversionTest, GenericFamilyDrawsWithFontconfigsFaceAndReadsAsWords) {
  // SVG editors write "sans-serif" and place the glyphs at the advances of the face fontconfig
  // draws it with (DejaVu Sans, which the setup installs): that face is used, so the glyphs fill
  // their advances and readers find whole words.
  const std::u16string text = u"Original rope-like";
  std::vector<int32_t> advances;
  for (char16_t c : text) advances.push_back(static_cast<int32_t>(std::lround(DejaVuSansWidth(c) * kEm / 1000)));
  std::string pdf;
  ConvertAndRender(BuildEmf(kWidth, kHeight,
                            {EmfFont(u"sans-serif"), EmfRec(37, {1}), Align(24), EmfTextRec(10, 60, text, 0, advances)}),
                   "generic.EMF", pdf);
  const std::string fonts = Output(tool::kPdfFonts + " " + ShellQuote(pdf));
  EXPECT_NE(fonts.find("DejaVuSans"), std::string::npos) << fonts;
  EXPECT_NE(Output(tool::kPdfToText + " " + ShellQuote(pdf) + " -").find("Original rope-like"), std::string::npos);
}

// Arial's advance widths (2048 units an em) of the letters used below.
double ArialWidth(char16_t c) {
  switch (c) {
    case u'O': return 1593;
    case u'r':
    case u'-': return 682;
    case u'i':
    case u'l': return 455;
    case u' ': return 569;
    case u'k': return 1024;
    default: return 1139;  // g n a o p e
  }
}

TEST_F(MetafileTextConversionTest, RunsWithAdvancesReadAsWholeWords) {
  // Advances rounded to whole pixels, as drawing programs write them, and one run spaced out by
  // two pixels a letter: readers find the words, and every glyph lands where a text record of
  // its own at the same place draws it.
  const std::u16string text = u"Original rope-like";
  for (int spacing : {0, 2}) {
    SCOPED_TRACE(spacing);
    std::vector<int32_t> advances;
    std::vector<std::string> one_run = {EmfFont(u"Arial"), EmfRec(37, {1}), Align(24)}, glyphs = one_run;
    int x = 10;
    for (char16_t c : text) {
      advances.push_back(static_cast<int32_t>(std::lround(Units(ArialWidth(c)))) + spacing);
      glyphs.push_back(EmfTextRec(x, 60, std::u16string(1, c)));
      x += advances.back();
    }
    one_run.push_back(EmfTextRec(10, 60, text, 0, advances));
    std::string pdf, glyphs_pdf;
    const std::string rgb = ConvertAndRender(BuildEmf(kWidth, kHeight, one_run), "run.EMF", pdf);
    const std::string reference = ConvertAndRender(BuildEmf(kWidth, kHeight, glyphs), "glyphs.EMF", glyphs_pdf);
    if (spacing == 0) {
      EXPECT_NE(Output(tool::kPdfToText + " " + ShellQuote(pdf) + " -").find("Original rope-like"), std::string::npos);
    }
    int differing = 0;
    for (size_t i = 0; i < rgb.size(); ++i)
      differing += std::abs(int(uint8_t(rgb[i])) - int(uint8_t(reference[i]))) > 32;
    EXPECT_EQ(differing, 0);
  }
}

TEST_F(MetafileTextConversionTest, LibreOfficeLabelsOfSeveralScriptsReadAsWritten) {
  // Six labels LibreOffice wrote (tests/fixtures/README.md): each is one run with advances that
  // no single code page shows whole. Readers find every letter, in the order written.
  const std::string pdf = ConvertFixture("libreoffice_labels", "emf");
  const std::string text = Output(tool::kPdfToText + " " + ShellQuote(pdf) + " -");
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(text.substr(at, end - at));
  }
  ASSERT_GE(lines.size(), 6u) << text;
  const char* labels[] = {"Länge λ = 500 nm bei 20 °C", "Longueur d'onde λ à 20 °C", "Größe Δt, Winkel α",
                          "Привет, Ελλάδα", "Ελληνικά Русский ÄÖÜ"};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(lines[i], labels[i]);
  // Hebrew between Latin and Greek, in the order written (poppler marks the right-to-left word).
  EXPECT_EQ(lines[5].rfind("Hello ", 0), 0u) << lines[5];
  EXPECT_LT(lines[5].find("שלום"), lines[5].find("Ελλάδα")) << lines[5];
  EXPECT_NE(lines[5].find("Ελλάδα"), std::string::npos) << lines[5];
}

// Page 1 drawn by mutool at 72 dots per inch, as raw RGB pixels; empty on failure.
std::string RenderWithMutool(const std::string& pdf, int& width, int& height);
int DifferingPixels(const std::string& a, const std::string& b);

// Advance widths (2048 units an em) of the labels' characters, read from the fonts with FreeType:
// Arial's (Liberation Sans has the same ones) and DejaVu Sans's. The Arabic letters of "مرحبا"
// have the widths of the joined forms they take in it (meem initial, reh final, hah initial,
// beh medial, alef final), as a writer that shapes the text measures them; the forms too.
const std::map<char16_t, int> kArialLabelWidths = {
    {u' ', 569},  {u'\'', 391}, {u',', 569},  {u'0', 1139}, {u'5', 1139}, {u'=', 1196}, {u'C', 1479}, {u'G', 1593},
    {u'L', 1139}, {u'W', 1933}, {u'i', 455},  {u'k', 1024}, {u'm', 1706}, {u'r', 682},  {u't', 569},  {u'°', 819},
    {u'Ä', 1366}, {u'Ö', 1593}, {u'Ü', 1479}, {u'ß', 1251}, {u'Δ', 1368}, {u'Ε', 1366}, {u'ά', 1184}, {u'α', 1184},
    {u'δ', 1140}, {u'ι', 455},  {u'κ', 1024}, {u'λ', 1024}, {u'ν', 1024}, {u'П', 1472}, {u'Р', 1366}, {u'в', 1088},
    {u'и', 1144}, {u'й', 1144}, {u'к', 896},  {u'с', 1024}, {u'т', 938},  {u'у', 1024},
};  // any other letter: 1139
const std::map<char16_t, int> kDejaVuSansLabelWidths = {
    {u' ', 651},  {u'H', 1540}, {u'e', 1260}, {u'l', 569},  {u'o', 1253}, {u'ו', 558}, {u'ל', 1164},
    {u'ם', 1359}, {u'ש', 1451}, {u'ا', 624},  {u'ب', 618},  {u'ح', 1266}, {u'ر', 1130}, {u'م', 1097},
    {u'\uFE8E', 624}, {u'\uFE92', 618}, {u'\uFEA3', 1266}, {u'\uFEAE', 1130}, {u'\uFEE3', 1097},
};

// pdftotext's lines of a PDF, blanks and the marks around right-to-left runs taken out.
std::vector<std::string> ReadLines(const std::string& pdf) {
  const std::string text = Output(tool::kPdfToText + " -enc UTF-8 " + ShellQuote(pdf) + " -");
  std::vector<std::string> lines;
  std::string line;
  for (size_t at = 0; at < text.size();) {
    if (text[at] == '\n' || text[at] == '\f') {
      if (!line.empty()) lines.push_back(line);
      line.clear();
      ++at;
    } else if (text[at] == ' ') {
      ++at;
    } else if (text.compare(at, 2, "\xE2\x80") == 0 && at + 2 < text.size() &&
               (text[at + 2] == '\xAA' || text[at + 2] == '\xAB' || text[at + 2] == '\xAC')) {
      at += 3;  // U+202A..U+202C
    } else {
      line.push_back(text[at++]);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The characters of UTF-8 text (which the readers write).
std::u32string Utf32(const std::string& text) {
  std::u32string characters;
  for (size_t at = 0; at < text.size();) {
    const auto lead = static_cast<uint8_t>(text[at]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length && at + k < text.size(); ++k) c = (c << 6) | (static_cast<uint8_t>(text[at + k]) & 0x3F);
    characters.push_back(c);
    at += length;
  }
  return characters;
}

// The words pdftotext places on the page and the page's width: each word's left and right edge.
std::vector<std::pair<double, double>> WordEdges(const std::string& pdf, double& page_width) {
  const std::string boxes = Output(tool::kPdfToText + " -bbox " + ShellQuote(pdf) + " -");
  page_width = std::stod(boxes.substr(boxes.find("<page width=\"") + 13));
  std::vector<std::pair<double, double>> edges;
  for (size_t at = boxes.find("<word xMin=\""); at != std::string::npos; at = boxes.find("<word xMin=\"", at + 1)) {
    const double left = std::stod(boxes.substr(at + 12));
    const double right = std::stod(boxes.substr(boxes.find("xMax=\"", at) + 6));
    edges.emplace_back(left, right);
  }
  return edges;
}

TEST_F(MetafileTextConversionTest, LibreOfficeLabelsOfCharactersNoSingleBytePageHoldsReadAsWritten) {
  // Labels LibreOffice wrote (tests/fixtures/README.md) of signs, Vietnamese, CJK and kana, which
  // no Windows single-byte page holds, as EMF runs with advances and as WMF text in double-byte
  // character sets; and an Arabic label in a face that lacks Arabic, anchored at its right end
  // near the right edge of the picture. Every label reads as written, blanks aside; the Arabic
  // one by its words (poppler shows the colon between them as it orders the line), which all lie
  // on the page. Both readers draw every page without a complaint.
  const std::string symbols = "T≤20°C,p≥1bar,x≠0";
  const std::vector<std::string> emf_labels = {
      symbols, "√2≈1.414,∑x,∫fdx,∞", "Input→Output,Δp=−5kPa", "ℓ=2µm←→↑↓", "TiếngViệt:Ngườiđiđường",
      "Exit出口非常口", "Ausgang→Выход", "こんにちは", symbols};
  // The WMF draws the labels of the Liberation Serif and DejaVu Sans faces with single-byte
  // character sets as polygons.
  const std::vector<std::string> wmf_labels = {symbols, "Exit出口非常口", "Ausgang→Выход", "こんにちは", symbols};
  for (const auto& [name, labels] : {std::pair{"emf", emf_labels}, std::pair{"wmf", wmf_labels}}) {
    SCOPED_TRACE(name);
    const std::string pdf = ConvertFixture("libreoffice_symbols", name);
    std::vector<std::string> lines = ReadLines(pdf);
    ASSERT_EQ(lines.size(), labels.size() + 1) << Output(tool::kPdfToText + " " + ShellQuote(pdf) + " -");
    for (size_t i = 0; i < labels.size(); ++i) EXPECT_EQ(lines[i], labels[i]);
    for (const char* word : {"العربية", "مرحبا", "بالعالم"}) {
      EXPECT_NE(lines.back().find(word), std::string::npos) << lines.back();
    }
    double page_width = 0;
    for (const auto& [left, right] : WordEdges(pdf, page_width)) {
      EXPECT_GE(left, 0);
      EXPECT_LE(right, page_width);
    }
  }
}

TEST_F(MetafileTextConversionTest, LibreOfficeArabicLabelsReadAsWritten) {
  // Arabic labels LibreOffice wrote (tests/fixtures/README.md), in DejaVu Sans, which has Arabic,
  // and in faces whose stand-ins lack it, as EMF runs with advances and as WMF text in the Arabic
  // character set: drawn in the forms of joined writing, each reads back as written in pdftotext,
  // letters with hamza and madda, lam-alef ligatures, Persian and Urdu letters and digits alike,
  // blanks aside. mutool reads the same characters (in the order shown). Both readers draw the
  // pages without a complaint.
  const std::vector<std::string> arabic = {"أهلاوسهلاإلىالمدرسة،مسؤول،رئيس،آمن،ماء،هيئة", "السلاملأنإلالآلئقاللا",
                                           "خانۀما،گئۓ", "رقم١٢٣و۴۵۶"};
  std::vector<std::string> emf_labels;
  for (int face = 0; face < 2; ++face) emf_labels.insert(emf_labels.end(), arabic.begin(), arabic.end());
  for (int face = 0; face < 2; ++face) emf_labels.insert(emf_labels.end(), arabic.begin(), arabic.begin() + 2);
  emf_labels.push_back("Emoji😀👍🚀done");
  std::vector<std::string> wmf_labels;
  for (int face = 0; face < 4; ++face) wmf_labels.insert(wmf_labels.end(), arabic.begin(), arabic.begin() + 2);
  for (const auto& [name, labels] : {std::pair{"emf", emf_labels}, std::pair{"wmf", wmf_labels}}) {
    SCOPED_TRACE(name);
    const std::string pdf = ConvertFixture("libreoffice_arabic", name);
    EXPECT_EQ(ReadLines(pdf), labels) << Output(tool::kPdfToText + " " + ShellQuote(pdf) + " -");
    std::string mutool = Output(tool::kMutool + " draw -q -F txt " + ShellQuote(pdf) + " 2>/dev/null");
    std::string written;
    for (const std::string& label : labels) written += label;
    std::u32string read = Utf32(mutool), expected = Utf32(written);
    read.erase(std::remove_if(read.begin(), read.end(), [](char32_t c) { return c <= U' '; }), read.end());
    std::sort(read.begin(), read.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_TRUE(read == expected) << mutool;
  }
}

TEST_F(MetafileTextConversionTest, LabelsOfSeveralScriptsKeepTheirLetters) {
  // Labels as LibreOffice writes them: one UTF-16 run each in an ANSI font at the face's advances
  // (in thousandths of the em, so that they are exact), or without advances. No single code page
  // shows any of them whole.
  // Every glyph lands where a text record of its own at the same place and advance draws it (a
  // right-to-left one at the end of its advance), in poppler and in mupdf, and readers find the label as it was written. Hebrew and Arabic show right to left
  // (in DejaVu Sans, which readers find those letters in), Arabic in its joined forms, and read in
  // the order written.
  const struct {
    const char* what;
    std::u16string face, text, shown;  // shown: the characters in the order shown, when not the same
    const char* read;
  } cases[] = {
      {"Greek in a German label", u"Arial", u"Länge λ = 500 nm bei 20 °C", u"", "Länge λ = 500 nm bei 20 °C"},
      {"Greek in a French label", u"Arial", u"Longueur d'onde λ à 20 °C", u"", "Longueur d'onde λ à 20 °C"},
      {"Greek capital and small", u"Arial", u"Größe Δt, Winkel α", u"", "Größe Δt, Winkel α"},
      {"Cyrillic and Greek", u"Arial", u"Привет, Ελλάδα", u"", "Привет, Ελλάδα"},
      {"Greek, Cyrillic and umlauts", u"Arial", u"Ελληνικά Русский ÄÖÜ", u"", "Ελληνικά Русский ÄÖÜ"},
      {"Latin, Hebrew and Arabic", u"DejaVu Sans", u"Hello שלום مرحبا", u"Hello \uFE8E\uFE92\uFEA3\uFEAE\uFEE3 םולש",
       "שלום مرحبا"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto& widths = c.face == u"Arial" ? kArialLabelWidths : kDejaVuSansLabelWidths;
    auto advance = [&](char16_t ch) {
      const auto found = widths.find(ch);
      return static_cast<int32_t>(std::lround((found != widths.end() ? found->second : 1139) * 1000 / 2048.0));
    };
    std::vector<std::string> head = ThousandthsOfAnEm(12);
    head.insert(head.end(), {EmfFontRec(1, -1000, 0, 400, 0, c.face), EmfRec(37, {1}), Align(24)});
    std::vector<std::string> one_run = head, glyphs = head, plain = head;
    std::vector<int32_t> advances;
    for (char16_t ch : c.text) advances.push_back(advance(ch));
    const int32_t start = 8 * 1000 / 12, baseline = 60 * 1000 / 12;
    one_run.push_back(EmfTextRec(start, baseline, c.text, 0, advances));
    plain.push_back(EmfTextRec(start, baseline, c.text));
    int32_t x = start;
    for (char16_t ch : c.shown.empty() ? c.text : c.shown) {
      if (ch != u' ') glyphs.push_back(EmfTextRec(x, baseline, std::u16string(1, ch), 0, {advance(ch)}));
      x += advance(ch);
    }
    x = x * 12 / 1000;  // in pixels
    ASSERT_LT(x, kWidth);
    std::string pdf, glyphs_pdf, plain_pdf;
    const std::string rgb = ConvertAndRender(BuildEmf(kWidth, kHeight, one_run), "label.EMF", pdf);
    const std::string reference = ConvertAndRender(BuildEmf(kWidth, kHeight, glyphs), "glyphs.EMF", glyphs_pdf);
    ConvertAndRender(BuildEmf(kWidth, kHeight, plain), "plain.EMF", plain_pdf);
    EXPECT_GT(InkBox(reference, kWidth, kHeight).right, x - 12);
    EXPECT_EQ(DifferingPixels(rgb, reference), 0);
    int w = 0, h = 0;
    const std::string mupdf = RenderWithMutool(pdf, w, h), mupdf_reference = RenderWithMutool(glyphs_pdf, w, h);
    ASSERT_FALSE(mupdf.empty());
    EXPECT_EQ(DifferingPixels(mupdf, mupdf_reference), 0);
    for (const std::string& written : {pdf, plain_pdf}) {
      const std::string text = Output(tool::kPdfToText + " " + ShellQuote(written) + " -");
      EXPECT_NE(text.find(c.read), std::string::npos) << text;
      EXPECT_EQ(text.find('?'), std::string::npos) << text;
    }
  }
}

// Page 1 drawn by mutool at 72 dots per inch, as raw RGB pixels; empty on failure.
std::string RenderWithMutool(const std::string& pdf, int& width, int& height) {
  TempDir dir;
  const std::string png = dir.File("page.png");
  if (RunCommand(tool::kMutool + " draw -q -r 72 -c rgb -o " + ShellQuote(png) + " " + ShellQuote(pdf)) != 0) return {};
  return DecodeImageRgb(png, width, height);
}

int DifferingPixels(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return -1;
  int differing = 0;
  for (size_t i = 0; i < a.size(); ++i) differing += std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i]))) > 32;
  return differing;
}

TEST_F(MetafileTextConversionTest, GlyphsAfterControlCharactersLandAtTheirAdvances) {
  // A tab or another control character in a run with advances draws nothing, and the glyphs
  // after it land where text records of their own at the same places draw them, in poppler and
  // in mupdf, in a TrueType face and in the standard Symbol font.
  const struct {
    const char* what;
    std::u16string face, text;
  } cases[] = {
      {"tab, TrueType face", u"Arial", u"AB\tCD"},
      {"start of heading, TrueType face", u"Arial", u"AB\x01" u"CD"},
      {"tab, Symbol face", u"Symbol", u"ab\tgd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> one_run = {EmfFont(c.face), EmfRec(37, {1}), Align(24)}, glyphs = one_run;
    one_run.push_back(EmfTextRec(20, 60, c.text, 0, std::vector<int32_t>(c.text.size(), 30)));
    for (size_t i = 0; i < c.text.size(); ++i) {
      if (c.text[i] >= 32) glyphs.push_back(EmfTextRec(20 + 30 * static_cast<int32_t>(i), 60, c.text.substr(i, 1)));
    }
    std::string pdf, glyphs_pdf;
    const std::string rgb = ConvertAndRender(BuildEmf(kWidth, kHeight, one_run), "run.EMF", pdf);
    const std::string reference = ConvertAndRender(BuildEmf(kWidth, kHeight, glyphs), "glyphs.EMF", glyphs_pdf);
    EXPECT_GT(InkBox(reference, kWidth, kHeight).right, 20 + 4 * 30);  // the D is drawn
    EXPECT_EQ(DifferingPixels(rgb, reference), 0);
    int w = 0, h = 0;
    const std::string mupdf = RenderWithMutool(pdf, w, h), mupdf_reference = RenderWithMutool(glyphs_pdf, w, h);
    ASSERT_FALSE(mupdf.empty());
    EXPECT_EQ(DifferingPixels(mupdf, mupdf_reference), 0);
  }
}

// DejaVu Sans's advance widths (1000 units an em) of Hebrew letters and the Latin ones above.
double DejaVuSansHebrewWidth(char16_t c) {
  switch (c) {
    case u'ש': return 708;
    case u'ל': return 568;
    case u'ו': return 272;
    case u'ם': return 664;
    case u'ע': return 626;
    default: return DejaVuSansWidth(c);
  }
}

TEST_F(MetafileTextConversionTest, RightToLeftTextDrawsInDisplayOrder) {
  // Hebrew as LibreOffice and Inkscape store it, in reading order, at the face's advances (in
  // thousandths of the em, exact): each glyph lands where a text record of its own draws it in the
  // order shown (written out here),
  // and readers find the words in reading order. The paragraph runs right to left only with
  // ETO_RTLREADING (0x80).
  const struct {
    const char* what;
    std::u16string text;
    uint32_t options;
    std::u16string shown;
    const char* read;
  } cases[] = {
      {"two words", u"שלום עולם", 0, u"םלוע םולש", "שלום עולם"},
      {"right-to-left paragraph", u"שלום pen", 0x80, u"pen םולש", nullptr},
      {"left-to-right paragraph", u"שלום pen", 0, u"םולש pen", nullptr},
  };
  auto advance = [](char16_t c) { return static_cast<int32_t>(DejaVuSansHebrewWidth(c)); };
  const auto pixel = static_cast<int32_t>(1000 / kEm);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> one_run = ThousandthsOfAnEm(static_cast<int>(kEm));
    one_run.insert(one_run.end(), {EmfFontRec(1, -1000, 0, 400, 0, u"DejaVu Sans"), EmfRec(37, {1}), Align(24)});
    std::vector<std::string> glyphs = one_run;
    std::vector<int32_t> advances;
    for (char16_t ch : c.text) advances.push_back(advance(ch));
    one_run.push_back(EmfTextRec(20 * pixel, 60 * pixel, c.text, c.options, advances));
    int32_t x = 20 * pixel;
    for (char16_t ch : c.shown) {
      glyphs.push_back(EmfTextRec(x, 60 * pixel, std::u16string(1, ch)));
      x += advance(ch);
    }
    std::string pdf, glyphs_pdf;
    const std::string rgb = ConvertAndRender(BuildEmf(kWidth, kHeight, one_run), "hebrew.EMF", pdf);
    const std::string reference = ConvertAndRender(BuildEmf(kWidth, kHeight, glyphs), "glyphs.EMF", glyphs_pdf);
    EXPECT_GT(InkBox(reference, kWidth, kHeight).right, 80);
    EXPECT_EQ(DifferingPixels(rgb, reference), 0);
    if (c.read) {
      EXPECT_NE(Output(tool::kPdfToText + " " + ShellQuote(pdf) + " -").find(c.read), std::string::npos);
    }
  }
}

// EXTTEXTOUTA of the bytes at (x, y).
std::string EmfBytesRec(int32_t x, const std::string& bytes, uint32_t options = 0, std::vector<int32_t> advances = {},
                        int32_t y = 60) {
  std::u16string codes;
  for (char b : bytes) codes.push_back(static_cast<uint8_t>(b));
  return EmfTextRec(x, y, codes, options, advances, {0, 0, 0, 0}, false);
}

TEST_F(MetafileTextConversionTest, ControlBytesCountAtTheWidthReadersDrawThem) {
  // Readers draw a byte below Arial's FirstChar (the blank) as nothing, 750/1000 of an em wide
  // (the font's /MissingWidth; 15 pixels here). A run without advances is aligned and moves the
  // current position at that width: its "AB" lands where the reference's does.
  const std::string font = EmfFont(u"Arial"), select = EmfRec(37, {1}), two = "\x01\x01", four = two + two;
  const struct {
    const char* what;
    std::vector<std::string> run, reference;
  } cases[] = {
      {"right", {Align(2 + 24), EmfBytesRec(180, four + "AB")}, {Align(2 + 24), EmfBytesRec(180, "AB")}},
      {"centre", {Align(6 + 24), EmfBytesRec(100, two + "AB" + two)}, {Align(6 + 24), EmfBytesRec(100, "AB")}},
      {"current position, left",
       {Align(1 + 24), EmfRec(27, {20, 60}), EmfBytesRec(0, four), EmfBytesRec(0, "AB")},
       {Align(24), EmfBytesRec(80, "AB")}},
      {"current position, right",
       {Align(1 + 2 + 24), EmfRec(27, {180, 60}), EmfBytesRec(0, two), EmfBytesRec(0, "AB")},
       {Align(2 + 24), EmfBytesRec(150, "AB")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> run = {font, select}, reference = run;
    run.insert(run.end(), c.run.begin(), c.run.end());
    reference.insert(reference.end(), c.reference.begin(), c.reference.end());
    std::string pdf, reference_pdf;
    const std::string rgb = ConvertAndRender(BuildEmf(kWidth, kHeight, run), "run.EMF", pdf);
    const std::string expected = ConvertAndRender(BuildEmf(kWidth, kHeight, reference), "reference.EMF", reference_pdf);
    EXPECT_GT(InkBox(expected, kWidth, kHeight).right, 0);
    EXPECT_EQ(DifferingPixels(rgb, expected), 0);
  }
  // An opaque background spans the control bytes: blue from 20 to 20 + 26.7 + 30 pixels (below
  // the baseline, clear of the glyphs).
  std::string pdf;
  const std::string rgb = ConvertAndRender(
      BuildEmf(kWidth, kHeight,
               {font, select, Align(24), EmfRec(18, {2}), EmfRec(25, {0xFF0000}), EmfBytesRec(20, "AB" + two)}),
      "background.EMF", pdf);
  auto pixel = [&](int x, int y) {
    const size_t at = (static_cast<size_t>(y) * kWidth + x) * 3;
    return (static_cast<uint8_t>(rgb[at]) << 16) | (static_cast<uint8_t>(rgb[at + 1]) << 8) |
           static_cast<uint8_t>(rgb[at + 2]);
  };
  EXPECT_EQ(pixel(21, 62), 0x0000FF);
  EXPECT_EQ(pixel(75, 62), 0x0000FF);
  EXPECT_EQ(pixel(78, 62), 0xFFFFFF);
}

TEST_F(MetafileTextConversionTest, RightToLeftBytesDrawInDisplayOrder) {
  // EXTTEXTOUTA in a Hebrew font (Windows-1255: alef E0, bet E1, gimel E2, dalet E3, he E4) and
  // in an Arabic one (Windows-1256: beh C8, yeh ED, teh CA), bytes in reading order at DejaVu
  // Sans's advances (in thousandths of the em, exact): each glyph lands where a record of its own
  // draws it in the order shown (the reverse here; Arabic letters in their joined forms, teh
  // final, yeh medial, beh initial), and readers find the words in reading order.
  const struct {
    const char* what;
    uint8_t char_set;
    std::string text;
    std::vector<int32_t> advances;
    const char* read;
    std::u16string forms;  // the glyphs shown, left to right, where they are not the bytes'
    int differing;         // pixels: cairo draws the glyphs of a run and glyphs alone a trace apart
  } cases[] = {
      {"Hebrew", 177, "\xE0\xE1\xE2 \xE3\xE4", {668, 578, 412, 318, 546, 653}, "אבג דה", u"", 0},
      {"Arabic", 178, "\xC8\xED\xCA", {278, 302, 982}, "بيت", u"\uFE96\uFEF4\uFE91", 8},  // the forms' widths
  };
  const auto pixel = static_cast<int32_t>(1000 / kEm);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> one_run = ThousandthsOfAnEm(static_cast<int>(kEm));
    one_run.insert(one_run.end(), {EmfFontRec(1, -1000, 0, 400, c.char_set, u"DejaVu Sans"), EmfRec(37, {1}), Align(24)});
    std::vector<std::string> glyphs = one_run;
    one_run.push_back(EmfBytesRec(20 * pixel, c.text, 0, c.advances, 60 * pixel));
    int32_t x = 20 * pixel;
    for (size_t i = c.text.size(); i-- > 0;) {
      const size_t shown = c.text.size() - 1 - i;
      glyphs.push_back(c.forms.empty() ? EmfBytesRec(x, c.text.substr(i, 1), 0, {}, 60 * pixel)
                                       : EmfTextRec(x, 60 * pixel, c.forms.substr(shown, 1)));
      x += c.advances[i];
    }
    std::string pdf, glyphs_pdf;
    const std::string rgb = ConvertAndRender(BuildEmf(kWidth, kHeight, one_run), "bytes.EMF", pdf);
    const std::string reference = ConvertAndRender(BuildEmf(kWidth, kHeight, glyphs), "glyphs.EMF", glyphs_pdf);
    EXPECT_GT(InkBox(reference, kWidth, kHeight).right, 40);
    EXPECT_LE(DifferingPixels(rgb, reference), c.differing);
    if (c.read) {
      EXPECT_NE(Output(tool::kPdfToText + " " + ShellQuote(pdf) + " -").find(c.read), std::string::npos);
    }
  }
}

TEST_F(MetafileTextConversionTest, TextOfExtremeDeviceAspectsRendersWithoutComplaints) {
  // The header's device size in pixels and millimetres gives the aspect of its pixels, by which
  // text is widened. An aspect whose frame cannot be written draws no text; within, the glyphs
  // are held to widths readers draw, also at the largest em on the tallest picture.
  auto with_field = [](std::string emf, size_t at, uint32_t value) {
    std::string bits;
    Put32(bits, value);
    return emf.replace(at, 4, bits);
  };
  const std::string hello = EmfTextRec(0, 60, u"Hello");
  const std::vector<std::string> records = {EmfFont(u"Arial"), EmfRec(37, {1}), Align(24), hello};
  const std::vector<std::string> largest = {EmfFontRec(1, INT32_MIN, 0, 400, 0, u"Arial"), EmfRec(37, {1}), Align(24),
                                            EmfTextRec(0, 7200, u"Hi", 0, {4, 4})};
  enum Ink { kNone, kSome, kAny };
  const struct {
    const char* what;
    std::string emf;
    Ink ink;
  } cases[] = {
      {"2^30 pixels across", with_field(BuildEmf(kWidth, kHeight, records), 72, 0x40000000), kNone},
      {"2^31 - 1 millimetres across", with_field(BuildEmf(kWidth, kHeight, records), 80, 0x7FFFFFFF), kNone},
      {"pixels twice as wide", with_field(BuildEmf(kWidth, kHeight, records), 80, 2 * 254), kSome},
      {"pixels twice as wide, largest em", with_field(BuildEmf(10, 14400, largest), 80, 2 * 254), kAny},
      {"pixels 48 times as wide, largest em", with_field(BuildEmf(10, 14400, largest), 80, 48 * 254), kAny},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string source = dir_.File("aspect.EMF"), pdf = dir_.File("aspect.pdf");
    ASSERT_TRUE(WriteFile(source, c.emf));
    ASSERT_EQ(Convert(source, pdf), 1);
    int w = 0, h = 0;
    const std::string rgb = RenderCheckedPage(pdf, w, h, 72);
    ASSERT_FALSE(rgb.empty());
    if (c.ink != kAny) {
      EXPECT_EQ(InkBox(rgb, w, h).left >= 0, c.ink == kSome);
    }
  }
}

TEST_F(MetafileTextConversionTest, AbsurdFontSizesRenderWithoutComplaints) {
  // On the tallest picture (14,400 points high), log fonts of absurd heights and widths, the
  // extreme escapements and reference points, and a mapping whose unit is a billionth of a
  // pixel: readers draw every page at 72 dots per inch without a word.
  auto font = [](int32_t height, int32_t width, int32_t escapement) {
    std::string r = EmfFontRec(1, height, escapement, 400, 0, u"Arial");
    for (int i = 0; i < 4; ++i) r[16 + i] = static_cast<char>((static_cast<uint32_t>(width) >> (8 * i)) & 0xFF);
    return r;
  };
  const std::string tiny_units = EmfRec(17, {8}) + EmfRec(9, {1000000000, 1000000000}) + EmfRec(11, {1, 1});
  const struct {
    const char* what;
    std::string records;
  } cases[] = {
      {"height 496,691,648", font(496691648, 0, 0)},
      {"most negative height", font(INT32_MIN, 0, 0)},
      {"height 0 and 1", font(0, 0, 0) + EmfRec(37, {1}) + EmfTextRec(0, 100, u"Hi") + font(1, 0, 0)},
      {"widest width", font(-20, INT32_MAX, 0)},
      {"huge height and width", font(-496691648, INT32_MAX, 0)},
      {"extreme escapements",
       font(-496691648, 0, INT32_MIN) + EmfRec(37, {1}) + EmfTextRec(0, 100, u"Hi") + font(-20, 0, INT32_MAX)},
      {"tiny units", tiny_units + font(-20, 1, 0)},
      {"far reference point",
       font(-20, 0, 0) + EmfRec(37, {1}) + EmfTextRec(INT32_MAX, INT32_MIN, u"Hi", 0, {INT32_MAX, 5})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string source = dir_.File("absurd.EMF"), pdf = dir_.File("absurd.pdf");
    ASSERT_TRUE(WriteFile(
        source, BuildEmf(10, 14400, {c.records, EmfRec(37, {1}), Align(24), EmfTextRec(0, 7200, u"Hi", 0, {4, 4})})));
    ASSERT_EQ(Convert(source, pdf), 1);
    std::string report;
    EXPECT_TRUE(QpdfCheckClean(pdf, &report)) << report;
    EXPECT_EQ(PdfRenderComplaints(pdf, 72), "");
  }
}

}  // namespace
