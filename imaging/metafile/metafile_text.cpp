// The text records of the metafile player: EXTTEXTOUTA/W, POLYTEXTOUTA/W and SMALLTEXTOUT. Each
// text block is decoded into one-byte codes of PDF fonts of the selected face (the code page that
// shows its characters is chosen per block; a block of characters that no page shows whole is cut
// into spans of one page each, the characters no page holds in fonts whose encoding the document
// makes), and written as text runs of the painter from the reference point, with the text
// alignment, escapement, per-character advances, text and background colours, and the record's
// opaque and clipping rectangles.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

#include "engine/pdf_font.h"
#include "engine/pdf_helpers.h"
#include "engine/standard_font_tables.h"
#include "imaging/metafile/code_page_spans.h"
#include "imaging/metafile/glyph_cells.h"
#include "imaging/metafile/metafile_fonts.h"
#include "imaging/metafile/metafile_player.h"
#include "imaging/metafile/metafile_record_helpers.h"
#include "imaging/metafile/text_characters.h"
#include "platform/arabic_forms.h"
#include "platform/bidi_order.h"
#include "platform/utf.h"

namespace kestrane {

using metafile::Channel;
using metafile::kCellEnd;
using metafile::kCellStart;
using metafile::kJoinsRight;
using metafile::kLastOfRecord;
using metafile::kWithNextGlyph;
using metafile::TTextSpan;

namespace {

// Text options of the records.
constexpr uint32_t kOpaqueRect = 0x2;
constexpr uint32_t kClipRect = 0x4;
constexpr uint32_t kGlyphIndexes = 0x10;
constexpr uint32_t kRightToLeftReading = 0x80;
constexpr uint32_t kNoRect = 0x100;
constexpr uint32_t kSmallChars = 0x200;
constexpr uint32_t kDisplayOrder = 0x1000;  // the characters are already in the order shown
constexpr uint32_t kAdvancePairs = 0x2000;

// Text alignment flags.
constexpr uint32_t kUpdatePosition = 1;
constexpr uint32_t kRight = 2;
constexpr uint32_t kCentre = 6;
constexpr uint32_t kBottom = 8;
constexpr uint32_t kBaseline = 24;

// Pages tried, after the font's own, for characters it cannot show.
constexpr int kOtherPages[] = {0, 1251, 1250, 1253, 1254, 1257, 1258, 1255, 1256, 874};

// Throws, making the record a damaged one, unless the items lie after its fixed fields (which
// end at `fixed_end`) and inside the record.
void RequireItemsAfter(const TEmfRecord& r, uint64_t fixed_end, uint64_t offset, uint64_t count, uint64_t item_size) {
  if (offset < fixed_end) throw std::out_of_range("record items inside its fixed fields");
  r.RequireItems(offset, count, item_size);
}

// One text block of a record, as read.
struct TTextBlock {
  int32_t x = 0, y = 0;
  uint32_t options = 0;
  bool wide = false;
  std::u16string codes;           // character codes, bytes or glyph indexes
  std::vector<int32_t> advances;  // logical units, empty or one per code
  bool has_rect = false;
  int32_t rect[4] = {};  // left, top, right, bottom
};

// The block of EXTTEXTOUT and POLYTEXTOUT at `at`, the record's fixed fields ending at
// `fixed_end`. The characters, and the advances where the block has them (an offset of 0 has
// none), must lie after the fixed fields and inside the record; a block of no characters reads none.
TTextBlock ReadBlock(const TEmfRecord& r, uint64_t at, uint64_t fixed_end, bool wide, bool with_advances) {
  TTextBlock block;
  block.x = r.I32(at);
  block.y = r.I32(at + 4);
  const uint32_t count = r.U32(at + 8), offset = r.U32(at + 12);
  block.options = r.U32(at + 16);
  block.wide = wide;
  block.has_rect = true;
  for (int i = 0; i < 4; ++i) block.rect[i] = r.I32(at + 20 + 4 * i);
  if (count == 0) return block;
  RequireItemsAfter(r, fixed_end, offset, count, wide ? 2 : 1);
  const std::string_view bytes = r.Bytes();
  block.codes.reserve(count);
  for (uint64_t i = 0; i < count; ++i) {
    const auto lo = static_cast<uint8_t>(bytes[offset + (wide ? 2 * i : i)]);
    const auto hi = wide ? static_cast<uint8_t>(bytes[offset + 2 * i + 1]) : 0;
    block.codes.push_back(static_cast<char16_t>(lo | (hi << 8)));
  }
  const uint32_t dx_offset = r.U32(at + 36);
  const uint64_t step = (block.options & kAdvancePairs) ? 8 : 4;
  if (with_advances && dx_offset != 0) {
    RequireItemsAfter(r, fixed_end, dx_offset, count, step);
    block.advances.reserve(count);
    for (uint64_t i = 0; i < count; ++i) block.advances.push_back(r.I32(dx_offset + step * i));
  }
  return block;
}

}  // namespace

// Draws one text block: chooses the fonts and their bytes, places the run and moves the current
// position when the alignment asks for it.
class TMetafileTextRun {
 public:
  TMetafileTextRun(TMetafilePlayer& player, const TTextBlock& block) : p_(player), block_(block) {}

