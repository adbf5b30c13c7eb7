// Labels as LibreOffice lays them out, through the exports: right-to-left labels read back as
// written, and glyphs keep the face's own width whatever width LibreOffice writes for the font.
// The PDFs pass qpdf, pdftocairo and mutool draw them without a complaint, and mutool's trace
// tells where it puts each glyph and at what size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/ink.h"
#include "support/library_exports.h"
#include "support/test_support.h"
#include "support/tool_paths.h"

namespace tool = kestrane::test::tool;

namespace {

using namespace kestrane::test;

std::string Output(const std::string& command) {
  std::string out;
  RunCommand(command, &out);
  return out;
}

// How pdftotext reads a label back: exactly; blanks aside, where it moves the blanks around the
// Arabic comma or digits inside Arabic as it orders the line; or, blanks aside, as its words from
// the last to the first, where a Latin word stands between Arabic ones: the record asks for a line
// shown left to right, its words as they are read, and pdftotext reads the line from the right.
enum class TReading { kExact, kBlanksAside, kWordsFromTheLast };

struct TLabel {
  const char* text;
  TReading reading = TReading::kExact;
};

// The labels of libreoffice_rtl.svg, in order: ten phrases in DejaVu Sans at 14 pixels and in
// Arial at 28, then Urdu, Persian, Hebrew, harakat, the Arabic comma and question mark, digits and
// Latin inside Arabic, bold and italic, marks between lam and alef, and ﷺ.
const std::vector<TLabel> kTenLabels = {{"أهلا وسهلا"},    {"شكرا جزيلا"}, {"الخدمات"},         {"المدخل الرئيسي"},
                                        {"الخادم الرئيسي"}, {"هذا مثلا"},   {"مساء الخير"},      {"شارع الملك فيصل"},
                                        {"التقرير السنوي"}, {"ذخیره تغییرات"}};
const std::vector<TLabel> kOtherLabels = {{"پاکستان زندہ باد"},
                                          {"خوش آمدید"},
                                          {"דוח שנתי"},
                                          {"שמור שינויים"},
                                          {"עִבְרִית"},
                                          {"عَلَيْكُمْ"},
                                          {"مُحَمَّدٌ رَسُولُ"},
                                          {"نعم، لا", TReading::kBlanksAside},
                                          {"هل أنت متأكد؟"},
                                          {"سعر ١٢٣ ريال", TReading::kBlanksAside},
                                          {"ملف PDF جديد", TReading::kWordsFromTheLast},
                                          {"الإصدار 2.5 متاح", TReading::kBlanksAside},
                                          {"الخدمات"},
                                          {"مساء الخير"},
                                          {"إلّا أنّ"},
                                          {"كلّا"},
                                          {"لِأَنَّ الطَّالِبَ"},
                                          {"قال ﷺ"}};

class MetafileLabelLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(LoadVorlenta(), nullptr); }

  // Converts the fixture metafile/NAME (answering 1), checks that qpdf passes the PDF and that
  // both readers draw it without a complaint, and answers the PDF's path.
  std::string Convert(const std::string& name) {
    const std::string pdf = dir_.File(name + ".pdf");
    const std::string source = std::string(KESTRANE_FIXTURES_DIR) + "/metafile/" + name;
    EXPECT_EQ((Conversion{.source = source, .target = pdf, .compress = 1}.Run()), 1);
    int w = 0, h = 0;
    RenderCheckedPage(pdf, w, h);
    return pdf;
  }

  TempDir dir_;
};

// pdftotext's lines of a PDF, without the marks it sets around runs of one direction
// (U+202A..U+202C) and blanks at either end; `blanks` false takes every blank out.
std::vector<std::string> TextLines(const std::string& pdf, bool blanks) {
  std::string text = Output(tool::kPdfToText + " -enc UTF-8 " + ShellQuote(pdf) + " -");
  for (const char* mark : {"\u202A", "\u202B", "\u202C"}) {
    for (size_t at; (at = text.find(mark)) != std::string::npos;) text.erase(at, 3);
  }
  std::vector<std::string> lines;
  std::string line;
  for (char c : text + "\n") {
    if (c != '\n' && c != '\f') {
      if (c != ' ' || blanks) line.push_back(c);
      continue;
    }
    line.erase(0, line.find_first_not_of(' '));
    line.erase(line.find_last_not_of(' ') + 1);
    if (!line.empty()) lines.push_back(line);
    line.clear();
  }
  return lines;
}

