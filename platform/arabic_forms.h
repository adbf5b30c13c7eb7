// Arabic letters in the forms they take in joined writing, as a text renderer shapes them before
// it draws them. Backed by ICU.
#pragma once

#include <string>

namespace kestrane::platform {

// True for a letter of the Arabic block (U+0620..U+064A, U+0671..U+06D3), which Unicode also
// gives in the initial, medial, final and isolated forms of joined writing.
bool IsArabicLetter(char16_t c);

// Each Arabic letter of a text replaced by the form it takes where it stands: initial, medial,
// final or isolated (a presentation form of Unicode), as its neighbours join it. The text is in
// reading order, or with `shown_order` in the order shown, left to right. Lam before alef stays
// two letters, not their ligature; the text keeps its length, every other character stays as it
// is. The text stays as it is when it cannot be shaped.
void ToJoinedForms(std::u16string& text, bool shown_order = false);

// The letter that a presentation form of joined writing is a form of (U+0628 for U+FE91); any
// other character itself.
char32_t LetterOfJoinedForm(char32_t form);

}  // namespace kestrane::platform