  void Draw() {
    TMetafileFonts& fonts = p_.Fonts();
    const TMetafileLogFont& log_font = fonts.current;
    TMetafileFontFace* face = &fonts.Face(p_, log_font.face, log_font.bold, log_font.italic,
                                          TMetafileFonts::CodePageForCharSet(log_font.char_set));
    own_face_ = face;
    const bool glyphs = (block_.options & kGlyphIndexes) != 0;
    code_advances_ = block_.advances;
    std::u16string characters = glyphs ? GlyphCharacters(*face) : block_.codes;
    // 8-bit text in a double-byte character set is drawn as the characters it stands for;
    // Arabic letters, in the forms of joined writing.
    const bool plain_text = !glyphs && !face->symbol && !p_.font_symbol;
    bool wide =
        block_.wide || (plain_text && metafile::DecodeDoubleBytes(characters, code_advances_,
                                                                  metafile::DoubleByteCodePage(log_font.char_set)));
    if (plain_text) wide = JoinArabicLetters(characters, wide, *face, log_font.char_set);
    if (p_.enhanced_source && !code_advances_.empty() && code_advances_.size() == characters.size()) {
      cell_places_.assign(characters.size(), kCellStart);
      cell_places_.back() |= kLastOfRecord;
    }
    if (!glyphs && (block_.options & kDisplayOrder) == 0) {
      if (wide) {
        InDisplayOrder(characters);
      } else if (!face->symbol) {
        BytesInDisplayOrder(characters, TMetafileFonts::RightToLeftCodePage(log_font.char_set));
      }
    }
    if (face->symbol && (glyphs || block_.wide)) {
      // Characters of the Symbol font's private range, or code units that are its codes, as
      // Windows takes them for a symbol font; other characters by what they are.
      ToBytes(characters, 0, characters.size(), NewSpan(*face), [glyphs](char16_t c) {
        const int code = glyphs ? SymbolCodeForCharacter(c) : -1;
        if (code >= 0) return code;
        if (c >= 0xF000 && c <= 0xF0FF) return c & 0xFF;
        return c < 0x100 ? int(c) : SymbolCodeForCharacter(c);
      });
    } else if ((glyphs || wide) && !p_.font_symbol) {
      InCodePages(characters, TMetafileFonts::CodePageForCharSet(log_font.char_set), wide);
    } else {
      // Bytes as they stand; a symbol font takes the low byte of each character.
      TTextSpan& span = NewSpan(*face);
      for (char16_t c : characters) span.text.push_back(static_cast<char>(c & 0xFF));
      span.advances = code_advances_;
      span.places = cell_places_;
    }
    if (spans_.empty() || spans_.front().text.empty()) return;
    Place(log_font);
  }

