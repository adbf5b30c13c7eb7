// One font resource of a document: a standard Type 1 font or an installed TrueType font. It
// builds the font dictionary (and a TrueType font's descriptor) in the document's object store
// and keeps the widths and metrics, in 1/1000 em, that text measuring uses. One byte is one
// character code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/pdf_structure.h"
#include "platform/font_system.h"

namespace kestrane {

using TWidthsArray = std::vector<int32_t>;

// Widths of codes 24..255 (232 entries) of standard font n (1..12) under WinAnsiEncoding; code
// 160 has the width of the space, codes without a glyph 0. Any other n gives 232 zeros.
void FillStandardWidths(TWidthsArray& widths, int n);

class TPDFFont {
 public:
  static constexpr uint8_t kNotSetUp = 0;
  static constexpr uint8_t kStandard = 1;
  static constexpr uint8_t kTrueType = 2;
  static constexpr uint8_t kType3 = 3;
  // /MissingWidth of a TrueType font: the width readers give codes outside FirstChar..LastChar.
  static constexpr int32_t kMissingWidth = 750;
  // The codes an encoding of the font's own gives out, in this order: codes of control
  // characters in every encoding, so that a reader that finds no glyph by a code's name and falls
  // back on the code itself finds none either, rather than another letter.
  static constexpr int kFirstOwnCode = 1;
  static constexpr int kLastOwnCode = 31;

  // The font's dictionaries are made in `structure`, which must outlive the font.
  TPDFFont(TPDFStructure* structure, std::string resource_name);
  TPDFFont(const TPDFFont&) = delete;
  TPDFFont& operator=(const TPDFFont&) = delete;

  // Makes the font standard font n (1..14) with the given base font name.
  void SetStandardFont(const std::string& name, int n);
  // Makes the font the installed TrueType font named: "Face[ {codepage}][ [Bold]][ [Italic]]"
  // or "Face [BoldItalic]". Always true: a missing face is replaced by the closest match.
  bool SetTrueTypeFont(const std::string& name);
  // Makes the font the installed TrueType font named "Face[ [Bold]][ [Italic]]" with an encoding
  // the document makes for it as its text needs: no code shows a character until AddCharacter
  // gives it one.
  void SetTrueTypeFontWithOwnEncoding(const std::string& name);
  // Makes the font a Type 3 font whose glyphs each show one character of `glyphs`, a font made
  // by SetTrueTypeFontWithOwnEncoding that must outlive it: AddCharacter gives a character a code
  // in both, and this font's glyph of the code draws the other font's code at its full size.
  // Readers draw the character by the other font, where its /ToUnicode entry names it, and read
  // the code by this font's /ToUnicode map (they do not read text inside a Type 3 glyph). Its
  // widths and metrics are those of `glyphs`.
  void SetType3FontOfGlyphs(TPDFFont* glyphs);
  // Gives a character the next free code of a font made by SetTrueTypeFontWithOwnEncoding or
  // SetType3FontOfGlyphs: its glyph name in the encoding's /Differences, its width in /Widths, and
  // what it reads as in the font's /ToUnicode map, which names every code (a value that is no
  // character, such as a surrogate or a noncharacter, is "?"). A character drawn for others
  // (`read_as`, such as a letter's form in joined writing or a ligature of two letters) reads as
  // those. Answers the code, or -1 when every code is taken (in a Type 3 font or in its glyphs'
  // font) or the font has no encoding of its own.
  int AddCharacter(char32_t character, std::u32string read_as);
  int AddCharacter(char32_t character) { return AddCharacter(character, std::u32string(1, character)); }
  bool HasOwnEncoding() const { return own_differences_ != nullptr; }
  // Appends what the codes read as in text readers: what AddCharacter gave them in an encoding of
  // the font's own, the characters of the code page in a TrueType font of one. False where the
  // font does not tell (a standard font, a byte its code page leaves undefined).
  bool AppendReading(std::string_view codes, std::u32string& reading) const;
  // A text as a hexadecimal PDF text string: "<FEFF" and its UTF-16BE code units, ">".
  static std::string HexTextString(const std::u32string& text);

