// The characters a text record stands for, before they are put in code pages: 8-bit text of the
// double-byte character sets decoded, and Arabic letters in the forms of joined writing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/font_system.h"

namespace kestrane::metafile {

// The sum of two advances, held to the range of one.
int32_t AddAdvances(int32_t a, int32_t b);

// The double-byte code page that 8-bit text in a font of this character set is written in (932
// Japanese, 949 Korean, 936 Simplified Chinese, 950 Traditional Chinese); 0 for every other set.
int DoubleByteCodePage(uint8_t char_set);

// 8-bit text (one byte in each unit) of a double-byte code page as the UTF-16 characters it
// stands for; bytes that do not decode are "?" each. The advances, empty or one per byte, become
// one per unit: a character's is the sum of its bytes', the low half of a surrogate pair's 0.
// False, and nothing changed, for any other page.
bool DecodeDoubleBytes(std::u16string& text, std::vector<int32_t>& advances, int code_page);

// Arabic letters in the forms of joined writing, as Windows and every shaper draw them: PDF
// readers draw the characters of a simple font as they stand. Each letter takes its initial,
// medial, final or isolated form, and a lam and the alef after it become their ligature where the
// pair begins (the lam in reading order, the alef in the order shown), with the advance of the
// two; the alef and its advance leave the text. A form that neither the face nor the face
// fontconfig draws it with has keeps its plain letter (a ligature, its two joined letters). The
// text is in reading order, or with `shown_order` in the order shown; `advances` is empty or one
// per unit. False, and nothing changed, when no letter takes another form. With `marked`, text
// in reading order gives the ligatures made of a lam and an alef with marks between them.
struct TMarkedLigature {
  size_t at = 0;         // where the ligature stands in the joined text
  size_t lam_marks = 0;  // the marks after it that sit on its lam (those of its alef follow)
};
bool JoinArabicLetters(std::u16string& text, std::vector<int32_t>& advances, const platform::RealisedFont& face,
                       bool shown_order, std::vector<TMarkedLigature>* marked = nullptr);

}  // namespace kestrane::metafile