 private:
  // The characters of glyph indexes through the face's character map ("?" for a glyph none
  // reaches); a character beyond the BMP as a surrogate pair, whose low half advances by 0.
  std::u16string GlyphCharacters(TMetafileFontFace& face) {
    if (!face.glyphs_read) {
      face.glyphs_read = true;
      face.glyph_characters = platform::GetGlyphCharacters(face.realised);
    }
    std::u16string characters;
    std::vector<int32_t> advances;
    for (size_t i = 0; i < block_.codes.size(); ++i) {
      const char16_t glyph = block_.codes[i];
      const char32_t c = glyph < face.glyph_characters.size() ? face.glyph_characters[glyph] : 0;
      if (i < code_advances_.size()) advances.push_back(code_advances_[i]);
      if (c > 0xFFFF && c <= 0x10FFFF) {
        characters += {static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)),
                       static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF))};
        if (i < code_advances_.size()) advances.push_back(0);
      } else {
        characters.push_back(c != 0 && c <= 0xFFFF ? static_cast<char16_t>(c) : u'?');
      }
    }
    code_advances_ = std::move(advances);
    return characters;
  }

  TTextSpan& NewSpan(TMetafileFontFace& face) {
    spans_.emplace_back();
    spans_.back().face = &face;
    return spans_.back();
  }

  // Arabic letters in the forms of joined writing; 8-bit text of the Arabic page becomes its
  // characters for this. Answers whether the text is characters.
  bool JoinArabicLetters(std::u16string& text, bool wide, const TMetafileFontFace& face, uint8_t char_set) {
    const bool shown_order = (block_.options & kDisplayOrder) != 0;
    std::vector<metafile::TMarkedLigature> marked;
    if (wide) {
      metafile::JoinArabicLetters(text, code_advances_, face.realised, shown_order, &marked);
      ReadMarksInsideLigatures(text, marked);
      return true;
    }
    if (TMetafileFonts::RightToLeftCodePage(char_set) != 1256) return false;
    const std::u16string& page = p_.Fonts().CodePageCharacters(1256);
    std::u16string characters;
    characters.reserve(text.size());
    for (char16_t byte : text) characters.push_back(page[byte & 0xFF]);
    if (!metafile::JoinArabicLetters(characters, code_advances_, face.realised, shown_order, &marked)) return false;
    text = std::move(characters);
    ReadMarksInsideLigatures(text, marked);
    return true;
  }

  // A lam-alef ligature with marks on its lam is shown as the marks of its alef, those of its lam
  // (the marks sit on it), then the ligature. Readers take the characters in the order shown and
  // put right-to-left text back in reading order one character at a time: the lam's mark shown
  // first reads as the alef and itself, the ligature as the lam, and the word reads as written.
  // The text is in reading order.
  void ReadMarksInsideLigatures(const std::u16string& text, const std::vector<metafile::TMarkedLigature>& marked) {
    for (const metafile::TMarkedLigature& ligature : marked) {
      const std::u32string letters = platform::CharactersOfJoinedForm(text[ligature.at]);  // the lam, the alef
      const size_t last_mark = ligature.at + ligature.lam_marks;
      if (letters.size() != 2 || last_mark >= text.size()) continue;
      read_as_[ligature.at] = {letters[0]};
      read_as_[last_mark] = {letters[1], text[last_mark]};
    }
  }

  // Characters as bytes of the face in code pages: the font's own page when it shows every
  // character, else the first page of kOtherPages that does. Where none does, text of
  // characters (`split`) is split into spans of one page each, with characters that no page
  // shows in the document's own encoding, and 8-bit text (glyph indexes) takes the page that
  // shows the most, a character no page shows becoming "?".
  void InCodePages(const std::u16string& characters, int own_page, bool split) {
    TMetafileFonts& fonts = p_.Fonts();
    const TMetafileLogFont& log_font = fonts.current;
    const auto& own_bytes = fonts.CodePageBytes(own_page);
    std::vector<metafile::TCodePageSpan> spans{{own_page, 0, characters.size()}};
    const bool own_shows_all =
        std::all_of(characters.begin(), characters.end(), [&](char16_t c) { return own_bytes.count(c) != 0; });
    if (!own_shows_all) {  // the other pages' maps are made only for text that needs them
      std::vector<metafile::TCandidatePage> pages{{own_page, &own_bytes}};
      for (int page : kOtherPages) {
        if (page != own_page) pages.push_back({page, &fonts.CodePageBytes(page)});
      }
      if (split) {
        pages.push_back({kOwnEncodingPage, nullptr});
        spans = metafile::SplitIntoCodePageSpans(characters, pages);
      } else {
        spans.front().page = metafile::ChooseOneCodePage(characters, pages);
      }
    }
    for (size_t s = 0; s < spans.size(); ++s) {
      const metafile::TCodePageSpan& span = spans[s];
      if (span.page == kOwnEncodingPage) {
        InOwnEncoding(characters, span.begin, span.end);
        continue;
      }
      TMetafileFontFace& face = fonts.Face(p_, log_font.face, log_font.bold, log_font.italic, span.page);
      const auto& bytes = fonts.CodePageBytes(span.page);
      // A character that reads as other text than its own is drawn in the document's own encoding.
      for (size_t from = span.begin, i = span.begin; i <= span.end; ++i) {
        if (i < span.end && read_as_.count(i) == 0) continue;
        if (i > from) {
          ToBytes(characters, from, i, NewSpan(face), [&bytes](char16_t c) {
            const auto found = bytes.find(c);
            return found != bytes.end() ? int(found->second) : -1;
          });
        }
        if (i < span.end) InOwnEncoding(characters, i, i + 1);
        from = i + 1;
      }
    }
  }

  // The characters [begin, end) in fonts of the face whose encoding the document makes, in spans
  // of one such font each; a value that is no character (a lone surrogate, a noncharacter, an
  // unassigned code point) is "?", a surrogate pair one character whose advance is the sum.
  void InOwnEncoding(const std::u16string& characters, size_t begin, size_t end) {
    TMetafileFonts& fonts = p_.Fonts();
    const TMetafileLogFont& log_font = fonts.current;
    TMetafileFontFace* face = nullptr;
    for (size_t i = begin; i < end; ++i) {
      char32_t c = characters[i];
      int32_t advance = i < code_advances_.size() ? code_advances_[i] : 0;
      const bool pair =
          c >= 0xD800 && c < 0xDC00 && i + 1 < end && characters[i + 1] >= 0xDC00 && characters[i + 1] <= 0xDFFF;
      if (pair) {
        c = 0x10000 + ((c - 0xD800) << 10) + (characters[i + 1] - 0xDC00);
        if (i + 1 < code_advances_.size()) advance = metafile::AddAdvances(advance, code_advances_[i + 1]);
      }
      if (!platform::IsUnicodeCharacter(c)) c = U'?';
      const auto read_as = read_as_.find(i);
      const TOwnEncodingCode code = fonts.OwnEncodingCode(p_, log_font.face, log_font.bold, log_font.italic, c,
                                                          read_as != read_as_.end() ? read_as->second : U"");
      if (code.face != face) {
        face = code.face;
        NewSpan(*face);
      }
      spans_.back().text.push_back(static_cast<char>(code.code));
      if (i < code_advances_.size()) spans_.back().advances.push_back(advance);
      if (i < cell_places_.size()) spans_.back().places.push_back(CellPlace(i, pair));
      if (pair) ++i;
    }
  }

  // Right-to-left text, stored in the order it is read, put in the order it is shown (as
  // Windows does before it draws a run); each advance stays with its character. Text without a
  // right-to-left character stays as it is. Answers, for each character shown, its index in the
  // text as stored; empty when the text stays as it is.
  std::vector<size_t> InDisplayOrder(std::u16string& characters) {
    if (!platform::HasRightToLeft(characters)) return {};
    std::u16string visual;
    std::vector<size_t> logical;
    std::vector<bool> reversed;
    if (!platform::ReorderForDisplay(characters, (block_.options & kRightToLeftReading) != 0, visual, logical,
                                     &reversed)) {
      return {};
    }
    characters = std::move(visual);
    if (!read_as_.empty()) {
      std::unordered_map<size_t, std::u32string> shown;
      for (size_t v = 0; v < logical.size(); ++v) {
        if (auto found = read_as_.find(logical[v]); found != read_as_.end()) shown.emplace(v, std::move(found->second));
      }
      read_as_ = std::move(shown);
    }
    if (!code_advances_.empty()) {
      std::vector<int32_t> advances;
      advances.reserve(logical.size());
      for (size_t index : logical) advances.push_back(code_advances_[index]);
      code_advances_ = std::move(advances);
    }
    if (!cell_places_.empty()) {
      // A right-to-left glyph stands where its reading begins, a mark on the letter shown after it.
      std::vector<uint8_t> places(logical.size());
      for (size_t v = 0; v < logical.size(); ++v) {
        places[v] = cell_places_[logical[v]] & kLastOfRecord;
        if (!reversed[v]) continue;
        places[v] |= platform::IsNonspacingMark(characters[v]) ? kWithNextGlyph : kCellEnd;
        if (platform::JoinsLetterBefore(characters[v])) places[v] |= kJoinsRight;
      }
      cell_places_ = std::move(places);
    }
    return logical;
  }

  // The place of character i's glyph in its cell; with `pair`, of the surrogate pair from i on,
  // the last of the record when either half is.
  uint8_t CellPlace(size_t i, bool pair) const {
    uint8_t place = cell_places_[i];
    if (pair && i + 1 < cell_places_.size()) place |= cell_places_[i + 1] & kLastOfRecord;
    return place;
  }

  // Bytes of a right-to-left code page (0: none) put in the order they are shown, as their
  // characters are: each byte moves with its character, and a character shown mirrored takes the
  // page's byte of its mirror image where the page has one.
  void BytesInDisplayOrder(std::u16string& bytes, int code_page) {
    if (code_page == 0) return;
    TMetafileFonts& fonts = p_.Fonts();
    const std::u16string& page_characters = fonts.CodePageCharacters(code_page);
    std::u16string characters;
    characters.reserve(bytes.size());
    for (char16_t b : bytes) characters.push_back(page_characters[b & 0xFF]);
    const std::vector<size_t> logical = InDisplayOrder(characters);
    if (logical.empty()) return;
    const auto& page_bytes = fonts.CodePageBytes(code_page);
    std::u16string shown;
    shown.reserve(bytes.size());
    for (size_t v = 0; v < logical.size(); ++v) {
      const char16_t stored = bytes[logical[v]];
      const auto mirror = page_bytes.find(characters[v]);
      const bool mirrored = characters[v] != page_characters[stored & 0xFF] && mirror != page_bytes.end();
      shown.push_back(mirrored ? char16_t{mirror->second} : stored);
    }
    bytes = std::move(shown);
  }

  // The characters [begin, end) appended to the span, one byte each through `code_of` ("?"
  // where it answers -1); a surrogate pair is one unknown character whose advance is the sum.
  template <typename CodeOf>
  void ToBytes(const std::u16string& characters, size_t begin, size_t end, TTextSpan& span, CodeOf code_of) {
    for (size_t i = begin; i < end; ++i) {
      const char16_t c = characters[i];
      const bool low_surrogate = c >= 0xDC00 && c <= 0xDFFF;
      if (low_surrogate && i > begin && characters[i - 1] >= 0xD800 && characters[i - 1] < 0xDC00) {
        if (i < code_advances_.size() && !span.advances.empty()) {
          span.advances.back() = metafile::AddAdvances(span.advances.back(), code_advances_[i]);
        }
        if (i < cell_places_.size() && !span.places.empty()) span.places.back() = CellPlace(i - 1, true);
        continue;
      }
      const int code = code_of(c);
      span.text.push_back(code >= 0 ? static_cast<char>(code) : '?');
      if (i < code_advances_.size()) span.advances.push_back(code_advances_[i]);
      if (i < cell_places_.size()) span.places.push_back(cell_places_[i]);
    }
  }

  // Where a run goes, in a frame whose units are as wide as they are high on the picture (form
  // space is stretched to the picture's sides), so that glyphs and escapements keep their shape:
  // x in the frame is x in form space divided by `squash`.
  struct TRunLayout {
    double squash = 1;
    double em = 0, width = 0, ascent = 0, descent = 0;
    double cos_a = 1, sin_a = 0;
    double rx = 0, ry = 0;    // the reference point
    double bx = 0, by = 0;    // the start of the baseline
    double left = 0;          // where the text begins along the baseline, from (bx, by)
    double escapement = 0;    // tenths of a degree, within one turn
    int alignment = TPDFPainter::kAlignLeft;
    bool drawn = true;  // false: the frame cannot be written, the run is not drawn
  };

  void Place(const TMetafileLogFont& log_font) {
    TMetafilePainter& painter = p_.painter;
    const std::string saved_text_colour = painter.TextColorText();
    const int mode = SetTextState();
    const uint32_t align = p_.text_align;
    const int alignment = (align & kCentre) == kCentre ? TPDFPainter::kAlignCentre
                          : (align & kRight)           ? TPDFPainter::kAlignRight
                                                       : TPDFPainter::kAlignLeft;
    painter.SetTextAlignment(alignment);
    const TRunLayout run = Layout(log_font, align, alignment);
    if (run.drawn) Write(run);
    if (mode == 2) painter.SetTextColorText(saved_text_colour);
    if (align & kUpdatePosition) {
      double along = 0;
      if (alignment == TPDFPainter::kAlignLeft) along = run.width;
      if (alignment == TPDFPainter::kAlignRight) along = -run.width;
      MovePosition((run.rx + along * run.cos_a) * run.squash, run.ry + along * run.sin_a);
    }
  }

  // Measures the spans (each leaves the painter with its font and scaling) and where the run
  // goes.
  TRunLayout Layout(const TMetafileLogFont& log_font, uint32_t align, int alignment) {
    TRunLayout run;
    run.alignment = alignment;
    const XFORM device = CombineTransform(p_.header_transform, p_.device_transform);
    run.squash = std::fabs(double(device.eM11) / device.eM22);
    if (!std::isfinite(run.squash) || run.squash <= 0) run.squash = 1;
    run.drawn = run.squash >= kMinTextSquash && run.squash <= kMaxTextSquash;
    const XFORM& t = p_.transform;
    const double unit = std::hypot(t.eM11, t.eM12) / run.squash;  // one logical x unit in the frame
    TMetafileLogFont font = log_font;
    if (font.width != 0 && WidthIsTheFacesOwn(font)) font.width = 0;
    const double advance_scaling = font.width != 0 ? ScalingOfAdvances(font, unit) : 0;
    for (TTextSpan& span : spans_) {
      Measure(span, font, unit, run.squash, advance_scaling);
      run.width += span.width;
    }
    run.width += metafile::FitCellsToGlyphs(spans_, p_.picture_pixel);
    metafile::PlaceGlyphsInCells(spans_);

    // The baseline lies below a top reference point by the cell's ascent and above a bottom one
    // by its descent, across the direction of the escapement. The cell is the one of the font's
    // own page when the run is cut into spans.
    run.escapement = std::fmod(double(p_.font_escapement), 3600.0);  // whole turns dropped
    const double angle = run.escapement / 10 * 3.14159265358979323846 / 180;
    run.cos_a = std::cos(angle);
    run.sin_a = std::sin(angle);
    const TMetafileFontFace& cell = spans_.size() == 1 ? *spans_.front().face : *own_face_;
    run.em = FontEmSize(p_, cell, log_font);
    run.ascent = run.em * cell.cell_ascent / 1000;
    run.descent = run.em * cell.cell_descent / 1000;
    double rise = -run.ascent;
    if ((align & kBaseline) == kBaseline) {
      rise = 0;
    } else if (align & kBottom) {
      rise = run.descent;
    }
    int32_t x = block_.x, y = block_.y;
    if (align & kUpdatePosition) {
      x = p_.logical_x;
      y = p_.logical_y;
    }
    run.rx = p_.MapX(x, y) / run.squash;
    run.ry = p_.MapY(x, y);
    run.bx = run.rx - rise * run.sin_a;
    run.by = run.ry + rise * run.cos_a;
    if (alignment == TPDFPainter::kAlignCentre) run.left = -run.width / 2;
    if (alignment == TPDFPainter::kAlignRight) run.left = -run.width;
    return run;
  }

  // Sets the painter's font for the span.
  void SetSpanFont(TTextSpan& span, const TMetafileLogFont& log_font) {
    TMetafilePainter& painter = p_.painter;
    span.em = FontEmSize(p_, *span.face, log_font);
    if (painter.Font() != span.face->font || painter.FontSize() != span.em) painter.SetFont(span.face->font, span.em);
  }

  // True when the log font's width is the face's own as LibreOffice writes it for the fonts of
  // small drawings: the mean advance of the printable ASCII characters at the font's height, to
  // a logical unit. The glyphs then keep their own width and the record's advances only place
  // them (they may spread the letters apart). GDI takes a width as one of the face's average
  // character, which is another.
  bool WidthIsTheFacesOwn(const TMetafileLogFont& log_font) {
    TMetafileFontFace& face = *own_face_;
    if (face.symbol || log_font.height == 0) return false;
    if (face.printable_ascii_width < 0) {
      std::vector<int32_t> widths;
      face.printable_ascii_width = 0;
      if (platform::GetCharWidths(face.realised, ' ', '~', widths) && !widths.empty()) {
        for (int32_t w : widths) face.printable_ascii_width += w;
        face.printable_ascii_width /= widths.size();
      }
    }
    const int32_t cell = face.cell_ascent + face.cell_descent;
    const double em =
        log_font.height < 0 ? -double(log_font.height) : log_font.height * (cell > 0 ? 1000.0 / cell : 1.0);
    return face.printable_ascii_width > 0 &&
           std::abs(std::abs(double(log_font.width)) - face.printable_ascii_width * em / 1000) <= 1;
  }

  // The horizontal scaling (percent) at which the glyphs of a record that gives every character
  // an advance are as wide as those advances show: the median, over its glyphs that take room,
  // the record's last character aside (writers give it what the run's width leaves), of the
  // advance over the glyph's own width at the font's height. A writer's average character width
  // need not be the face's, but the advances come from the font it drew with. 0 when the record
  // has no such advances.
  double ScalingOfAdvances(const TMetafileLogFont& log_font, double unit) {
    std::vector<double> ratios, last;
    for (TTextSpan& span : spans_) {
      if (span.places.size() != span.text.size() || span.advances.size() != span.text.size()) return 0;
      SetSpanFont(span, log_font);
      const double scale = p_.painter.HorizontalScaling() / 100;
      for (size_t i = 0; i < span.text.size(); ++i) {
        const double own = p_.painter.DrawnTextWidth(std::string_view(span.text).substr(i, 1)) / scale;
        if (!(own > 0)) continue;
        const double ratio = span.advances[i] * unit / own;
        if (!(ratio > 0) || !std::isfinite(ratio)) continue;
        ((span.places[i] & kLastOfRecord) ? last : ratios).push_back(ratio);
      }
    }
    if (ratios.empty()) ratios = std::move(last);
    return ratios.empty() ? 0 : 100 * metafile::Median(ratios);
  }

  // Sets the painter's font and scaling for the span and measures it in the frame, `unit` being
  // one logical x unit there: the glyphs take `advance_scaling` where it is not 0, else the
  // scaling at which the face's average character is as wide as the log font's.
  void Measure(TTextSpan& span, const TMetafileLogFont& log_font, double unit, double squash,
               double advance_scaling) {
    TMetafilePainter& painter = p_.painter;
    const TMetafileFontFace& face = *span.face;
    SetSpanFont(span, log_font);
    double scaling = 100;
    if (advance_scaling > 0) {
      scaling = advance_scaling;
    } else if (log_font.width != 0 && face.average_width > 0) {
      scaling = 100 * std::abs(double(log_font.width)) * unit / (face.average_width * span.em / 1000);
      if (!std::isfinite(scaling) || scaling <= 0) scaling = 100;
    }
    // Glyphs on the picture as wide as the em may be high at most (the frame widens them by
    // `squash`), and one percent of their height at least where that leaves room.
    const double widest = 100 * kMaxTextEm / (span.em * std::clamp(squash, kMinTextSquash, kMaxTextSquash));
    span.scaling = std::clamp(scaling, std::min(1.0, widest), widest);
    if (painter.HorizontalScaling() != span.scaling) painter.SetHorizontalScaling(span.scaling);

    if (p_.enhanced_source) {
      for (int32_t a : span.advances) span.frame_advances.push_back(a * unit);
    }
    const std::string_view text = span.text;
    for (size_t i = 0; i < text.size(); ++i) {
      const double drawn = painter.DrawnTextWidth(text.substr(i, 1));
      if (!span.places.empty()) span.glyph_widths.push_back(drawn);
      span.width += i < span.frame_advances.size() ? span.frame_advances[i] : drawn;
    }
  }

  // The opaque and clipping rectangles, the background cell and the text.
  void Write(const TRunLayout& run) {
    TMetafilePainter& painter = p_.painter;
    const bool opaque_rect = block_.has_rect && (block_.options & kOpaqueRect) && !p_.in_path;
    const bool clip_rect = block_.has_rect && (block_.options & kClipRect) && !p_.in_path;
    const bool background = p_.back_mode == 2 && !p_.in_path;
    const bool squashed = std::fabs(run.squash - 1) > 1e-9;
    const bool framed = squashed || opaque_rect || clip_rect || background;
    if (framed) painter.SaveState();
    if (opaque_rect) {
      painter.WriteLine(BackColourText());
      WriteRect();
      painter.WriteLine("f");
    }
    if (clip_rect) {
      WriteRect();
      painter.WriteLine("W n");
    }
    if (squashed) painter.WriteLine(painter.FormatNumber(run.squash) + "0 0 1 0 0 cm");
    if (background) {
      painter.WriteLine(BackColourText());
      auto corner = [&](double lx, double ly, const char* op) {
        painter.WriteLine(painter.FormatNumber(run.bx + lx * run.cos_a - ly * run.sin_a) +
                          painter.FormatNumber(run.by + lx * run.sin_a + ly * run.cos_a) + op);
      };
      corner(run.left, -run.descent, "m");
      corner(run.left + run.width, -run.descent, "l");
      corner(run.left + run.width, run.ascent, "l");
      corner(run.left, run.ascent, "l");
      painter.WriteLine("h f");
    }
    // What was written inside the saved state is undone by its end: every state line is due again.
    if (framed) painter.MarkStateDirty();
    const std::string actual_text = ActualText();
    if (!actual_text.empty()) painter.WriteLine("/Span <</ActualText " + actual_text + ">> BDC");
    if (spans_.size() == 1) {
      const TTextSpan& span = spans_.front();
      painter.DrawText(run.bx, run.by, run.escapement, span.text, span.frame_advances, span.offsets);
    } else {
      WriteSpans(run);
    }
    if (!actual_text.empty()) painter.WriteLine("EMC");
    if (framed) painter.RestoreState();
  }

  // Some readers (pdftotext) take each glyph of a Type 3 font for a word of its own, and the
  // letters of a word drawn partly through one (TMetafileFonts::OwnEncodingCode) can fall apart
  // into lines of their own. The run reads as its spans' codes read, in the order drawn, through
  // the ActualText of a marked-content sequence around its text objects. Empty for a run without
  // a Type 3 glyph, and where a span's font does not tell what its codes read as.
  std::string ActualText() const {
    const bool type3 = std::any_of(spans_.begin(), spans_.end(),
                                   [](const TTextSpan& span) { return span.face->font->Kind() == TPDFFont::kType3; });
    if (!type3) return {};
    std::u32string reading;
    for (const TTextSpan& span : spans_) {
      if (!span.face->font->AppendReading(span.text, reading)) return {};
    }
    return TPDFFont::HexTextString(reading);
  }

  // Spans one after the other along the baseline, each from where the one before ended, each
  // in its font and scaling.
  void WriteSpans(const TRunLayout& run) {
    TMetafilePainter& painter = p_.painter;
    painter.SetTextAlignment(TPDFPainter::kAlignLeft);
    double along = run.left;
    for (const TTextSpan& span : spans_) {
      if (painter.Font() != span.face->font || painter.FontSize() != span.em) {
        painter.SetFont(span.face->font, span.em);
      }
      if (painter.HorizontalScaling() != span.scaling) painter.SetHorizontalScaling(span.scaling);
      painter.DrawText(run.bx + along * run.cos_a, run.by + along * run.sin_a, run.escapement, span.text,
                       span.frame_advances, span.offsets);
      along += span.width;
    }
    painter.SetTextAlignment(run.alignment);
  }

  // Render mode, colours and decoration of the run; answers the render mode.
  int SetTextState() {
    TMetafilePainter& painter = p_.painter;
    const COLORREF brush = p_.brush_color;
    int mode = 0;
    if (p_.in_path && p_.pen_on && p_.brush_on) {
      // Inside a path the text is outlined with the pen and filled with the brush.
      mode = 2;
      painter.SetTextColor(Channel(brush, 0), Channel(brush, 8), Channel(brush, 16));
    } else if (p_.in_path && p_.pen_on) {
      mode = 1;
    }
    if (mode != p_.text_render_mode) {
      p_.text_render_mode = mode;
      painter.SetTextRenderMode(mode);
    }
    if (painter.Font() != nullptr && p_.back_mode != 2) {
      painter.SetFillColor(Channel(brush, 0), Channel(brush, 8), Channel(brush, 16));
    }
    painter.SetHighlightKind(TPDFPainter::kHighlightNone);
    painter.SetDecoration(p_.font_underline               ? TPDFPainter::kUnderline
                          : p_.Fonts().current.strike_out ? TPDFPainter::kStrikeThrough
                                                          : TPDFPainter::kDecorationNone);
    return mode;
  }

  std::string BackColourText() const {
    const TMetafilePainter& painter = p_.painter;
    const COLORREF back = p_.back_color;
    return painter.FormatNumber(Channel(back, 0)) + painter.FormatNumber(Channel(back, 8)) +
           painter.FormatNumber(Channel(back, 16)) + "rg";
  }

  // The record's rectangle as a closed path in form space.
  void WriteRect() {
    TMetafilePainter& painter = p_.painter;
    const int32_t* r = block_.rect;
    const int32_t xs[4] = {r[0], r[2], r[2], r[0]}, ys[4] = {r[1], r[1], r[3], r[3]};
    for (int i = 0; i < 4; ++i) {
      painter.WriteLine(painter.FormatNumber(p_.MapX(xs[i], ys[i])) + painter.FormatNumber(p_.MapY(xs[i], ys[i])) +
                        (i == 0 ? "m" : "l"));
    }
    painter.WriteLine("h");
  }

  // The current position moves to the end of a left-aligned text and to the start of a
  // right-aligned one; a centred text leaves it where it is. (fx, fy) is that point in form space.
  void MovePosition(double fx, double fy) {
    fx -= p_.transform.eDx;
    fy -= p_.transform.eDy;
    const XFORM& t = p_.transform;
    const double det = double(t.eM11) * t.eM22 - double(t.eM12) * t.eM21;
    if (det == 0 || !std::isfinite(det)) return;
    const double lx = (fx * t.eM22 - fy * t.eM21) / det, ly = (fy * t.eM11 - fx * t.eM12) / det;
    if (!(std::fabs(lx) < 2147483647.0) || !(std::fabs(ly) < 2147483647.0)) return;
    p_.logical_x = static_cast<int32_t>(std::nearbyint(lx));
    p_.logical_y = static_cast<int32_t>(std::nearbyint(ly));
    p_.current_x = p_.MapX(p_.logical_x, p_.logical_y);
    p_.current_y = p_.MapY(p_.logical_x, p_.logical_y);
  }

  TMetafilePlayer& p_;
  const TTextBlock& block_;
  std::vector<int32_t> code_advances_;  // the block's advances, one per character code as drawn
  std::vector<uint8_t> cell_places_;    // with advances, where each character's glyph stands in its cell
  std::unordered_map<size_t, std::u32string> read_as_;  // characters that read as other text than their own
  std::vector<TTextSpan> spans_;
  TMetafileFontFace* own_face_ = nullptr;  // the face in the font's own code page
};

