/*
 * Reorders one line of UTF-16 text into display order with ICU's bidirectional algorithm.
 * ReorderForDisplay lets ICU split the paragraph into visual runs. It copies left-to-right runs
 * unit by unit and hands right-to-left runs to AppendReversed, which walks them backwards by
 * character and mirrors them. Both paths record the source index of each shown unit.
 * HasRightToLeft lets callers skip the reordering for text that has no character MovesText counts
 * as right-to-left.
 */
#include "platform/bidi_order.h"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <cstdint>
#include <limits>
#include <memory>

namespace kestrane::platform {

namespace {

// Lets the unique_ptr release the ICU paragraph object on every return path of ReorderForDisplay.
struct BidiCloser {
  void operator()(UBiDi* bidi) const { ubidi_close(bidi); }
};
using BidiPtr = std::unique_ptr<UBiDi, BidiCloser>;

bool MovesText(UCharDirection direction) {
  switch (direction) {
    case U_RIGHT_TO_LEFT:
    case U_RIGHT_TO_LEFT_ARABIC:
    case U_ARABIC_NUMBER:
    case U_RIGHT_TO_LEFT_EMBEDDING:
    case U_RIGHT_TO_LEFT_OVERRIDE:
    case U_RIGHT_TO_LEFT_ISOLATE: return true;
    default: return false;
  }
}

// Appends the units of text[start, start + length) in reverse character order, mirrored.
void AppendReversed(std::u16string_view text, int32_t start, int32_t length, std::u16string& visual,
                    std::vector<size_t>& logical) {
  int32_t i = start + length;
  while (i > start) {
    UChar32 c;
    U16_PREV(text.data(), start, i, c);  // i moves to the character's first unit
    const UChar32 mirror = u_charMirror(c);
    // A character and its mirror (itself when it has none) that both fit in one unit are replaced;
    // a surrogate pair falls to the loop below and is copied unmirrored, high unit first, so the
    // pair stays valid.
    if (U_IS_BMP(c) && U_IS_BMP(mirror)) {
      visual.push_back(static_cast<char16_t>(mirror));
      logical.push_back(static_cast<size_t>(i));
      continue;
    }
    const int32_t units = U16_LENGTH(c);
    for (int32_t k = 0; k < units; ++k) {
      visual.push_back(text[static_cast<size_t>(i + k)]);
      logical.push_back(static_cast<size_t>(i + k));
    }
  }
}

}  // namespace

bool IsNonspacingMark(char32_t c) { return u_charType(static_cast<UChar32>(c)) == U_NON_SPACING_MARK; }

bool HasRightToLeft(std::u16string_view text) {
  for (size_t i = 0; i < text.size();) {
    UChar32 c;
    U16_NEXT(text.data(), i, text.size(), c);
    if (MovesText(u_charDirection(c))) return true;
  }
  return false;
}

bool ReorderForDisplay(std::u16string_view text, bool right_to_left, std::u16string& visual,
                       std::vector<size_t>& logical, std::vector<bool>* reversed) {
  visual.clear();
  logical.clear();
  if (reversed) reversed->clear();
  // ICU takes lengths as int32_t, so longer text is refused before the cast.
  if (text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
  const auto length = static_cast<int32_t>(text.size());
  UErrorCode status = U_ZERO_ERROR;
  BidiPtr bidi(ubidi_openSized(length, 0, &status));
  if (U_FAILURE(status) || !bidi) return false;
  ubidi_setPara(bidi.get(), text.data(), length, right_to_left ? UBIDI_RTL : UBIDI_LTR, nullptr, &status);
  const int32_t runs = ubidi_countRuns(bidi.get(), &status);
  if (U_FAILURE(status)) return false;
  visual.reserve(text.size());
  logical.reserve(text.size());
  for (int32_t run = 0; run < runs; ++run) {
    int32_t start = 0, count = 0;
    // Runs come out in visual order from left to right, while start and count are logical
    // positions in text.
    const bool backwards = ubidi_getVisualRun(bidi.get(), run, &start, &count) == UBIDI_RTL;
    if (backwards) {
      AppendReversed(text, start, count, visual, logical);
    } else {
      for (int32_t i = start; i < start + count; ++i) {
        visual.push_back(text[static_cast<size_t>(i)]);
        logical.push_back(static_cast<size_t>(i));
      }
    }
    // resize only adds entries, so the units this run appended get its direction and earlier ones
    // keep theirs.
    if (reversed) reversed->resize(visual.size(), backwards);
  }
  // Every unit must appear exactly once; any other count counts as failure and clears all outputs.
  if (visual.size() != text.size()) {
    visual.clear();
    logical.clear();
    if (reversed) reversed->clear();
    return false;
  }
  return true;
}

}  // namespace kestrane::platform
