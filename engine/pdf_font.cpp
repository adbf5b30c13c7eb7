/*
 * Builds the PDF font objects of one font resource in the document's object store, and keeps the
 * widths and metrics that text measuring reads. A standard Type 1 font takes fixed width and
 * metric tables. An installed TrueType font takes the platform's metrics, and a code page becomes
 * a WinAnsi-based encoding with /Differences. An own-encoding TrueType font, and a Type 3 font
 * drawn over one, both start empty and grow by one code per AddCharacter call. Each Set method
 * fills dictionary_ and then registers it through the structure's callback to get reference_.
 * CharWidth and DrawnWidth read widths_ only when it holds exactly one entry per code of
 * first_char_..last_char_.
 */
#include "engine/pdf_font.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "engine/code_page_differences.h"
#include "engine/glyph_names.h"
#include "engine/pdf_helpers.h"
#include "engine/standard_font_tables.h"
#include "platform/font_system.h"
#include "platform/utf.h"

namespace kestrane {

namespace {

// Code ranges whose widths the built-in tables give: 24..255 (232 codes) for the standard fonts,
// and 32..254 (223 codes) for Symbol and ZapfDingbats. Widths vectors are indexed by code minus
// the first code.
constexpr int kStandardFirstChar = 24;
constexpr int kStandardLastChar = 255;
constexpr int kSymbolFirstChar = 32;
constexpr int kSymbolLastChar = 254;

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Removes style suffixes from the end of a name, in any number and order, and collects them.
void TakeStyleSuffixes(std::string& name, bool& bold, bool& italic) {
  // Loops until no suffix matches, so "Arial [Bold] [Italic]" loses " [Italic]" and then "
  // [Bold]", leaving "Arial" with both flags set. Each resize drops exactly the suffix's length
  // (7, 9 or 13 characters), and flags only ever turn on here.
  for (;;) {
    if (EndsWith(name, " [Bold]")) {
      bold = true;
      name.resize(name.size() - 7);
    } else if (EndsWith(name, " [Italic]")) {
      italic = true;
      name.resize(name.size() - 9);
    } else if (EndsWith(name, " [BoldItalic]")) {
      bold = italic = true;
      name.resize(name.size() - 13);
    } else {
      return;
    }
  }
}

// The /Differences array of a built-in text: read by the object parser, or, when the parser
// gives no array, taken token by token (the texts hold only "[", "]", integers and names).
TPDFObject* DifferencesArray(TPDFStructure& structure, std::string_view text) {
  // The parser's result is kept only when it is an array; any other object or null falls through
  // to the tokenizer. The tokenizer splits on single spaces, so "[ 128 /Euro ]" gives 128 and the
  // name Euro, and a token that does not parse as an integer becomes 0.
  TPDFObject* parsed = structure.ParseObject(std::string(text));
  if (parsed != nullptr && parsed->Kind() == TPDFKind::Array) return parsed;
  TPDFArray* array = structure.NewEmptyArray();
  size_t position = 0;
  while (position < text.size()) {
    // find gives npos for the last token; clamping to the size makes that token run to the end and
    // moves position past it, which ends the loop.
    const size_t end = std::min(text.find(' ', position), text.size());
    const std::string_view token = text.substr(position, end - position);
    position = end + 1;
    if (token.empty() || token == "[" || token == "]") continue;
    if (token.front() == '/') {
      array->Add(structure.NewName(std::string(token.substr(1))));
    } else {
      array->Add(structure.NewNumeric(PdfStrToIntDef(token, 0)));
    }
  }
  return array;
}

}  // namespace

void FillStandardWidths(TWidthsArray& widths, int n) {
  // The vector is sized before n is checked, so an unknown n still yields 232 entries, all zero,
  // and CharWidth sees a complete range.
  widths.assign(kStandardLastChar - kStandardFirstChar + 1, 0);
  if (n < 1 || n > kStandardWidthFontCount) return;
  const auto& font_widths = StandardFontWidths[n - 1];
  for (int code = kStandardFirstChar; code <= kStandardLastChar; ++code) {
    // Each code is matched against every glyph's WinAnsi code in turn and takes the first match's
    // width. Code 160 is searched as 32, so it gets the space's width, and a code no glyph claims
    // stays 0.
    const int looked_up = code == 160 ? 32 : code;
    for (int g = 0; g < kStandardGlyphCount; ++g) {
      if (StandardGlyphEncodings[g].win_ansi == looked_up) {
        widths[code - kStandardFirstChar] = font_widths[g];
        break;
      }
    }
  }
}

void TPDFFont::FillSymbolWidths(TWidthsArray& widths, int n) {
  // Only 13 and 14 select a table; the widths stay zero for any other n, as when SetStandardFont
  // gets one of those names with another number.
  widths.assign(kBuiltInWidthCount, 0);
  const std::array<int16_t, kBuiltInWidthCount>* source = nullptr;
  if (n == 13) source = &SymbolFontWidths;
  if (n == 14) source = &ZapfDingbatsFontWidths;
  if (source != nullptr) std::copy(source->begin(), source->end(), widths.begin());
}

TPDFFont::TPDFFont(TPDFStructure* structure, std::string resource_name)
    : structure_(structure), resource_name_(std::move(resource_name)) {}

TPDFIndRef* TPDFFont::Register(TPDFObject* object) {
  int number = 0;
  int generation = 0;
  // The callback fills number and generation by reference; without a callback both stay 0 and the
  // reference made is 0 0.
  if (structure_->on_register_object) structure_->on_register_object(nullptr, object, number, generation);
  return structure_->NewIndRef(number, generation);
}

void TPDFFont::SetStandardFont(const std::string& name, int n) {
  face_name_ = name;
  // The name, not n, chooses the branch. Symbol and ZapfDingbats keep their built-in encoding, so
  // they get no /Encoding entry and take the 32..254 symbol widths; every other name is
  // WinAnsi-encoded with 24..255.
  const bool built_in = name == "Symbol" || name == "ZapfDingbats";
  dictionary_ = structure_->NewDictionary();
  dictionary_->SetValue("Type", structure_->NewName("Font"));
  dictionary_->SetValue("Subtype", structure_->NewName("Type1"));
  dictionary_->SetValue("BaseFont", structure_->NewName(name));
  if (!built_in) dictionary_->SetValue("Encoding", structure_->NewName("WinAnsiEncoding"));

  if (built_in) {
    first_char_ = kSymbolFirstChar;
    last_char_ = kSymbolLastChar;
    FillSymbolWidths(widths_, n);
  } else {
    first_char_ = kStandardFirstChar;
    last_char_ = kStandardLastChar;
    FillStandardWidths(widths_, n);
  }
  // Metrics come only for n in range; otherwise the box, ascent and descent keep what they held (0
  // on a new font). The dictionary gets no /FirstChar, /LastChar or /Widths here, so widths_
  // serves measuring only.
  if (n >= 1 && n <= kStandardFontCount) {
    const TStandardFontMetric& m = StandardFontMetrics[n - 1];
    bbox_left_ = m.left;
    bbox_bottom_ = m.bottom;
    bbox_right_ = m.right;
    bbox_top_ = m.top;
    ascent_ = m.ascent;
    descent_ = m.descent;
  }
  reference_ = Register(dictionary_);
  kind_ = kStandard;
}

uint8_t TPDFFont::CharSetForCodePage(int code_page) {
  switch (code_page) {
    case 437: case 850: case 852: return 255;
    case 874: return 222;
    case 932: return 128;
    case 936: return 134;
    case 949: return 129;
    case 950: return 136;
    case 1250: return 238;
    case 1251: return 204;
    case 1252: return 0;
    case 1253: return 161;
    case 1254: return 162;
    case 1255: return 177;
    case 1256: return 178;
    case 1257: return 186;
    case 1258: return 163;
    case 1361: return 130;
    default: return 1;
  }
}

namespace {

// The face, style and code page that a TrueType font name asks for.
struct TTrueTypeRequest {
  std::string face;
  bool bold = false, italic = false;
  bool has_code_page = false;
  int code_page = 0;
};

// Example: for "Arial [Italic] {1251} [Bold]" the first pass takes " [Bold]". The braces then give
// code page 1251 and, after trimming, the face "Arial [Italic]", and the second pass takes "
// [Italic]", leaving "Arial". Text after "}" is dropped, and a "{" with no "}" leaves the name
// whole with no code page.
TTrueTypeRequest ParseTrueTypeName(const std::string& name) {
  TTrueTypeRequest request;
  request.face = name;
  // Style suffixes may stand after a code-page part as well as before it.
  TakeStyleSuffixes(request.face, request.bold, request.italic);
  const size_t open = request.face.find('{');
  if (open != std::string::npos) {
    const size_t close = request.face.find('}', open + 1);
    if (close != std::string::npos) {
      request.has_code_page = true;
      request.code_page = PdfStrToIntDef(std::string_view(request.face).substr(open + 1, close - open - 1), 0);
      request.face = PdfTrim(std::string_view(request.face).substr(0, open));
    }
  }
  TakeStyleSuffixes(request.face, request.bold, request.italic);
  return request;
}

}  // namespace

TPDFIndRef* TPDFFont::BeginTrueTypeFont(const std::string& face, bool bold, bool italic, uint8_t char_set,
                                        platform::FontMetrics& metrics) {
  // The face is realised first so the metrics describe the installed font the platform picked for
  // this face, character set and style.
  realised_ = platform::RealiseFont(face, char_set, bold, italic);
  platform::GetFontMetrics(realised_, metrics);  // all 0 when the face cannot be read
  kind_ = kTrueType;

  std::string pdf_name;
  // Spaces are dropped and the style is appended after a comma: "Times New Roman" bold and italic
  // becomes "TimesNewRoman,BoldItalic". That name serves as both the descriptor's /FontName and
  // the dictionary's /BaseFont.
  for (char c : face) {
    if (c != ' ') pdf_name += c;
  }
  if (bold && italic) {
    pdf_name += ",BoldItalic";
  } else if (bold) {
    pdf_name += ",Bold";
  } else if (italic) {
    pdf_name += ",Italic";
  }

  // The descent is made negative whatever sign the metric has: 212 and -212 both give -212, and
  // the same value goes to the descriptor and to descent_.
  const int32_t descent = -std::abs(metrics.descent);
  TPDFDictionary* descriptor = structure_->NewDictionary();
  descriptor->SetValue("Type", structure_->NewName("FontDescriptor"));
  descriptor->SetValue("FontName", structure_->NewName(pdf_name));
  descriptor->SetValue("FontBBox", structure_->NewIntegerArray(
                                       {metrics.box_left, metrics.box_bottom, metrics.box_right, metrics.box_top}));
  // PDF font flags: 4 marks a symbolic font and 32 a nonsymbolic one, and 1 is added for fixed
  // pitch when the variable-pitch bit is clear. An ordinary proportional face therefore gives 32.
  int flags = metrics.char_set == platform::kSymbolCharSet ? 4 : 32;
  if ((metrics.pitch_and_family & platform::kVariablePitchBit) == 0) flags += 1;
  descriptor->SetValue("Flags", structure_->NewNumeric(flags));
  descriptor->SetValue("MissingWidth", structure_->NewNumeric(kMissingWidth));
  descriptor->SetValue("StemV", structure_->NewNumeric(0));
  // The metric is divided by ten, so -120 gives an /ItalicAngle of -12. /CapHeight repeats the
  // ascent.
  descriptor->SetValue("ItalicAngle", structure_->NewNumeric(metrics.italic_angle / 10.0));
  descriptor->SetValue("CapHeight", structure_->NewNumeric(metrics.ascent));
  descriptor->SetValue("Ascent", structure_->NewNumeric(metrics.ascent));
  descriptor->SetValue("Descent", structure_->NewNumeric(descent));
  descriptor->SetValue("MaxWidth", structure_->NewNumeric(metrics.max_char_width));
  descriptor->SetValue("AvgWidth", structure_->NewNumeric(metrics.avg_char_width));
  // The descriptor is registered now; the font dictionary is left for the caller to finish and
  // register.
  TPDFIndRef* descriptor_reference = Register(descriptor);

  bbox_left_ = metrics.box_left;
  bbox_top_ = metrics.box_top;
  bbox_right_ = metrics.box_right;
  bbox_bottom_ = metrics.box_bottom;
  ascent_ = metrics.ascent;
  descent_ = descent;

  dictionary_ = structure_->NewDictionary();
  dictionary_->SetValue("Type", structure_->NewName("Font"));
  dictionary_->SetValue("Subtype", structure_->NewName("TrueType"));
  dictionary_->SetValue("BaseFont", structure_->NewName(pdf_name));
  return descriptor_reference;
}

TPDFDictionary* TPDFFont::NewWinAnsiBasedEncoding() {
  TPDFDictionary* encoding = structure_->NewDictionary();
  encoding->SetValue("Type", structure_->NewName("Encoding"));
  encoding->SetValue("BaseEncoding", structure_->NewName("WinAnsiEncoding"));
  return encoding;
}

bool TPDFFont::SetTrueTypeFont(const std::string& name) {
  face_name_ = name;
  // A code page sets both the character set the face is realised with and code_page_, which
  // AppendReading converts bytes by. Without one, code_page_ is 1252. A brace part that is not a
  // number still counts as a code page, 0.
  const TTrueTypeRequest request = ParseTrueTypeName(name);
  const uint8_t char_set = request.has_code_page ? CharSetForCodePage(request.code_page) : platform::kDefaultCharSet;
  code_page_ = request.has_code_page ? request.code_page : 1252;
  platform::FontMetrics metrics;
  TPDFIndRef* descriptor_reference = BeginTrueTypeFont(request.face, request.bold, request.italic, char_set, metrics);
  if (request.has_code_page) {
    TPDFDictionary* encoding = NewWinAnsiBasedEncoding();
    const std::string_view differences = CodePageDifferences(request.code_page);
    // A page with no differences text keeps only the WinAnsi base inside the /Encoding dictionary.
    if (!differences.empty()) {
      encoding->SetValue("Differences", DifferencesArray(*structure_, differences));
    }
    dictionary_->SetValue("Encoding", encoding);
  } else {
    dictionary_->SetValue("Encoding", structure_->NewName("WinAnsiEncoding"));
  }

  // Ordering by min and max keeps the range from being inverted even when the metrics give first
  // and last the other way round.
  first_char_ = std::min(metrics.first_char, metrics.last_char);
  last_char_ = std::max(metrics.first_char, metrics.last_char);
  dictionary_->SetValue("FirstChar", structure_->NewNumeric(first_char_));
  dictionary_->SetValue("LastChar", structure_->NewNumeric(last_char_));

  widths_.clear();
  if (!request.has_code_page) {
    // The platform's batch widths are used when it succeeds; on failure each byte is measured as a
    // one-character text, one entry per code.
    if (!platform::GetCharWidths(realised_, first_char_, last_char_, widths_)) {
      widths_.clear();
      for (int code = first_char_; code <= last_char_; ++code) {
        widths_.push_back(platform::GetTextWidth(realised_, std::string(1, static_cast<char>(code))));
      }
    }
  } else {
    // With a code page, each byte is measured as the Unicode character the page maps it to, so the
    // widths follow the glyphs that the /Differences names select.
    for (int code = first_char_; code <= last_char_; ++code) {
      char16_t character = 0;
      if (platform::CodePageByteToWide(request.code_page, static_cast<uint8_t>(code), character)) {
        widths_.push_back(platform::GetWideCharWidth(realised_, character));
      } else {
        // A byte the page leaves undefined shows the base encoding's character.
        widths_.push_back(platform::GetTextWidth(realised_, std::string(1, static_cast<char>(code))));
      }
    }
  }
  dictionary_->SetValue("Widths", structure_->NewIntegerArray(widths_));
  dictionary_->SetValue("FontDescriptor", descriptor_reference);
  reference_ = Register(dictionary_);
  return true;
}

void TPDFFont::SetTrueTypeFontWithOwnEncoding(const std::string& name) {
  face_name_ = name;
  TTrueTypeRequest request;
  request.face = name;
  // Only style suffixes are taken; a brace part is not parsed here and stays in the face name, and
  // the face is realised with the default character set.
  TakeStyleSuffixes(request.face, request.bold, request.italic);
  platform::FontMetrics metrics;
  TPDFIndRef* descriptor_reference =
      BeginTrueTypeFont(request.face, request.bold, request.italic, platform::kDefaultCharSet, metrics);
  // BeginOwnEncoding writes into dictionary_, which BeginTrueTypeFont has just made, so these
  // calls must stay in this order.
  BeginOwnEncoding(NewWinAnsiBasedEncoding());
  dictionary_->SetValue("FontDescriptor", descriptor_reference);
  reference_ = Register(dictionary_);
}

void TPDFFont::BeginOwnEncoding(TPDFDictionary* encoding) {
  own_differences_ = structure_->NewEmptyArray();
  // The /Differences array opens with its first code, so the n-th name appended later names code
  // n, and the first AddCharacter gives code 1.
  own_differences_->Add(structure_->NewNumeric(kFirstOwnCode));
  encoding->SetValue("Differences", own_differences_);
  dictionary_->SetValue("Encoding", encoding);
  // No code is given yet: the range is empty until the first character comes.
  first_char_ = kFirstOwnCode;
  // With first 1 and last 0, CharWidth answers 0 for every code, and the empty widths_ still
  // matches the range size.
  last_char_ = kFirstOwnCode - 1;
  // The /LastChar object is kept so AddCharacter can change its value in place; the dictionary
  // holds that same object, so no entry is set again. /Widths works the same way.
  own_last_char_ = structure_->NewNumeric(last_char_);
  dictionary_->SetValue("FirstChar", structure_->NewNumeric(first_char_));
  dictionary_->SetValue("LastChar", own_last_char_);
  widths_.clear();
  own_widths_ = structure_->NewEmptyArray();
  dictionary_->SetValue("Widths", own_widths_);
}

void TPDFFont::SetType3FontOfGlyphs(TPDFFont* glyphs) {
  // `glyphs` must already be set up and registered: its reference goes into /Resources here, and
  // its metrics are copied once, now.
  face_name_ = glyphs->FaceName();
  kind_ = kType3;
  glyphs_ = glyphs;
  bbox_left_ = glyphs->BBoxLeft();
  bbox_top_ = glyphs->BBoxTop();
  bbox_right_ = glyphs->BBoxRight();
  bbox_bottom_ = glyphs->BBoxBottom();
  ascent_ = glyphs->Ascent();
  descent_ = glyphs->Descent();
  dictionary_ = structure_->NewDictionary();
  dictionary_->SetValue("Type", structure_->NewName("Font"));
  dictionary_->SetValue("Subtype", structure_->NewName("Type3"));
  dictionary_->SetValue("FontBBox", structure_->NewIntegerArray({bbox_left_, bbox_bottom_, bbox_right_, bbox_top_}));
  // Glyph space is the text space of the glyphs' font: a thousandth of the em.
  dictionary_->SetValue("FontMatrix", structure_->NewNumberArray({0.001, 0, 0, 0.001, 0, 0}));
  glyph_procedures_ = structure_->NewDictionary();
  dictionary_->SetValue("CharProcs", glyph_procedures_);
  // Unlike the TrueType encoding, this one has no /BaseEncoding; only the /Differences that
  // BeginOwnEncoding adds give codes names.
  TPDFDictionary* encoding = structure_->NewDictionary();
  encoding->SetValue("Type", structure_->NewName("Encoding"));
  BeginOwnEncoding(encoding);
  TPDFDictionary* fonts = structure_->NewDictionary();
  // The glyph procedures select the other font by its resource name with Tf, so it is listed here
  // under that name.
  fonts->SetValue(glyphs->ResourceName(), glyphs->Reference());
  TPDFDictionary* resources = structure_->NewDictionary();
  resources->SetValue("Font", fonts);
  dictionary_->SetValue("Resources", resources);
  reference_ = Register(dictionary_);
}

namespace {

// Characters as the hexadecimal UTF-16BE text of a CMap.
std::string CMapHex(const std::u32string& characters) {
  // Each character becomes four hex digits, or a surrogate pair above 0xFFFF. U+1F600 less 0x10000
  // is 0xF600, giving D83D (0xD800 + (0xF600 >> 10)) and DE00 (0xDC00 + the low ten bits), so the
  // text is "<D83DDE00>".
  std::string hex = "<";
  char unit[8];
  for (char32_t c : characters) {
    if (c > 0xFFFF) {
      c -= 0x10000;
      std::snprintf(unit, sizeof unit, "%04X", static_cast<unsigned>(0xD800 + (c >> 10)));
      hex += unit;
      c = 0xDC00 + (c & 0x3FF);
    }
    std::snprintf(unit, sizeof unit, "%04X", static_cast<unsigned>(c));
    hex += unit;
  }
  return hex + ">";
}

}  // namespace

int TPDFFont::AddCharacter(char32_t character, std::u32string read_as) {
  // The call fails before any change when the font has no own encoding or code 31 is taken, so at
  // most 31 characters get codes. Nothing looks for an earlier code of the same character, so
  // adding it twice gives it two codes.
  if (own_differences_ == nullptr || last_char_ >= kLastOwnCode) return -1;
  // A value the platform does not count as a character is drawn as '?'. read_as falls back to the
  // drawn character when it is empty or holds a non-character, so every code has a reading.
  if (!platform::IsUnicodeCharacter(character)) character = U'?';
  const bool readable = !read_as.empty() && std::all_of(read_as.begin(), read_as.end(), platform::IsUnicodeCharacter);
  if (!readable) read_as = std::u32string(1, character);
  int32_t width = 0;
  const std::string name = GlyphNameForCharacter(character);
  // In a Type 3 font the character first takes a code in the glyphs' font. If that font is full
  // the call fails here, still before this font changes; otherwise the width is that font's
  // measure of the code.
  if (glyphs_ != nullptr) {
    const int glyph = glyphs_->AddCharacter(character);
    if (glyph < 0) return -1;
    width = glyphs_->CharWidth(glyph);
    AddGlyphProcedure(name, glyph, width);
  } else {
    width = platform::GetCharacterWidth(realised_, character);
  }
  // The four records grow together, so index i of own_read_as_, own_widths_ and widths_, and the
  // i-th name after the start number, all describe code kFirstOwnCode + i.
  own_differences_->Add(structure_->NewName(name));
  own_widths_->Add(structure_->NewNumeric(width));
  widths_.push_back(width);
  ++last_char_;
  own_last_char_->SetValue(last_char_);
  own_read_as_.push_back(std::move(read_as));
  // The whole map is rewritten on every call, so its cost grows with the number of codes given
  // out, at most 31.
  WriteOwnToUnicode();
  return last_char_;
}

void TPDFFont::AddGlyphProcedure(const std::string& name, int glyph, int32_t width) {
  // The glyph's own width and nothing of the text state in force but the render mode (a
  // horizontal scaling or rise of the text would apply twice).
  char code[8];
  // The glyphs' font code is written as one hex byte. Code 5, width 556, font F1 gives "556 0 d0",
  // "BT", "/F1 1000 Tf", "100 Tz", "0 Ts", "<05>Tj", "ET" on separate lines. d0 sets the width,
  // and 1000 Tf under the 0.001 FontMatrix draws the glyph at one em of this font.
  std::snprintf(code, sizeof code, "<%02X>", static_cast<unsigned>(glyph));
  std::string procedure = std::to_string(width) + " 0 d0\nBT\n/" + glyphs_->ResourceName() +
                          " 1000 Tf\n100 Tz\n0 Ts\n" + code + "Tj\nET\n";
  // Each procedure is its own registered stream, keyed in /CharProcs by the glyph name that
  // /Differences gives the code.
  glyph_procedures_->SetValue(name, Register(structure_->NewStream(std::move(procedure))));
}

void TPDFFont::WriteOwnToUnicode() {
  // The stream is made and registered once, on the first code; later calls only replace its data,
  // so the /ToUnicode reference never changes.
  if (own_to_unicode_ == nullptr) {
    own_to_unicode_ = structure_->NewStream(std::string());
    dictionary_->SetValue("ToUnicode", Register(own_to_unicode_));
  }
  std::string cmap =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
  cmap += std::to_string(own_read_as_.size()) + " beginbfchar\n";
  for (size_t i = 0; i < own_read_as_.size(); ++i) {
    char code[8];
    // Codes run from kFirstOwnCode in the order given: code 1 read as "A" gives the line "<01>
    // <0041>".
    std::snprintf(code, sizeof code, "<%02X> ", static_cast<unsigned>(kFirstOwnCode + i));
    cmap += code + CMapHex(own_read_as_[i]) + "\n";
  }
  cmap += "endbfchar\nendcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  own_to_unicode_->SetData(std::move(cmap));
}

bool TPDFFont::AppendReading(std::string_view codes, std::u32string& reading) const {
  for (char c : codes) {
    const auto code = static_cast<unsigned char>(c);
    // An own encoding answers only the codes it has given out. Code 0, or a code past the last one
    // given, makes the call false, and whatever was appended before that code stays in `reading`.
    if (own_differences_ != nullptr) {
      const size_t index = code - size_t{kFirstOwnCode};
      if (code < kFirstOwnCode || index >= own_read_as_.size()) return false;
      reading += own_read_as_[index];
      continue;
    }
    // Otherwise only a TrueType font tells. Bytes below 128 read as themselves, higher bytes go
    // through code_page_ (1252 without a code page), and a byte the page leaves undefined fails.
    char16_t character = code;
    if (kind_ != kTrueType || (code >= 128 && !platform::CodePageByteToWide(code_page_, code, character))) {
      return false;
    }
    reading += character;
  }
  return true;
}

// Reuses the CMap hex and puts the byte order mark after its "<": "A" gives "<FEFF0041>".
std::string TPDFFont::HexTextString(const std::u32string& text) { return "<FEFF" + CMapHex(text).substr(1); }

int32_t TPDFFont::CharWidth(int code) const {
  if (code < first_char_ || code > last_char_) return 0;
  // A widths vector without exactly one entry per code of the range answers 0 instead of being
  // indexed; the 64-bit arithmetic keeps last - first + 1 from overflowing.
  if (static_cast<int64_t>(widths_.size()) != static_cast<int64_t>(last_char_) - first_char_ + 1) {
    return 0;
  }
  return widths_[static_cast<size_t>(code - first_char_)];
}

int32_t TPDFFont::DrawnWidth(int code) const {
  if (kind_ == kTrueType || kind_ == kType3) {
    // Codes beyond one byte are never drawn by these fonts, so they give -1.
    if (code < 0 || code > 255) return -1;
    // A Type 3 font has no /MissingWidth: a code outside its range is 0 wide.
    if (code < first_char_ || code > last_char_) return kind_ == kTrueType ? kMissingWidth : 0;
    // An incomplete widths vector means the font cannot settle the width, so the answer is -1
    // rather than CharWidth's 0.
    const bool widths_whole = static_cast<int64_t>(widths_.size()) == int64_t{last_char_} - first_char_ + 1;
    return widths_whole ? CharWidth(code) : -1;
  }
  // Every glyph of the standard fonts has a width; a code without one has no glyph.
  const int32_t width = CharWidth(code);
  // A zero width from the tables marks a code without a glyph and gives -1. A font not yet set up
  // also gives -1, since its kind is not standard.
  return kind_ == kStandard && width > 0 ? width : -1;
}

}  // namespace kestrane