bool TMetafilePlayer::DoTextRecord(const TEmfRecord& r) {
  const uint32_t type = r.Type();
  auto default_font = [this] {
    if (current_font == nullptr) SelectFontByName("Ms Sans Serif", false, false, -8);
  };
  switch (type) {
    case 83:    // EXTTEXTOUTA
    case 84: {  // EXTTEXTOUTW
      const TTextBlock block = ReadBlock(r, 36, 76, type == 84, true);
      if (type == 83 || !block.codes.empty()) default_font();
      if (!block.codes.empty()) TMetafileTextRun(*this, block).Draw();
      return true;
    }
    case 96:    // POLYTEXTOUTA
    case 97: {  // POLYTEXTOUTW
      const uint32_t count = r.U32(36);
      r.RequireItems(40, count, 40);
      if (count > 0) default_font();
      for (uint64_t i = 0; i < count; ++i) {
        const TTextBlock block = ReadBlock(r, 40 + 40 * i, 40 + 40 * uint64_t{count}, type == 97, true);
        if (!block.codes.empty()) TMetafileTextRun(*this, block).Draw();
      }
      LogUnsupportedRecord(type == 96 ? " EMR_POLYTEXTOUTA to be verified" : " EMR_POLYTEXTOUTW to be verified");
      return true;
    }
    case 108: {  // SMALLTEXTOUT
      TTextBlock block;
      block.x = r.I32(8);
      block.y = r.I32(12);
      const uint32_t count = r.U32(16);
      block.options = r.U32(20) & ~kGlyphIndexes;
      block.wide = (block.options & kSmallChars) == 0;
      block.has_rect = (block.options & kNoRect) == 0;
      if (block.has_rect) {
        for (int i = 0; i < 4; ++i) block.rect[i] = r.I32(36 + 4 * i);
      }
      const uint64_t offset = block.has_rect ? 52 : 36;
      r.RequireItems(offset, count, block.wide ? 2 : 1);
      for (uint64_t i = 0; i < count; ++i) {
        block.codes.push_back(block.wide ? static_cast<char16_t>(static_cast<uint16_t>(r.I16(offset + 2 * i)))
                                         : static_cast<char16_t>(r.U8(offset + i)));
      }
      if (count == 0) return true;
      default_font();
      TMetafileTextRun(*this, block).Draw();
      return true;
    }
    default: return false;
  }
}

}  // namespace kestrane