std::string WithoutBlanks(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

std::string WordsFromTheLast(const std::string& text) {
  std::string reversed;
  std::istringstream in(text);
  for (std::string word; in >> word;) reversed = word + reversed;
  return reversed;
}

void ExpectLabels(const std::string& pdf, const std::vector<TLabel>& labels) {
  const std::vector<std::string> lines = TextLines(pdf, true);
  ASSERT_EQ(lines.size(), labels.size()) << Output(tool::kPdfToText + " " + ShellQuote(pdf) + " -");
  for (size_t i = 0; i < labels.size(); ++i) {
    switch (labels[i].reading) {
      case TReading::kExact: EXPECT_EQ(lines[i], labels[i].text) << i; break;
      case TReading::kBlanksAside: EXPECT_EQ(WithoutBlanks(lines[i]), WithoutBlanks(labels[i].text)) << i; break;
      case TReading::kWordsFromTheLast: EXPECT_EQ(WithoutBlanks(lines[i]), WordsFromTheLast(labels[i].text)) << i; break;
    }
  }
}

// The characters of a UTF-8 text, each as its UTF-8 bytes, sorted.
std::vector<std::string> SortedCharacters(const std::string& text) {
  std::vector<std::string> characters;
  for (size_t at = 0; at < text.size();) {
    size_t length = 1;
    while (at + length < text.size() && (text[at + length] & 0xC0) == 0x80) ++length;
    characters.push_back(text.substr(at, length));
    at += length;
  }
  std::sort(characters.begin(), characters.end());
  return characters;
}

// mutool reads the labels' characters (in the order shown, so only the characters are compared),
// blanks aside.
void ExpectMutoolReadsLabelCharacters(const std::string& pdf, const std::vector<TLabel>& labels) {
  std::string written;
  for (const TLabel& label : labels) written += WithoutBlanks(label.text);
  std::string read = Output(tool::kMutool + " draw -q -F txt " + ShellQuote(pdf) + " 2>/dev/null");
  read.erase(std::remove_if(read.begin(), read.end(), [](char c) { return c == ' ' || c == '\n' || c == '\f'; }),
             read.end());
  EXPECT_TRUE(SortedCharacters(read) == SortedCharacters(written)) << read;
}

TEST_F(MetafileLabelLayoutTest, LibreOfficeRightToLeftLabelsReadAsWritten) {
  // Labels LibreOffice wrote (tests/fixtures/README.md), the glyphs of their right-to-left runs at
  // the reading start of their advances and the marks on their letters: pdftotext reads each one
  // as written, a mark between lam and alef in its place and ﷺ as itself; mutool reads the same
  // characters (in the order shown). The WMF writes the labels Windows-1256 and -1255 show as text.
  std::vector<TLabel> emf_labels = kTenLabels;
  emf_labels.insert(emf_labels.end(), kTenLabels.begin(), kTenLabels.end());
  emf_labels.insert(emf_labels.end(), kOtherLabels.begin(), kOtherLabels.end());
  const std::string emf = Convert("libreoffice_rtl.emf");
  ExpectLabels(emf, emf_labels);
  ExpectMutoolReadsLabelCharacters(emf, emf_labels);

  // The WMF draws the labels no Windows page shows (Persian, ﷺ, the Arabic-Indic digits) as
  // polygons.
  std::vector<TLabel> wmf_labels;
  for (int face = 0; face < 2; ++face) wmf_labels.insert(wmf_labels.end(), kTenLabels.begin(), kTenLabels.end() - 1);
  for (const TLabel& label : kOtherLabels) {
    const std::string text = label.text;
    if (text != "خوش آمدید" && text != "سعر ١٢٣ ريال" && text != "قال ﷺ") wmf_labels.push_back(label);
  }
  ExpectLabels(Convert("libreoffice_rtl.wmf"), wmf_labels);
}

// A glyph as mutool's trace shows it: the text rendering matrix's horizontal and vertical scale on
// the page, where its origin stands (in the matrix's space, and across the page) and the text it
// stands for.
struct TTracedGlyph {
  double width_scale = 0, height_scale = 0, x = 0, y = 0, size = 0, page_x = 0;
  std::string text;
};

double Number(const std::smatch& match, int group) { return std::stod(match[group].str()); }

std::vector<TTracedGlyph> TracedGlyphs(const std::string& pdf) {
  const std::string trace = Output(tool::kMutool + " trace " + ShellQuote(pdf) + " 2>/dev/null");
  static const std::regex text_re(
      "<fill_text[^>]* transform=\"([-.0-9e]+) [-.0-9e]+ [-.0-9e]+ ([-.0-9e]+) ([-.0-9e]+)");
  static const std::regex span_re("<span [^>]*trm=\"([-.0-9e]+) [-.0-9e]+ [-.0-9e]+ ([-.0-9e]+)\"");
  static const std::regex glyph_re("<g unicode=\"([^\"]*)\"[^>]* x=\"([-.0-9e]+)\" y=\"([-.0-9e]+)\"");
  std::vector<TTracedGlyph> glyphs;
  double page_x = 1, page_y = 1, across = 1, page_left = 0, trm_x = 0, trm_y = 0;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, text_re)) {
      page_x = std::fabs(Number(m, 1));
      page_y = std::fabs(Number(m, 2));
      across = Number(m, 1);
      page_left = Number(m, 3);
    } else if (std::regex_search(line, m, span_re)) {
      trm_x = Number(m, 1);
      trm_y = Number(m, 2);
    } else if (std::regex_search(line, m, glyph_re)) {
      glyphs.push_back({trm_x * page_x, trm_y * page_y, Number(m, 2), Number(m, 3), trm_y,
                        page_left + Number(m, 2) * across, m[1].str()});
    }
  }
  return glyphs;
}

