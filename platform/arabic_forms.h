// Arabic letters in the forms they take in joined writing, as a text renderer shapes them before
// it draws them. Backed by ICU.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kestrane::platform {

// True for a letter of the Arabic block (U+0620..U+064A, U+0671..U+06D3), which Unicode also
// gives in the initial, medial, final and isolated forms of joined writing.
bool IsArabicLetter(char16_t c);

// A lam and the alef after it in reading order (only marks between them), which joined writing
// draws as one ligature: its isolated form where the lam starts a joined group, its final form
// where the lam joins the letter before it.
struct TLamAlef {
  size_t lam = 0, alef = 0;  // where the two stand in the text
  char16_t ligature = 0;     // U+FEF5..U+FEFC
};

// Each Arabic letter of a text replaced by the form it takes where it stands: initial, medial,
// final or isolated (a presentation form of Unicode), as its neighbours join it. The text is in
// reading order, or with `shown_order` in the order shown, left to right. A lam and the alef after
// it stay two letters here (the lam joining forward, the alef in its final form), and the pairs
// are answered with the ligature they make, for the caller to draw them as one. The text keeps its
// length, every other character stays as it is; the text stays as it is when it cannot be shaped.
std::vector<TLamAlef> ToJoinedForms(std::u16string& text, bool shown_order = false);

// True for a presentation form of joined writing that joins the letter before it in reading order:
// a medial or final form (a lam-alef ligature's final form too).
bool JoinsLetterBefore(char32_t form);

// True for a presentation form of joined writing that is a letter's isolated form (U+FE8D for
// U+0627, U+FBFC for U+06CC), the form a font draws the letter in where it stands alone.
bool IsIsolatedForm(char32_t form);

// The characters a presentation form of joined writing stands for, composed: U+0628 for U+FE91,
// U+0623 for U+FE83 (alef with hamza above), U+0644 U+0627 for the ligature U+FEFB. Any other
// character stands for itself.
std::u32string CharactersOfJoinedForm(char32_t form);

}  // namespace kestrane::platform
