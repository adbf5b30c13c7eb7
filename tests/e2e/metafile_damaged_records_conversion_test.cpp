// Real metafiles with one damaged record through the exports: a text or bitmap record of
// LibreOffice's labels and picture, changed so that its string, advances or bitmap reach past
// the record's end or its string starts inside its fixed fields, makes the conversion answer
// 9007. The PDF is still written, passes qpdf, draws without complaints and shows the picture
// without that record: the text of its labels without that label's line, and nothing stray.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/library_exports.h"
#include "support/test_support.h"
#include "support/tool_paths.h"

namespace tool = kestrane::test::tool;

namespace {

using namespace kestrane::test;

uint32_t U16(const std::string& b, size_t at) { return uint8_t(b[at]) | uint32_t(uint8_t(b[at + 1])) << 8; }
uint32_t U32(const std::string& b, size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }
void Set32(std::string& b, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(value >> (8 * i));
}

// Where the first EMF record of the type starts (the walk by each record's size); npos when none.
size_t FindEmfRecord(const std::string& emf, uint32_t type) {
  for (size_t at = 0; at + 8 <= emf.size() && U32(emf, at + 4) >= 8; at += U32(emf, at + 4)) {
    if (U32(emf, at) == type) return at;
  }
  return std::string::npos;
}

// Where the `nth` record (from 0) of the function of a placeable WMF starts; npos when none.
size_t FindWmfRecord(const std::string& wmf, uint16_t function, int nth) {
  for (size_t at = 22 + 2 * U16(wmf, 24); at + 6 <= wmf.size() && U32(wmf, at) >= 3; at += 2 * U32(wmf, at)) {
    if (U16(wmf, at + 4) == function && nth-- == 0) return at;
  }
  return std::string::npos;
}

using Damage = std::function<void(std::string&)>;

// The field at `field` of the first EMF record of the type set to `value`.
Damage EmfField(uint32_t type, size_t field, uint32_t value) {
  return [=](std::string& emf) {
    const size_t at = FindEmfRecord(emf, type);
    ASSERT_NE(at, std::string::npos);
    Set32(emf, at + field, value);
  };
}

// The same field set to the record's size + 64.
Damage EmfPastEnd(uint32_t type, size_t field) {
  return [=](std::string& emf) {
    const size_t at = FindEmfRecord(emf, type);
    ASSERT_NE(at, std::string::npos);
    Set32(emf, at + field, U32(emf, at + 4) + 64);
  };
}

// The same field set to twice its value.
Damage EmfTwice(uint32_t type, size_t field) {
  return [=](std::string& emf) {
    const size_t at = FindEmfRecord(emf, type);
    ASSERT_NE(at, std::string::npos);
    Set32(emf, at + field, 2 * U32(emf, at + field));
  };
}

// The `nth` WMF record of the function with its last `bytes` cut off (its size in words following).
Damage WmfCut(uint16_t function, int nth, uint32_t bytes) {
  return [=](std::string& wmf) {
    const size_t at = FindWmfRecord(wmf, function, nth);
    ASSERT_NE(at, std::string::npos);
    const uint32_t size = 2 * U32(wmf, at);
    wmf.erase(at + size - bytes, bytes);
    Set32(wmf, at, (size - bytes) / 2);
  };
}

// Parameter word `i` of the `nth` WMF record of the function set to `value`.
Damage WmfWord(uint16_t function, int nth, size_t i, uint16_t value) {
  return [=](std::string& wmf) {
    const size_t at = FindWmfRecord(wmf, function, nth);
    ASSERT_NE(at, std::string::npos);
    wmf[at + 6 + 2 * i] = static_cast<char>(value);
    wmf[at + 7 + 2 * i] = static_cast<char>(value >> 8);
  };
}

class MetafileDamagedRecordsConversionTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(LoadVorlenta(), nullptr); }

  // Converts the data (answering `result`) and answers the PDF's path; the page is checked by
  // qpdf and drawn without complaints, its pixels (72 dpi: one picture pixel a pixel) in `rgb`.
  std::string ConvertChecked(const std::string& data, const std::string& name, int result, std::string& rgb) {
    const std::string source = dir_.File(name), pdf = dir_.File(name + ".pdf");
    EXPECT_TRUE(WriteFile(source, data));
    const int answer = Conversion{.source = source, .target = pdf, .compress = 1}.Run();
    EXPECT_EQ(answer, result);
    int w = 0, h = 0;
    rgb = RenderCheckedPage(pdf, w, h);
    width_ = w;
    return pdf;
  }

  // True when the pixel is the light blue box of the picture fixture (#dde).
  bool Box(const std::string& rgb, int x, int y) const {
    const size_t at = (size_t(y) * width_ + x) * 3;
    if (at + 2 >= rgb.size()) return false;
    return std::abs(uint8_t(rgb[at]) - 0xDD) <= 2 && std::abs(uint8_t(rgb[at + 1]) - 0xDD) <= 2 &&
           std::abs(uint8_t(rgb[at + 2]) - 0xEE) <= 2;
  }

  static std::string Text(const std::string& pdf) {
    std::string text;
    RunCommand(tool::kPdfToText + " " + ShellQuote(pdf) + " -", &text);
    return text;
  }

  // The lines of the text that are not empty, sorted.
  static std::vector<std::string> SortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      if (line.find_first_not_of(" \f") != std::string::npos) lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  // The damaged PDF's text is the whole one's without the line of the label that holds `gone`:
  // the other labels are there and nothing stray is drawn.
  static void ExpectTextWithoutLabel(const std::string& whole_pdf, const std::string& pdf, const char* gone) {
    std::vector<std::string> expected = SortedLines(Text(whole_pdf));
    const auto label = std::find_if(expected.begin(), expected.end(),
                                    [&](const std::string& line) { return line.find(gone) != std::string::npos; });
    ASSERT_NE(label, expected.end()) << gone;
    expected.erase(label);
    EXPECT_EQ(SortedLines(Text(pdf)), expected);
  }

  TempDir dir_;
  int width_ = 0;
};