TEST_F(MetafileLabelLayoutTest, LibreOfficeFontWidthsDrawTheFacesOwnWidth) {
  // "Sales report" at 12, 16, 21, 24, 28, 32, 40, 45 and 60 pixels, as LibreOffice writes it
  // (tests/fixtures/README.md): at 21, 32 and 45 pixels it gives the font a width of its own, in
  // EMF files its average over printable ASCII, in WMF files the font's height. Every EMF glyph is
  // drawn within 5 % of its own width at its height, and every WMF label within 2 % of its natural
  // width in the face's stand-in (widths of "Sales repor" in 1/2048 em, read with fontTools from
  // Liberation Sans, Liberation Serif, DejaVu Sans and Liberation Mono), where pdftotext reads it.
  const struct {
    const char* face;
    int natural;
  } faces[] = {{"arial", 10473}, {"times", 9156}, {"dejavu", 11599}, {"courier", 13519}};
  for (const auto& face : faces) {
    SCOPED_TRACE(face.face);
    const std::string stem = std::string("libreoffice_widths_") + face.face;
    const std::vector<TTracedGlyph> emf = TracedGlyphs(Convert(stem + ".emf"));
    EXPECT_EQ(emf.size(), 9u * 12);
    for (const TTracedGlyph& g : emf) EXPECT_NEAR(g.width_scale / g.height_scale, 1, 0.05) << g.text << " " << g.size;

    const std::string wmf_pdf = Convert(stem + ".wmf");
    const std::vector<TTracedGlyph> wmf = TracedGlyphs(wmf_pdf);
    ASSERT_EQ(wmf.size(), 9u * 12);
    for (size_t label = 0; label < 9; ++label) {
      const TTracedGlyph &first = wmf[12 * label], &last = wmf[12 * label + 11];
      EXPECT_EQ(first.text + last.text, "St");
      EXPECT_NEAR((last.x - first.x) / first.size / (face.natural / 2048.0), 1, 0.02) << label;
    }
    // The words pdftotext finds on the page, each whole.
    const std::string boxes = Output(tool::kPdfToText + " -bbox " + ShellQuote(wmf_pdf) + " -");
    std::map<std::string, int> words;
    static const std::regex word_re("<word [^>]*>([^<]*)</word>");
    for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word_re); it != std::sregex_iterator(); ++it) {
      ++words[(*it)[1].str()];
    }
    EXPECT_EQ(words, (std::map<std::string, int>{{"Sales", 9}, {"report", 9}}));
  }
}

