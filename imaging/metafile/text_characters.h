// The characters a text record stands for, before they are put in code pages: 8-bit text of the
// double-byte character sets decoded, and Arabic letters that the face lacks in the forms of
// joined writing.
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

// Arabic letters that the realised face lacks replaced by the forms they take in joined writing,
// in which the face fontconfig draws them is measured and read: Windows shapes such text before
// it measures and draws it, and isolated forms are much wider. The text is in reading order, or
// with `shown_order` in the order shown. False, and nothing changed, when the face lacks none.
bool JoinLettersTheFaceLacks(std::u16string& text, const platform::RealisedFont& face, bool shown_order);

}  // namespace kestrane::metafile