TEST_F(MetafileDamagedRecordsConversionTest, LibreOfficeLabelsAndPictureWithADamagedRecordAnswer9007) {
  const struct {
    const char* what;
    const char* fixture;  // in metafile/
    Damage damage;
    const char* gone;  // the label no longer drawn; nullptr: the picture's image
    const char* kept;  // a label still drawn
  } cases[] = {
      {"EXTTEXTOUTW, its string past its end", "libreoffice_labels.emf", EmfPastEnd(84, 48), "Länge", "Longueur"},
      {"EXTTEXTOUTW of 0xFFFFFF characters", "libreoffice_labels.emf", EmfField(84, 44, 0xFFFFFF), "Länge", "Longueur"},
      {"STRETCHDIBITS, its BITMAPINFO past its end", "libreoffice_image.emf", EmfPastEnd(81, 48), nullptr, nullptr},
      {"STRETCHDIBITS, its bits past its end", "libreoffice_image.emf", EmfPastEnd(81, 56), nullptr, nullptr},
      {"META_STRETCHDIB, its last row cut", "libreoffice_image.wmf", WmfCut(0x0F43, 0, 24), nullptr, nullptr},
      {"META_TEXTOUT, its string past its end", "libreoffice_symbols.wmf", WmfWord(0x0521, 1, 0, 200), "Exit",
       "Ausgang"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string whole = ReadFile(std::string(KESTRANE_FIXTURES_DIR) + "/metafile/" + c.fixture);
    ASSERT_FALSE(whole.empty());
    std::string damaged = whole;
    c.damage(damaged);
    const std::string name = c.fixture;
    std::string whole_rgb, rgb;
    const std::string whole_pdf = ConvertChecked(whole, "whole-" + name, 1, whole_rgb);
    const std::string pdf = ConvertChecked(damaged, "damaged-" + name, 9007, rgb);
    if (c.gone) {
      EXPECT_NE(Text(whole_pdf).find(c.gone), std::string::npos);
      const std::string text = Text(pdf);
      EXPECT_EQ(text.find(c.gone), std::string::npos) << text;
      EXPECT_NE(text.find(c.kept), std::string::npos) << text;
    } else {
      // The image covers the middle of the box; without it the box shows there.
      EXPECT_TRUE(Box(whole_rgb, 10, 10) && !Box(whole_rgb, 55, 40));
      EXPECT_TRUE(Box(rgb, 10, 10) && Box(rgb, 55, 40));
    }
  }
}

// The first EXTTEXTOUTW of LibreOffice's labels with its string inside the record but its advances
// past its end, or its string inside the record's fixed fields.
TEST_F(MetafileDamagedRecordsConversionTest, LibreOfficeLabelsWithADamagedTextRecordShowNothingStray) {
  const struct {
    const char* fixture;  // in metafile/
    const char* gone;     // a text of its first label
  } labels[] = {
      {"libreoffice_labels.emf", "Länge"},
      {"libreoffice_rtl.emf", "أهلا وسهلا"},  // twice in the drawing, at two sizes
      {"libreoffice_label_1.emf", "مرحبا بكم"},
      {"libreoffice_label_2.emf", "PDF"},
      {"libreoffice_label_3.emf", "Total"},
      {"libreoffice_label_4.emf", "این کتابخانه"},
      {"libreoffice_label_5.emf", "سلام دنیا"},
      {"libreoffice_label_6.emf", "שלום עולם"},
      {"libreoffice_label_7.emf", "منتشر شد"},
  };
  const struct {
    const char* what;
    Damage damage;
  } damages[] = {
      {"twice its characters, its advances past its end", EmfTwice(84, 44)},
      {"its advances past its end", EmfPastEnd(84, 72)},
      {"its string inside its fixed fields", EmfField(84, 48, 8)},
  };
  for (const auto& label : labels) {
    SCOPED_TRACE(label.fixture);
    const std::string name = label.fixture;
    const std::string whole = ReadFile(std::string(KESTRANE_FIXTURES_DIR) + "/metafile/" + name);
    ASSERT_FALSE(whole.empty());
    std::string rgb;
    const std::string whole_pdf = ConvertChecked(whole, "whole-" + name, 1, rgb);
    for (size_t i = 0; i < std::size(damages); ++i) {
      SCOPED_TRACE(damages[i].what);
      std::string damaged = whole;
      damages[i].damage(damaged);
      const std::string pdf = ConvertChecked(damaged, "damaged-" + std::to_string(i) + "-" + name, 9007, rgb);
      ExpectTextWithoutLabel(whole_pdf, pdf, label.gone);
    }
  }
}

}  // namespace