// Each EXTTEXTOUTW label of an EMF: the em of its font in logical units and its advances.
struct TEmfLabel {
  double em = 0;
  std::vector<int32_t> advances;
};

std::vector<TEmfLabel> EmfLabels(const std::string& path) {
  const std::string emf = ReadFile(path);
  auto field = [&emf](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(emf[at + i]);
    return static_cast<int32_t>(v);
  };
  std::vector<TEmfLabel> labels;
  double em = 0;
  for (size_t r = 0; r + 8 <= emf.size() && field(r + 4) >= 8; r += field(r + 4)) {
    if (field(r) == 82) em = std::abs(field(r + 12));  // EXTCREATEFONTINDIRECTW: the log font's height
    if (field(r) != 84) continue;                        // EXTTEXTOUTW
    TEmfLabel label{em, {}};
    for (int i = 0; i < field(r + 44); ++i) label.advances.push_back(field(r + field(r + 72) + 4 * i));
    labels.push_back(label);
  }
  return labels;
}

TEST_F(MetafileLabelLayoutTest, LibreOfficeSmallPicturesDrawTheFacesOwnWidth) {
  // "Sales report 2024" and "تقرير المبيعات" at 8, 10 and 13 pixels, in pictures a few labels
  // high (tests/fixtures/README.md). LibreOffice gives the fonts at 8 and 10 pixels a width of
  // their own, the face's mean advance over printable ASCII, and the advances in whole pixels; it
  // truncates the device's size to whole millimetres, up to a ninth of the picture's height,
  // and gives it to the micrometre as well. Every glyph is drawn within 5 % of its own width, and
  // pdftotext reads both labels whole.
  for (const char* face : {"arial", "dejavu", "times", "courier"}) {
    for (int size : {8, 10, 13}) {
      const std::string name = std::string("libreoffice_small_") + face + "_" + std::to_string(size) + ".emf";
      SCOPED_TRACE(name);
      const std::string pdf = Convert(name);
      const std::vector<TTracedGlyph> glyphs = TracedGlyphs(pdf);
      EXPECT_EQ(glyphs.size(), 17u + 14);
      for (const TTracedGlyph& g : glyphs) EXPECT_NEAR(g.width_scale / g.height_scale, 1, 0.05) << g.text;
      ExpectLabels(pdf, {{"Sales report 2024"}, {"تقرير المبيعات"}});
    }
  }
}

TEST_F(MetafileLabelLayoutTest, LibreOfficeSpacedLettersKeepTheirWidthWhereTheAdvancesPutThem) {
  // "Text length adjusted" at 21, 32 and 45 pixels, its letters spread by SVG's textLength, as
  // LibreOffice writes it: fonts of a width of their own and advances that spread the letters.
  // Every glyph is drawn within 5 % of its own width, where the advances put it (to 0.05 em).
  for (const char* face : {"arial", "times"}) {
    const std::string name = std::string("libreoffice_spaced_") + face + ".emf";
    SCOPED_TRACE(name);
    const std::vector<TTracedGlyph> glyphs = TracedGlyphs(Convert(name));
    const std::vector<TEmfLabel> labels = EmfLabels(std::string(KESTRANE_FIXTURES_DIR) + "/metafile/" + name);
    ASSERT_EQ(labels.size(), 3u);
    ASSERT_EQ(glyphs.size(), 3u * 20);
    for (size_t label = 0; label < labels.size(); ++label) {
      const TTracedGlyph& first = glyphs[20 * label];
      double along = 0;  // ems from the first glyph's origin
      for (size_t i = 0; i < 20; ++i) {
        const TTracedGlyph& g = glyphs[20 * label + i];
        EXPECT_NEAR(g.width_scale / g.height_scale, 1, 0.05) << label << " " << g.text;
        EXPECT_NEAR((g.page_x - first.page_x) / first.height_scale, along, 0.05) << label << " " << g.text;
        along += labels[label].advances[i] / labels[label].em;
      }
    }
  }
}