  // Width of one character code in 1/1000 em; 0 outside FirstChar..LastChar.
  int32_t CharWidth(int code) const;
  // The advance a PDF reader gives one character code, in 1/1000 em, where the font dictionary
  // settles it: a TrueType font's /Widths entry, or its /MissingWidth outside FirstChar..LastChar;
  // a standard font's published width of the glyph its encoding gives the code. -1 where readers
  // go by their own metrics: a code a standard font's encoding leaves without a glyph.
  int32_t DrawnWidth(int code) const;
  // Widths of codes 32..254 (223 entries): n = 13 Symbol, 14 ZapfDingbats, else all 0.
  static void FillSymbolWidths(TWidthsArray& widths, int n);

  TPDFStructure* Structure() const { return structure_; }
  const std::string& ResourceName() const { return resource_name_; }
  const std::string& FaceName() const { return face_name_; }
  TPDFIndRef* Reference() const { return reference_; }
  uint8_t Kind() const { return kind_; }
  const TWidthsArray& Widths() const { return widths_; }
  int32_t FirstChar() const { return first_char_; }
  int32_t LastChar() const { return last_char_; }
  int32_t Ascent() const { return ascent_; }
  int32_t Descent() const { return descent_; }
  int32_t BBoxLeft() const { return bbox_left_; }
  int32_t BBoxTop() const { return bbox_top_; }
  int32_t BBoxRight() const { return bbox_right_; }
  int32_t BBoxBottom() const { return bbox_bottom_; }
  TPDFDictionary* Dictionary() const { return dictionary_; }

  // The Windows character set asked for a code page (1, the default, for unknown pages).
  static uint8_t CharSetForCodePage(int code_page);

 private:
  // Realises the face, registers its font descriptor and starts the font dictionary (/Type,
  // /Subtype, /BaseFont); answers the descriptor's reference.
  TPDFIndRef* BeginTrueTypeFont(const std::string& face, bool bold, bool italic, uint8_t char_set,
                                platform::FontMetrics& metrics);
  // << /Type /Encoding /BaseEncoding /WinAnsiEncoding >>, for /Differences to be added.
  TPDFDictionary* NewWinAnsiBasedEncoding();
  // Starts an encoding of the font's own in a font dictionary: its /Differences from code
  // kFirstOwnCode on, /FirstChar, /LastChar and /Widths with no code given out yet.
  void BeginOwnEncoding(TPDFDictionary* encoding);
  // Writes the /ToUnicode map of an encoding of the font's own: every code given out so far.
  void WriteOwnToUnicode();
  // The glyph of a Type 3 font that draws code `glyph` of its font of glyphs, `width` wide.
  void AddGlyphProcedure(const std::string& name, int glyph, int32_t width);
  // Registers the object as an indirect object of the document; answers a reference to it.
  TPDFIndRef* Register(TPDFObject* object);

  TPDFStructure* structure_;
  std::string resource_name_;
  std::string face_name_;
  TPDFIndRef* reference_ = nullptr;
  uint8_t kind_ = kNotSetUp;
  TWidthsArray widths_;
  int32_t first_char_ = 0;
  int32_t last_char_ = 0;
  int32_t ascent_ = 0;
  int32_t descent_ = 0;
  int32_t bbox_left_ = 0;
  int32_t bbox_top_ = 0;
  int32_t bbox_right_ = 0;
  int32_t bbox_bottom_ = 0;
  TPDFDictionary* dictionary_ = nullptr;
  platform::RealisedFont realised_;  // the installed face of a TrueType font
  // An encoding of the font's own: its /Differences, /Widths and /LastChar, filled as codes are
  // given out.
  TPDFArray* own_differences_ = nullptr;
  TPDFArray* own_widths_ = nullptr;
  TPDFNumeric* own_last_char_ = nullptr;
  std::vector<std::u32string> own_read_as_;  // what each code reads as, from the first code on
  TPDFStream* own_to_unicode_ = nullptr;
  int code_page_ = 0;  // the code page of a TrueType font made by SetTrueTypeFont
  // A Type 3 font: the font its glyphs draw, and its /CharProcs.
  TPDFFont* glyphs_ = nullptr;
  TPDFDictionary* glyph_procedures_ = nullptr;
};

}  // namespace kestrane
