// The font records of the metafile player: EXTCREATEFONTINDIRECTW keeps a font as one line of
// text per handle and makes its PDF font; selecting a font (by handle, stock index or face)
// makes it the current font of the player and of its painter.
#include "imaging/metafile/metafile_fonts.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/glyph_names.h"
#include "engine/pdf_font.h"
#include "engine/pdf_helpers.h"
#include "engine/pdf_number_text.h"
#include "engine/resource_prefixes.h"
#include "imaging/metafile/metafile_player.h"
#include "imaging/metafile/metafile_record_helpers.h"
#include "platform/arabic_forms.h"
#include "platform/clock_random.h"
#include "platform/utf.h"

namespace kestrane {

namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// How many requested faces one playback resolves through fontconfig.
constexpr size_t kMaxFacesMatched = 256;

// The number of the Symbol font among the standard fonts.
constexpr int kSymbolStandardFont = 13;

// Faces that the machine shows through a face of the same metrics.
struct TMetricAlias {
  const char* face;
  const char* installed;
};
constexpr TMetricAlias kMetricAliases[] = {
    {"arial", "liberation sans"},          {"helvetica", "liberation sans"},
    {"arial narrow", "liberation sans narrow"}, {"times new roman", "liberation serif"},
    {"times", "liberation serif"},         {"courier new", "liberation mono"},
    {"courier", "liberation mono"},        {"calibri", "carlito"},
    {"cambria", "caladea"},
};

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// "RiruvAZIF" and eight hexadecimal digits of a digest over the time, a random byte, the record
// number and the number of fonts made so far.
std::string NewFontResourceName(const TMetafilePlayer& player) {
  std::string text = PdfFloatToStr(platform::NowAsDays());
  text += static_cast<char>(platform::RandomInt(256));
  text += "MetaFile";
  text += PdfIntToStr(player.record_number);
  text += "|" + std::to_string(player.created_fonts.size());
  return player.object_store->ResourceNames().NewName(kFontResourcePrefix, std::move(text));
}

}  // namespace

// ---- the font catalogue ----

