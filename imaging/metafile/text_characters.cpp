/*
 * Prepares the characters of a text record for output. Advances are added with saturation. Bytes
 * of the four double-byte character sets are decoded to UTF-16, with each character's advance made
 * from its bytes. Arabic letters are swapped for their joined forms when the face can draw them.
 * Each lam-alef pair whose ligature is drawable collapses into one unit, and the positions of
 * marked ligatures are corrected for the alefs that were removed.
 */
#include "imaging/metafile/text_characters.h"

#include <algorithm>
#include <limits>

#include "platform/arabic_forms.h"

namespace kestrane::metafile {

int32_t AddAdvances(int32_t a, int32_t b) {
  // The sum is taken in 64 bits so it cannot overflow, then clamped. For example, INT32_MAX + 5
  // comes back as INT32_MAX.
  const int64_t sum = int64_t{a} + b;
  return static_cast<int32_t>(
      std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int DoubleByteCodePage(uint8_t char_set) {
  switch (char_set) {
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    default: return 0;
  }
}

bool DecodeDoubleBytes(std::u16string& text, std::vector<int32_t>& advances, int code_page) {
  std::vector<platform::DecodedCharacter> decoded;
  // Each 16-bit unit is narrowed to one char, because the text holds one byte in each unit.
  if (code_page == 0 || !platform::DecodeDoubleByteText(code_page, std::string(text.begin(), text.end()), decoded)) {
    return false;
  }
  std::u16string characters;
  std::vector<int32_t> character_advances;
  size_t at = 0;  // the first byte of the character
  for (const platform::DecodedCharacter& d : decoded) {
    int32_t advance = 0;
    // The bound on advances.size() gives 0 when advances is empty. For example, a two-byte
    // character whose bytes advance 10 and 12 gets 22.
    for (size_t b = at; b < at + d.bytes && b < advances.size(); ++b) advance = AddAdvances(advance, advances[b]);
    at += d.bytes;
    if (d.character > 0xFFFF) {
      // For example, 0x1F600 splits into the pair 0xD83D, 0xDE00. The second unit takes advance 0,
      // so the total advance is unchanged.
      characters.push_back(static_cast<char16_t>(0xD800 + ((d.character - 0x10000) >> 10)));
      characters.push_back(static_cast<char16_t>(0xDC00 + ((d.character - 0x10000) & 0x3FF)));
      character_advances.insert(character_advances.end(), {advance, 0});
    } else {
      characters.push_back(static_cast<char16_t>(d.character));
      character_advances.push_back(advance);
    }
  }
  text = std::move(characters);
  if (!advances.empty()) advances = std::move(character_advances);
  return true;
}

bool JoinArabicLetters(std::u16string& text, std::vector<int32_t>& advances, const platform::RealisedFont& face,
                       bool shown_order, std::vector<TMarkedLigature>* marked) {
  // With no Arabic letter there is nothing to join, so the text and the advances stay untouched.
  if (std::none_of(text.begin(), text.end(), platform::IsArabicLetter)) return false;
  std::u16string joined = text;
  const std::vector<platform::TLamAlef> ligatures = platform::ToJoinedForms(joined, shown_order);
  bool changed = false;
  // This refuses a form that is already in place or that the face cannot draw, so `changed` only
  // records real substitutions.
  auto take = [&](size_t at, char16_t form) {
    if (form == text[at] || !platform::IsDrawable(face, form)) return false;
    text[at] = form;
    changed = true;
    return true;
  };
  std::vector<bool> merged(text.size(), false);  // alefs taken into a ligature
  bool any_merged = false;
  for (const platform::TLamAlef& pair : ligatures) {
    // The lam and the alef can come in either order, depending on shown_order. The ligature always
    // goes to the earlier position and the later one is removed.
    const size_t first = std::min(pair.lam, pair.alef), second = std::max(pair.lam, pair.alef);
    if (!take(first, pair.ligature)) continue;
    merged[second] = any_merged = true;
    // The count is the number of units between the lam and the alef. `at` is still an index before
    // removal here and is corrected below.
    if (marked && !shown_order && second > first + 1) marked->push_back({first, second - first - 1});
    if (second < advances.size()) advances[first] = AddAdvances(advances[first], advances[second]);
  }
  for (size_t i = 0; i < text.size(); ++i) {
    // Letters whose ligature was refused are not in `merged`, so they still get their own joined
    // forms here.
    if (!merged[i] && platform::IsArabicLetter(text[i])) take(i, joined[i]);
  }
  if (!any_merged) return changed;
  if (marked) {
    // Where the ligatures stand once the alefs merged into ligatures before them leave the text.
    std::sort(marked->begin(), marked->end(), [](auto& a, auto& b) { return a.at < b.at; });
    size_t gone = 0, i = 0;
    for (TMarkedLigature& ligature : *marked) {
      // Since the list is sorted, `i` and `gone` carry over from one entry to the next. For
      // example, with alefs merged at 3 and ligatures at 2 and 7, the entries become 2 and 6.
      for (; i < ligature.at; ++i) gone += merged[i];
      ligature.at -= gone;
    }
  }
  size_t kept = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (merged[i]) continue;
    text[kept] = text[i];
    if (i < advances.size()) advances[kept] = advances[i];
    ++kept;
  }
  text.resize(kept);
  // Advances shorter than the text keep their own length, so an empty list stays empty.
  advances.resize(std::min(advances.size(), kept));
  return true;
}

}  // namespace kestrane::metafile
