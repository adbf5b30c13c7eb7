#include "engine/pdf_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/standard_font_tables.h"
#include "platform/font_system.h"
#include "platform/utf.h"
#include "support/tool_paths.h"

namespace tool = kestrane::test::tool;

namespace kestrane {
namespace {

// A store whose registered objects get consecutive numbers from 1, kept in order.
class FontTest : public ::testing::Test {
 protected:
  FontTest() {
    store_.on_register_object = [this](TPDFObject*, TPDFObject* object, int& number, int& generation) {
      registered_.push_back(object);
      number = static_cast<int>(registered_.size());
      generation = 0;
      object->SetIndirect(number, generation);
    };
  }

  std::string Text(const std::string& key, TPDFDictionary* dictionary) {
    TPDFObject* value = dictionary->GetValue(key);
    return value ? value->ToText() : std::string("<absent>");
  }

  // Writes a one-page PDF showing `text` in the font at `size` points and answers its path.
  std::string WritePdf(const TPDFFont& font, const std::string& text, int size = 24) {
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    const int first = static_cast<int>(registered_.size()) + 1;
    const std::string content =
        "BT /" + font.ResourceName() + " " + std::to_string(size) + " Tf 72 700 Td (" + text + ") Tj ET";
    std::vector<std::string> extra = {
        "<< /Type /Catalog /Pages " + std::to_string(first + 1) + " 0 R >>",
        "<< /Type /Pages /Kids [" + std::to_string(first + 2) + " 0 R] /Count 1 >>",
        "<< /Type /Page /Parent " + std::to_string(first + 1) + " 0 R /MediaBox [0 0 612 792] "
        "/Resources << /Font << /" + font.ResourceName() + " " + font.Reference()->ToText() +
        " >> >> /Contents " + std::to_string(first + 3) + " 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"};
    std::vector<std::string> bodies;
    for (TPDFObject* object : registered_) bodies.push_back(object->ToText());
    bodies.insert(bodies.end(), extra.begin(), extra.end());
    for (size_t i = 0; i < bodies.size(); ++i) {
      offsets.push_back(pdf.size());
      pdf += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
      char line[24];
      std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
      pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root " +
           std::to_string(first) + " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    const std::string path = ::testing::TempDir() + "font_test_" + std::to_string(getpid()) + ".pdf";
    std::ofstream(path, std::ios::binary) << pdf;
    return path;
  }

  static std::string Run(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[512];
      size_t n;
      while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
      if (pclose(pipe) != 0) output += "<failed>";
    }
    return output;
  }