bool TMetafileFonts::IsInstalled(const std::string& face) {
  if (!installed_read_) {
    installed_read_ = true;
    for (const std::string& family : platform::EnumerateFontFamilies()) {
      // fontconfig lists a face of several family names as "First,Second".
      size_t start = 0;
      for (;;) {
        const size_t comma = family.find(',', start);
        installed_.insert(Lower(family.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    }
  }
  const std::string key = Lower(face);
  if (installed_.count(key) != 0) return true;
  for (const TMetricAlias& alias : kMetricAliases) {
    if (key == alias.face) return installed_.count(alias.installed) != 0;
  }
  return false;
}

bool TMetafileFonts::IsSymbolFace(const std::string& face) { return Lower(face) == "symbol"; }

std::string TMetafileFonts::ResolveFace(const std::string& face) {
  auto found = resolved_.find(face);
  if (found != resolved_.end()) return found->second;
  std::string drawn = IsSymbolFace(face) ? "Symbol" : face;
  if (!IsSymbolFace(face) && !IsInstalled(face)) {
    // fontconfig is asked about a bounded number of faces: a metafile of countless made-up face
    // names costs one match each at most that often.
    drawn = resolved_.size() < kMaxFacesMatched ? platform::MatchingFamily(face) : "";
    if (drawn.empty() || drawn.find('|') != std::string::npos) drawn = "Arial";
  }
  if (resolved_.size() < kMaxFacesMatched) resolved_.emplace(face, drawn);
  return drawn;
}

int TMetafileFonts::CodePageForCharSet(uint8_t char_set) {
  switch (char_set) {
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 255: return 437;
    default: return 0;
  }
}

int TMetafileFonts::RightToLeftCodePage(uint8_t char_set) {
  switch (char_set) {
    case 177: return 1255;
    case 178: return 1256;
    default: return 0;
  }
}

std::string TMetafileFonts::FontName(const std::string& face, bool bold, bool italic, int code_page) {
  std::string name = face;
  if (code_page != 0) name += " {" + PdfIntToStr(code_page) + "}";
  if (bold) name += " [Bold]";
  if (italic) name += " [Italic]";
  return name;
}

TMetafileFontFace& TMetafileFonts::Face(TMetafilePlayer& player, const std::string& face, bool bold, bool italic,
                                        int code_page) {
  if (IsSymbolFace(face)) code_page = 0;  // Symbol text is in the font's own codes
  std::unique_ptr<TMetafileFontFace>& entry = faces_[FontName(face, bold, italic, code_page)];
  if (!entry) entry = MakeFace(player, face, bold, italic, code_page);
  return *entry;
}

std::unique_ptr<TMetafileFontFace> TMetafileFonts::MakeFace(TMetafilePlayer& player, const std::string& face, bool bold,
                                                            bool italic, int code_page) {
  const bool symbol = IsSymbolFace(face);
  auto entry = std::make_unique<TMetafileFontFace>();
  auto font = std::make_shared<TPDFFont>(player.object_store, NewFontResourceName(player));
  if (symbol) {
    font->SetStandardFont("Symbol", kSymbolStandardFont);
  } else if (code_page == kOwnEncodingPage) {
    font->SetTrueTypeFontWithOwnEncoding(FontName(face, bold, italic, 0));
  } else if (code_page == kGlyphFontPage) {
    auto glyphs = std::make_shared<TPDFFont>(player.object_store, NewFontResourceName(player));
    glyphs->SetTrueTypeFontWithOwnEncoding(FontName(face, bold, italic, 0));
    font->SetType3FontOfGlyphs(glyphs.get());
    player.created_fonts.push_back(std::move(glyphs));  // drawn through the Type 3 font only
  } else {
    font->SetTrueTypeFont(FontName(face, bold, italic, code_page));
  }
  entry->font = font.get();
  entry->symbol = symbol;
  uint8_t char_set = code_page > 0 ? TPDFFont::CharSetForCodePage(code_page) : platform::kDefaultCharSet;
  if (symbol) char_set = platform::kSymbolCharSet;
  entry->realised = platform::RealiseFont(face, char_set, bold, italic);
  platform::GetCellMetrics(entry->realised, entry->cell_ascent, entry->cell_descent);
  platform::FontMetrics metrics;
  platform::GetFontMetrics(entry->realised, metrics);
  entry->average_width = metrics.avg_char_width;
  player.created_fonts.push_back(font);
  if (player.font_list) player.font_list->push_back(font.get());
  return entry;
}

namespace {

// What a character drawn in the document's own encoding reads as. Right-to-left text is drawn in
// the order shown, and readers put what they read of it back in reading order one character at a
// time: a form that stands for several letters (a lam-alef ligature, the word ﷲ) reads as them in
// the order shown. A form that stands for words (ﷺ, ﷻ) reads as itself.
std::u32string ReadAs(char32_t character) {
  std::u32string letters = platform::CharactersOfJoinedForm(character);
  if (letters.size() == 1) return letters;
  const bool arabic_letters = std::all_of(letters.begin(), letters.end(), [](char32_t c) {
    return c <= 0xFFFF && platform::IsArabicLetter(static_cast<char16_t>(c));
  });
  if (!arabic_letters) return std::u32string(1, character);
  std::reverse(letters.begin(), letters.end());
  return letters;
}

// Readers that draw a font that is not embedded by its /Differences find the glyph of a code by its
// Adobe Glyph List name, and where the list has none (uniFBFF), by the character its /ToUnicode
// entry names first: a form of joined writing that reads as its letter (a Persian yeh or keheh in
// the middle of a word) would show as the letter standing alone. Such a character is drawn through
// a Type 3 font, whose glyph draws it by a code that reads as the form itself. A letter's
// isolated form is the letter's own glyph and needs none of this.
bool DrawnByType3Font(char32_t character, const std::u32string& read_as) {
  return !HasAdobeGlyphName(character) && read_as != std::u32string(1, character) &&
         !platform::IsIsolatedForm(character);
}

}  // namespace

TOwnEncodingCode TMetafileFonts::OwnEncodingCode(TMetafilePlayer& player, const std::string& face, bool bold,
                                                 bool italic, char32_t character, const std::u32string& read_as) {
  TOwnEncodingFonts& own = own_encoding_[FontName(face, bold, italic, 0)];
  const std::u32string key = read_as.empty() ? std::u32string() : character + read_as;
  if (key.empty()) {
    const auto known = own.codes.find(character);
    if (known != own.codes.end()) return known->second;
  } else if (const auto known = own.read_codes.find(key); known != own.read_codes.end()) {
    return known->second;
  }
  const std::u32string reading = read_as.empty() ? ReadAs(character) : read_as;
  const bool type3 = DrawnByType3Font(character, reading);
  std::vector<std::unique_ptr<TMetafileFontFace>>& fonts = type3 ? own.type3_fonts : own.fonts;
  if (fonts.empty() || fonts.back()->font->LastChar() >= TPDFFont::kLastOwnCode) {
    fonts.push_back(MakeFace(player, face, bold, italic, type3 ? kGlyphFontPage : kOwnEncodingPage));
  }
  TMetafileFontFace& newest = *fonts.back();
  const int added = newest.font->AddCharacter(character, reading);
  const TOwnEncodingCode code{&newest, static_cast<uint8_t>(added)};
  if (key.empty()) {
    own.codes.emplace(character, code);
  } else {
    own.read_codes.emplace(key, code);
  }
  return code;
}

namespace {

// What CodePageCharacters gives a byte that stands for no character by itself.
constexpr char16_t kNoCharacter = u'\uFFFD';

}  // namespace

const std::unordered_map<char16_t, uint8_t>& TMetafileFonts::CodePageBytes(int code_page) {
  const int page = code_page == 0 ? 1252 : code_page;
  auto found = pages_.find(page);
  if (found != pages_.end()) return found->second;
  const std::u16string& characters = CodePageCharacters(page);
  std::unordered_map<char16_t, uint8_t>& bytes = pages_[page];
  for (int b = 255; b >= 0; --b) {  // the lowest byte wins for a character given twice
    if (characters[b] != kNoCharacter) bytes[characters[b]] = static_cast<uint8_t>(b);
  }
  return bytes;
}

const std::u16string& TMetafileFonts::CodePageCharacters(int code_page) {
  const int page = code_page == 0 ? 1252 : code_page;
  std::u16string& characters = page_characters_[page];
  if (!characters.empty()) return characters;
  for (int b = 0; b < 256; ++b) {
    char16_t character = static_cast<char16_t>(b);
    if (b >= 128 && !platform::CodePageByteToWide(page, static_cast<uint8_t>(b), character)) character = kNoCharacter;
    characters.push_back(character);
  }
  return characters;
}

// ---- the player's font records ----

TMetafileFonts& TMetafilePlayer::Fonts() {
  if (!fonts) fonts = std::make_shared<TMetafileFonts>();
  return *fonts;
}

std::string TMetafilePlayer::FontTableEntry(const TEmfRecord& r) {
  const int32_t height = r.I32(12), width = r.I32(16), escapement = r.I32(20), weight = r.I32(28);
  const uint8_t italic = r.U8(32), underline = r.U8(33), strike_out = r.U8(34), char_set = r.U8(35);
  std::u16string wide;
  for (uint64_t i = 0; i < 32 && 40 + 2 * i + 2 <= r.Size(); ++i) {
    const char16_t unit = static_cast<char16_t>(static_cast<uint16_t>(r.I16(40 + 2 * i)));
    if (unit == 0) break;
    wide.push_back(unit);
  }
  std::string face;
  if (!platform::Utf16ToUtf8(wide, face) || face.empty() || face.find('|') != std::string::npos) {
    face = "Arial";
  }
  face = Fonts().ResolveFace(face);
  const bool bold = weight >= 600;
  // The font of the character set's own page is made now; other pages when text needs them.
  Fonts().Face(*this, face, bold, italic != 0, TMetafileFonts::CodePageForCharSet(char_set));
  return TMetafileFonts::FontName(face, bold, italic != 0, 0) + "|" + (underline ? "T" : "F") + "|" +
         PdfIntToStr(height) + "|" + (char_set == 2 ? "1" : "0") + "|" + PdfIntToStr(escapement) + "|" +
         PdfIntToStr(char_set) + "|" + PdfIntToStr(width) + "|" + (strike_out ? "T" : "F");
}

void TMetafilePlayer::SelectFontEntry(const std::string& entry) {
  const std::vector<std::string> fields = metafile::SplitBars(entry);
  if (fields.size() < 8) return;
  font_underline = fields[1] == "T";
  font_symbol = fields[3] != "0";
  font_escapement = PdfStrToIntDef(fields[4], 0);
  TMetafileLogFont font;
  font.face = fields[0];
  if (EndsWith(font.face, " [Italic]")) {
    font.italic = true;
    font.face.resize(font.face.size() - 9);
  }
  if (EndsWith(font.face, " [Bold]")) {
    font.bold = true;
    font.face.resize(font.face.size() - 7);
  }
  font.height = PdfStrToIntDef(fields[2], 0);
  font.char_set = static_cast<uint8_t>(PdfStrToIntDef(fields[5], 1));
  font.width = PdfStrToIntDef(fields[6], 0);
  font.strike_out = fields[7] == "T";
  Fonts().current = font;
  TMetafileFontFace& face =
      Fonts().Face(*this, font.face, font.bold, font.italic, TMetafileFonts::CodePageForCharSet(font.char_set));
  current_font = face.font;
  painter.SetFont(face.font, FontEmSize(*this, face, font));
}

void TMetafilePlayer::SelectFontByName(const std::string& face, bool bold, bool italic, int32_t height) {
  TMetafileLogFont font;
  font.face = face;
  font.bold = bold;
  font.italic = italic;
  font.height = height;
  Fonts().current = font;
  TMetafileFontFace& made = Fonts().Face(*this, face, bold, italic, 0);
  current_font = made.font;
  painter.SetFont(made.font, FontEmSize(*this, made, font));
}

bool TMetafilePlayer::SelectStockFont(uint32_t index) {
  switch (index) {
    case 10: SelectFontByName("Ms Sans Serif", false, false, -8); return true;
    case 11: SelectFontByName("Arial", false, false, -8); return true;
    case 12:
    case 14:
    case 17: SelectFontByName("Times New Roman", false, false, -8); return true;
    case 13:
    case 16: SelectFontByName("System", false, false, -8); return true;
    default: return false;
  }
}

double FontEmSize(const TMetafilePlayer& player, const TMetafileFontFace& face, const TMetafileLogFont& font) {
  const XFORM& t = player.transform;
  double em = 0;
  if (font.height < 0) {
    em = -double(font.height) * std::hypot(t.eM21, t.eM22);
  } else if (font.height > 0) {
    const int32_t cell = face.cell_ascent + face.cell_descent;
    em = double(font.height) * (cell > 0 ? 1000.0 / cell : 1.0) * std::hypot(t.eM21, t.eM22);
  } else {
    // The default height: 12 points on the reference device.
    const XFORM device = CombineTransform(player.header_transform, player.device_transform);
    em = 16 * std::hypot(device.eM21, device.eM22);
  }
  if (!std::isfinite(em) || em <= 0) return 1;
  return std::clamp(em, kMinTextEm, kMaxTextEm);
}

}  // namespace kestrane