// For each line of ink from the top (rows with ink, gaps of less than 6 rows bridged), the number
// of its connected pieces of ink with at least 5 % of the largest one's pixels: the parts of words
// that a reader draws apart, dots and marks left out.
std::vector<int> InkPiecesPerLine(const TInk& ink) {
  std::vector<std::pair<int, int>> lines;
  for (int y = 0, blank = 0; y < ink.height; ++y) {
    bool any = false;
    for (int x = 0; x < ink.width && !any; ++x) any = ink.At(x, y);
    if (!any) {
      ++blank;
      continue;
    }
    if (lines.empty() || blank >= 6) lines.push_back({y, y});
    lines.back().second = y + 1;
    blank = 0;
  }
  std::vector<int> pieces;
  for (const auto& [top, bottom] : lines) {
    const std::vector<int> sizes = InkPieceSizes(ink, top, bottom, top, bottom);
    const int largest = *std::max_element(sizes.begin(), sizes.end());
    pieces.push_back(static_cast<int>(std::count_if(sizes.begin(), sizes.end(), [&](int s) { return 20 * s >= largest; })));
  }
  return pieces;
}

TEST_F(MetafileLabelLayoutTest, LibreOfficePersianAndUrduLettersJoinAsLibreOfficeDrawsThem) {
  // Persian and Urdu labels LibreOffice wrote (tests/fixtures/README.md), with ی, ک, ھ and the
  // others at the start, in the middle and at the end of words: pdftocairo draws each label in as
  // many pieces as it draws LibreOffice's own PDF of the same drawing (the forms of ی and ک in the
  // middle of a word joined to their neighbours, not standing alone), and both readers read the
  // letters as written, no presentation form among them. (DejaVu Sans has no ۀ: LibreOffice draws
  // it as heh and hamza, Kestrane a box, one piece either way.)
  const std::vector<TLabel> labels = {{"این کتابخانه تبدیل می‌کند"}, {"سلام دنیا پژوهش"},
                                      {"یکی کیک پیکان"},             {"گچ چگونه ژیان"},
                                      {"خانهٔ ما، خانۀ نو", TReading::kBlanksAside}, {"پکڑیں ٹھیک چھوٹا"},
                                      {"پیچ کوچک تیک"},              {"یکشنبه"}};
  const std::string pdf = Convert("libreoffice_persian.emf");
  ExpectLabels(pdf, labels);
  ExpectMutoolReadsLabelCharacters(pdf, labels);
  for (const std::string& text : {Output(tool::kPdfToText + " -enc UTF-8 " + ShellQuote(pdf) + " -"),
                                  Output(tool::kMutool + " draw -q -F txt " + ShellQuote(pdf) + " 2>/dev/null")}) {
    for (const std::string& c : SortedCharacters(text)) {
      // U+FB50..U+FDFF and U+FE70..U+FEFF are EF AD 90..EF B7 BF and EF B9 B0..EF BB BF in UTF-8.
      const bool form = c.size() == 3 && static_cast<unsigned char>(c[0]) == 0xEF &&
                        ((c.compare("\xEF\xAD\x90") >= 0 && c.compare("\xEF\xB7\xBF") <= 0) ||
                         (c.compare("\xEF\xB9\xB0") >= 0 && c.compare("\xEF\xBB\xBF") <= 0));
      EXPECT_FALSE(form) << c;
    }
  }
  // One pixel of the drawing is two of the image in both: Kestrane's page has a point for each
  // pixel of the metafile, LibreOffice's three quarters of a point.
  const std::vector<int> drawn = InkPiecesPerLine(RenderInk(pdf, "-r 144"));
  const std::vector<int> reference = InkPiecesPerLine(
      RenderInk(std::string(KESTRANE_FIXTURES_DIR) + "/metafile/libreoffice_persian.pdf", "-r 192"));
  ASSERT_EQ(reference.size(), labels.size());
  EXPECT_EQ(drawn, reference);
}

}  // namespace
