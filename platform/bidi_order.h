// Right-to-left text in display order: one line of UTF-16 text reordered by the Unicode
// bidirectional algorithm, as Windows reorders a text run before it draws it. Backed by ICU.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kestrane::platform {

// True when the text holds a character that can change the order in which it is shown: a
// right-to-left letter (Hebrew, Arabic, Syriac, ...), an Arabic digit, or a right-to-left
// embedding, override or isolate control. Text without one shows in the order it is stored.
bool HasRightToLeft(std::u16string_view text);

// True for a mark that takes no room of its own and sits on the letter it follows in reading
// order (general category Mn: Arabic harakat, shadda and sukun, Hebrew points, combining accents).
bool IsNonspacingMark(char32_t c);

// The text in the order it is shown, left to right, for a paragraph that runs left to right
// (GDI's default for a run) or right to left. Right-to-left runs are reversed character by
// character (a surrogate pair stays high then low) and their characters that have a mirror image,
// such as brackets, are replaced by it. `logical[v]` is the index in `text` of the code unit
// shown at `visual[v]`; with `reversed`, `(*reversed)[v]` tells whether it stands in a run
// shown right to left. False, with all left empty, when the text cannot be reordered.
bool ReorderForDisplay(std::u16string_view text, bool right_to_left, std::u16string& visual,
                       std::vector<size_t>& logical, std::vector<bool>* reversed = nullptr);

}  // namespace kestrane::platform