  TPDFStructure store_;
  std::vector<TPDFObject*> registered_;
};

TEST_F(FontTest, HelveticaStandardFont) {
  TPDFFont font(&store_, "RiruvAZIF0123abcd");
  EXPECT_EQ(font.Kind(), TPDFFont::kNotSetUp);
  EXPECT_EQ(font.CharWidth(65), 0);
  font.SetStandardFont("Helvetica", 5);
  EXPECT_EQ(font.Kind(), TPDFFont::kStandard);
  EXPECT_EQ(font.FirstChar(), 24);
  EXPECT_EQ(font.LastChar(), 255);
  EXPECT_EQ(font.CharWidth(65), 667);
  EXPECT_EQ(font.CharWidth(32), 278);
  EXPECT_EQ(font.CharWidth(160), 278);
  EXPECT_EQ(font.CharWidth(128), 556);  // Euro
  for (int zero : {23, 24, 31, 127, 129, 141, 143, 144, 157, 173, 256, -1}) {
    EXPECT_EQ(font.CharWidth(zero), 0) << zero;
  }
  std::string pairs;
  for (const auto& [key, value] : font.Dictionary()->Pairs()) {
    pairs += key->ToText() + " " + value->ToText() + " ";
  }
  EXPECT_EQ(pairs, "/Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding ");
  EXPECT_EQ(font.BBoxLeft(), -166);
  EXPECT_EQ(font.BBoxBottom(), -225);
  EXPECT_EQ(font.BBoxRight(), 1000);
  EXPECT_EQ(font.BBoxTop(), 931);
  EXPECT_EQ(font.Ascent(), 718);
  EXPECT_EQ(font.Descent(), -207);
  ASSERT_NE(font.Reference(), nullptr);
  EXPECT_EQ(font.Reference()->RefNumber(), 1);
  EXPECT_EQ(registered_.front(), font.Dictionary());
  EXPECT_EQ(font.FaceName(), "Helvetica");
}

TEST_F(FontTest, SymbolAndDingbatsHaveNoEncoding) {
  TPDFFont symbol(&store_, "S");
  symbol.SetStandardFont("Symbol", 13);
  EXPECT_EQ(symbol.FirstChar(), 32);
  EXPECT_EQ(symbol.LastChar(), 254);
  EXPECT_EQ(symbol.CharWidth(32), 250);
  EXPECT_EQ(symbol.CharWidth(255), 0);
  EXPECT_EQ(symbol.Dictionary()->GetValue("Encoding"), nullptr);
  TPDFFont dingbats(&store_, "D");
  dingbats.SetStandardFont("ZapfDingbats", 14);
  EXPECT_EQ(dingbats.CharWidth(32), 278);
  EXPECT_EQ(dingbats.Dictionary()->GetValue("Encoding"), nullptr);

  TWidthsArray widths;
  TPDFFont::FillSymbolWidths(widths, 5);
  ASSERT_EQ(widths.size(), 223u);
  for (int32_t w : widths) EXPECT_EQ(w, 0);
  FillStandardWidths(widths, 13);  // not a Latin font: zeros, no read past the table
  ASSERT_EQ(widths.size(), 232u);
  for (int32_t w : widths) EXPECT_EQ(w, 0);

  TPDFFont unknown(&store_, "U");
  unknown.SetStandardFont("Courier", 99);  // outside the table: no metrics, no widths
  EXPECT_EQ(unknown.BBoxTop(), 0);
  EXPECT_EQ(unknown.CharWidth(65), 0);
}

TEST_F(FontTest, StandardFontWithoutRegistrationCallback) {
  TPDFStructure plain;
  TPDFFont font(&plain, "F");
  font.SetStandardFont("Courier", 1);
  EXPECT_EQ(font.Reference()->RefNumber(), 0);
  EXPECT_EQ(font.Reference()->RefGeneration(), 0);
  EXPECT_EQ(font.CharWidth(65), 600);
}

TEST_F(FontTest, ArialBoldTrueType) {
  TPDFFont font(&store_, "F1");
  EXPECT_TRUE(font.SetTrueTypeFont("Arial [Bold]"));
  EXPECT_EQ(font.Kind(), TPDFFont::kTrueType);
  EXPECT_EQ(font.FaceName(), "Arial [Bold]");
  ASSERT_EQ(registered_.size(), 2u);
  auto* descriptor = As<TPDFDictionary>(registered_[0]);
  ASSERT_NE(descriptor, nullptr);
  EXPECT_EQ(registered_[1], font.Dictionary());  // descriptor first, lower number
  EXPECT_EQ(font.Reference()->RefNumber(), 2);
  EXPECT_EQ(Text("BaseFont", font.Dictionary()), "/Arial,Bold");
  EXPECT_EQ(Text("FontName", descriptor), "/Arial,Bold");
  EXPECT_EQ(Text("Flags", descriptor), "32");
  EXPECT_EQ(Text("Encoding", font.Dictionary()), "/WinAnsiEncoding");
  EXPECT_EQ(Text("FontDescriptor", font.Dictionary()), "1 0 R");
  EXPECT_EQ(Text("MissingWidth", descriptor), "750");
  EXPECT_EQ(font.Dictionary()->Pairs().size(), 8u);
  EXPECT_EQ(font.Dictionary()->Pairs()[3].first->GetValue(), "Encoding");
  EXPECT_EQ(font.CharWidth(65), 722);  // Arial Bold 'A'
  EXPECT_EQ(font.CharWidth(32), 278);
  EXPECT_LT(font.Descent(), 0);
  EXPECT_GT(font.Ascent(), 600);
  EXPECT_LE(font.FirstChar(), font.LastChar());
  EXPECT_EQ(font.Widths().size(), static_cast<size_t>(font.LastChar() - font.FirstChar() + 1));

  const std::string path = WritePdf(font, "AB");
  EXPECT_EQ(Run(tool::kQpdf + " --check " + path + " >/dev/null 2>&1 || echo bad"), "");
  std::remove(path.c_str());
}

TEST_F(FontTest, FixedPitchFlagsAndBlanksRemoved) {
  TPDFFont courier(&store_, "F1");
  courier.SetTrueTypeFont("Courier New");
  EXPECT_EQ(Text("BaseFont", courier.Dictionary()), "/CourierNew");
  auto* descriptor = As<TPDFDictionary>(registered_[0]);
  EXPECT_EQ(Text("Flags", descriptor), "33");
  EXPECT_EQ(courier.CharWidth(105), 600);
}

TEST_F(FontTest, BothStyleSuffixesGiveBoldItalic) {
  for (const char* name : {"Times New Roman [Bold] [Italic]", "Times New Roman [Italic] [Bold]",
                           "Times New Roman [BoldItalic]"}) {
    registered_.clear();
    TPDFFont font(&store_, "F1");
    font.SetTrueTypeFont(name);
    EXPECT_EQ(Text("BaseFont", font.Dictionary()), "/TimesNewRoman,BoldItalic") << name;
    auto* descriptor = As<TPDFDictionary>(registered_[0]);
    EXPECT_LT(descriptor->GetInteger("ItalicAngle", 0), 0) << name;
    EXPECT_EQ(font.CharWidth(65), 667) << name;  // Times Bold Italic 'A'
  }
}

TEST_F(FontTest, CyrillicCodePage) {
  EXPECT_EQ(TPDFFont::CharSetForCodePage(1251), 204);
  EXPECT_EQ(TPDFFont::CharSetForCodePage(437), 255);
  EXPECT_EQ(TPDFFont::CharSetForCodePage(4711), 1);
  TPDFFont font(&store_, "F1");
  font.SetTrueTypeFont("Times New Roman {1251}");
  EXPECT_EQ(font.FaceName(), "Times New Roman {1251}");
  EXPECT_EQ(Text("BaseFont", font.Dictionary()), "/TimesNewRoman");
  auto* encoding = As<TPDFDictionary>(font.Dictionary()->GetValue("Encoding"));
  ASSERT_NE(encoding, nullptr);
  EXPECT_EQ(Text("BaseEncoding", encoding), "/WinAnsiEncoding");
  auto* differences = As<TPDFArray>(encoding->GetValue("Differences"));
  ASSERT_NE(differences, nullptr);
  ASSERT_GT(differences->Count(), 100);
  EXPECT_EQ(differences->GetItem(0)->ToText(), "128");
  EXPECT_EQ(differences->GetItem(1)->ToText(), "/afii10051");

  const platform::RealisedFont realised =
      platform::RealiseFont("Times New Roman", 204, false, false);
  EXPECT_EQ(font.CharWidth(192), platform::GetWideCharWidth(realised, u'\u0410'));
  EXPECT_EQ(font.CharWidth(255), platform::GetWideCharWidth(realised, u'\u044F'));

  const std::string path = WritePdf(font, "\xC0\xC1\xC2");
  EXPECT_EQ(Run(tool::kQpdf + " --check " + path + " >/dev/null 2>&1 || echo bad"), "");
  EXPECT_NE(Run(tool::kPdfToText + " -enc UTF-8 " + path + " -").find("\u0410\u0411\u0412"), std::string::npos);
  std::remove(path.c_str());
}

// A reader's text of a PDF as UTF-16, without blanks, line ends and the marks pdftotext puts
// around a right-to-left run.
std::u16string ReadCharacters(const std::string& utf8) {
  std::u16string read, kept;
  EXPECT_TRUE(platform::Utf8ToUtf16(utf8, read));
  for (char16_t c : read) {
    if (c != u' ' && c != u'\n' && c != u'\f' && (c < 0x202A || c > 0x202C)) kept.push_back(c);
  }
  return kept;
}

TEST_F(FontTest, ArabicAndThaiCodePagesReadAsTheirLetters) {
  // Every byte Windows-1256 and Windows-874 define reads back as its character: in the order
  // drawn in mupdf, and as the same characters in poppler (which puts Arabic in reading order).
  // The no-break space reads as a blank, the soft hyphen as a hyphen; the bytes 874 leaves
  // undefined (C1 controls and private-use stand-ins as ICU gives them) are not shown.
  for (int page : {1256, 874}) {
    SCOPED_TRACE(page);
    TPDFFont font(&store_, "F1");
    font.SetTrueTypeFont("DejaVu Sans {" + std::to_string(page) + "}");
    std::string bytes;
    std::u16string characters;
    for (int code = 128; code < 256; ++code) {
      char16_t c = 0;
      if (!platform::CodePageByteToWide(page, static_cast<uint8_t>(code), c) || c < 0xA0 ||
          (c >= 0xE000 && c <= 0xF8FF)) {
        continue;
      }
      bytes += static_cast<char>(code);
      if (c != 0xA0) characters += c == 0xAD ? u'-' : c;
    }
    ASSERT_GT(characters.size(), 60u);
    const std::string path = WritePdf(font, bytes, 6);  // the whole line on the page
    EXPECT_EQ(Run(tool::kQpdf + " --check " + path + " >/dev/null 2>&1 || echo bad"), "");
    EXPECT_EQ(ReadCharacters(Run(tool::kMutool + " draw -q -F txt " + path + " 2>/dev/null")), characters);
    std::u16string poppler = ReadCharacters(Run(tool::kPdfToText + " -enc UTF-8 " + path + " -"));
    std::sort(poppler.begin(), poppler.end());
    std::sort(characters.begin(), characters.end());
    EXPECT_EQ(poppler, characters);
    std::remove(path.c_str());
  }
}

TEST_F(FontTest, OwnEncodingGivesCodesAsCharactersCome) {
  // Symbols, Vietnamese, CJK and a character beyond the Basic Multilingual Plane take the codes
  // from 1 on, each named in the /Differences and as wide as the face (or the face fontconfig
  // draws it with) has it; readers read them back. A value that is no character is "?". Past
  // code 31 the font is full.
  const std::u32string characters = U"\u2264\u2212\u2192\u2113\u1EBF\u51FA\U0001F600";
  TPDFFont font(&store_, "F1");
  font.SetTrueTypeFontWithOwnEncoding("Arial [Bold]");
  EXPECT_TRUE(font.HasOwnEncoding());
  EXPECT_EQ(Text("BaseFont", font.Dictionary()), "/Arial,Bold");
  const platform::RealisedFont realised = platform::RealiseFont("Arial", platform::kDefaultCharSet, true, false);
  std::string codes;
  for (char32_t c : characters) {
    const int code = font.AddCharacter(c);
    EXPECT_EQ(code, 1 + static_cast<int>(codes.size()));
    EXPECT_EQ(font.CharWidth(code), platform::GetCharacterWidth(realised, c));
    codes += static_cast<char>(code);
  }
  EXPECT_EQ(font.AddCharacter(0xD800), 8);
  auto* encoding = As<TPDFDictionary>(font.Dictionary()->GetValue("Encoding"));
  ASSERT_NE(encoding, nullptr);
  EXPECT_EQ(Text("BaseEncoding", encoding), "/WinAnsiEncoding");
  std::string differences = Text("Differences", encoding);
  differences.erase(std::remove(differences.begin(), differences.end(), '\n'), differences.end());
  EXPECT_EQ(differences,
            "[ 1 /lessequal /minus /arrowright /afii61289 /ecircumflexacute /uni51FA /u1F600 /question ]");
  EXPECT_EQ(Text("FirstChar", font.Dictionary()), "1");
  EXPECT_EQ(Text("LastChar", font.Dictionary()), "8");
  EXPECT_EQ(As<TPDFArray>(font.Dictionary()->GetValue("Widths"))->Count(), 8);

  // Every code reads back through the font's /ToUnicode map, in readers that work a character
  // out from its glyph name and in those that do not (mutool reads u1F600 as U+F600 by the name).
  auto* to_unicode = As<TPDFStream>(registered_.back());  // registered with the first code
  ASSERT_NE(to_unicode, nullptr);
  EXPECT_EQ(font.Dictionary()->GetValue("ToUnicode")->ToText(), std::to_string(registered_.size()) + " 0 R");
  const std::string path = WritePdf(font, codes);
  EXPECT_EQ(Run(tool::kQpdf + " --check " + path + " >/dev/null 2>&1 || echo bad"), "");
  EXPECT_NE(Run(tool::kPdfToText + " -enc UTF-8 " + path + " -").find("≤−→ℓế出😀"), std::string::npos);
  std::string mutool_text = Run(tool::kMutool + " draw -q -F txt " + path + " 2>/dev/null");
  mutool_text.erase(std::remove(mutool_text.begin(), mutool_text.end(), ' '), mutool_text.end());
  EXPECT_NE(mutool_text.find("≤−→ℓế出😀"), std::string::npos) << mutool_text;
  std::remove(path.c_str());
  std::string cmap = to_unicode->GetRawData();
  EXPECT_NE(cmap.find("8 beginbfchar\n<01> <2264>\n"), std::string::npos) << cmap;
  EXPECT_NE(cmap.find("<07> <D83DDE00>\n<08> <003F>\nendbfchar"), std::string::npos) << cmap;

  // A letter drawn in its joined form reads as the letter, a ligature as its two letters (given
  // here in the order shown, right to left, which readers reverse with the rest of the run).
  EXPECT_EQ(font.AddCharacter(0xFE91, U"\u0628"), 9);
  EXPECT_EQ(font.AddCharacter(0xFEF7, U"\u0623\u0644"), 10);
  cmap = to_unicode->GetRawData();
  EXPECT_NE(cmap.find("10 beginbfchar\n<01> <2264>\n"), std::string::npos) << cmap;
  EXPECT_NE(cmap.find("<09> <0628>\n<0A> <06230644>\nendbfchar"), std::string::npos) << cmap;
  const std::string joined = WritePdf(font, "\x09\x0A");  // shown left to right: beh, then lam-alef
  EXPECT_EQ(Run(tool::kQpdf + " --check " + joined + " >/dev/null 2>&1 || echo bad"), "");
  EXPECT_NE(Run(tool::kPdfToText + " -enc UTF-8 " + joined + " -").find("\u0644\u0623\u0628"), std::string::npos);
  std::remove(joined.c_str());

  for (int code = 11; code <= 31; ++code) ASSERT_EQ(font.AddCharacter(U'x'), code);
  EXPECT_EQ(font.AddCharacter(U'y'), -1);
  EXPECT_EQ(Text("LastChar", font.Dictionary()), "31");
  TPDFFont plain(&store_, "F2");
  plain.SetTrueTypeFont("Arial");
  EXPECT_FALSE(plain.HasOwnEncoding());
  EXPECT_EQ(plain.AddCharacter(U'x'), -1);
}

TEST_F(FontTest, Type3FontDrawsItsCharactersThroughItsGlyphFont) {
  // Persian yeh at the start and in the middle of a word and keheh at its end, whose names the
  // Adobe Glyph List lacks, in a Type 3 font over a font of the document's own encoding. Each code
  // is given in both, under the same name; the Type 3 glyph draws the other font's code at its full
  // size and width, with none of the run's scaling or rise, and reads as the letter while the code
  // it draws reads as the form (by which poppler finds the glyph). pdftocairo draws the Type 3
  // codes exactly as the glyph font's own; both readers read the letters.
  TPDFFont glyphs(&store_, "G1");
  glyphs.SetTrueTypeFontWithOwnEncoding("DejaVu Sans");
  TPDFFont forms(&store_, "F1");
  forms.SetType3FontOfGlyphs(&glyphs);
  EXPECT_EQ(forms.Kind(), TPDFFont::kType3);
  EXPECT_TRUE(forms.HasOwnEncoding());
  auto* resources = As<TPDFDictionary>(forms.Dictionary()->GetValue("Resources"));
  ASSERT_NE(resources, nullptr);
  EXPECT_EQ(Text("G1", As<TPDFDictionary>(resources->GetValue("Font"))), glyphs.Reference()->ToText());
  std::string matrix = Text("FontMatrix", forms.Dictionary());
  matrix.erase(std::remove(matrix.begin(), matrix.end(), '\n'), matrix.end());
  EXPECT_EQ(matrix, "[ 0.001 0 0 0.001 0 0 ]");
  EXPECT_EQ(forms.AddCharacter(0xFBFE, U"\u06CC"), 1);
  EXPECT_EQ(forms.AddCharacter(0xFBFF, U"\u06CC"), 2);
  EXPECT_EQ(forms.AddCharacter(0xFB8F, U"\u06A9"), 3);
  for (const TPDFFont* font : {&forms, &glyphs}) {
    std::string differences = Text("Differences", As<TPDFDictionary>(font->Dictionary()->GetValue("Encoding")));
    differences.erase(std::remove(differences.begin(), differences.end(), '\n'), differences.end());
    EXPECT_EQ(differences, "[ 1 /uniFBFE /uniFBFF /uniFB8F ]");
  }
  EXPECT_EQ(Text("Widths", forms.Dictionary()), Text("Widths", glyphs.Dictionary()));
  EXPECT_EQ(forms.CharWidth(2), glyphs.CharWidth(2));
  auto* procedures = As<TPDFDictionary>(forms.Dictionary()->GetValue("CharProcs"));
  ASSERT_NE(procedures, nullptr);
  // Objects are numbered in the order registered, from 1.
  const int medial_number = std::stoi(procedures->GetValue("uniFBFF")->ToText());
  ASSERT_TRUE(medial_number >= 1 && medial_number <= static_cast<int>(registered_.size()));
  auto* medial = As<TPDFStream>(registered_[medial_number - 1]);
  ASSERT_NE(medial, nullptr);
  EXPECT_EQ(medial->GetRawData(), std::to_string(glyphs.CharWidth(2)) + " 0 d0\nBT\n/G1 1000 Tf\n100 Tz\n0 Ts\n<02>Tj\nET\n");
  std::u32string reading;
  EXPECT_TRUE(forms.AppendReading("\x01\x02\x03", reading));
  EXPECT_EQ(reading, U"\u06CC\u06CC\u06A9");
  EXPECT_EQ(TPDFFont::HexTextString(U"\u06CC\U0001F600"), "<FEFF06CCD83DDE00>");

  const std::string path = WritePdf(forms, "\x03\x02\x01", 48);
  EXPECT_EQ(Run(tool::kQpdf + " --check " + path + " >/dev/null 2>&1 || echo bad"), "");
  EXPECT_EQ(Run(tool::kPdfToCairo + " -r 36 -png -singlefile " + path + " - 2>&1 >/dev/null"), "");
  EXPECT_EQ(ReadCharacters(Run(tool::kMutool + " draw -q -F txt " + path + " 2>/dev/null")), u"\u06A9\u06CC\u06CC");
  std::u16string poppler = ReadCharacters(Run(tool::kPdfToText + " -enc UTF-8 " + path + " -"));
  std::sort(poppler.begin(), poppler.end());
  EXPECT_EQ(poppler, u"\u06A9\u06CC\u06CC");
  const std::string type3_png = Run(tool::kPdfToCairo + " -r 72 -png -singlefile " + path + " - | od -An -tx1");
  const std::string direct = WritePdf(glyphs, "\x03\x02\x01", 48);
  EXPECT_EQ(Run(tool::kPdfToCairo + " -r 72 -png -singlefile " + direct + " - | od -An -tx1"), type3_png);
  std::remove(direct.c_str());

  for (int code = 4; code <= 31; ++code) ASSERT_EQ(forms.AddCharacter(0xFB90, U"\u06A9"), code);
  EXPECT_EQ(forms.AddCharacter(0xFB91, U"\u06A9"), -1);
  EXPECT_EQ(glyphs.LastChar(), 31);
}

TEST_F(FontTest, CodePageWithoutDifferencesAndOddNames) {
  TPDFFont arabic_dos(&store_, "F1");
  arabic_dos.SetTrueTypeFont("Arial {864}");
  auto* encoding = As<TPDFDictionary>(arabic_dos.Dictionary()->GetValue("Encoding"));
  ASSERT_NE(encoding, nullptr);
  EXPECT_EQ(encoding->GetValue("Differences"), nullptr);

  TPDFFont not_a_number(&store_, "F2");
  not_a_number.SetTrueTypeFont("Arial {abc} [Bold]");
  EXPECT_EQ(Text("BaseFont", not_a_number.Dictionary()), "/Arial,Bold");
  EXPECT_NE(As<TPDFDictionary>(not_a_number.Dictionary()->GetValue("Encoding")), nullptr);
  EXPECT_EQ(not_a_number.CharWidth(65), 722);

  TPDFFont unclosed(&store_, "F3");
  unclosed.SetTrueTypeFont("Arial {1251");
  EXPECT_EQ(Text("Encoding", unclosed.Dictionary()), "/WinAnsiEncoding");

  for (const char* odd : {"", " ", "{}", "No Such Face At All", "x\xff(y)/z#"}) {
    TPDFFont font(&store_, "F");
    EXPECT_TRUE(font.SetTrueTypeFont(odd)) << odd;
    EXPECT_LE(font.FirstChar(), font.LastChar());
    EXPECT_EQ(font.Widths().size(), static_cast<size_t>(font.LastChar() - font.FirstChar() + 1));
  }
}

}  // namespace
}  // namespace kestrane
