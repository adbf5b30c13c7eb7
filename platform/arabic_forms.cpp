#include "platform/arabic_forms.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ushape.h>

#include <cstdint>

namespace kestrane::platform {

namespace {

constexpr char16_t kLam = 0x0644;
constexpr char16_t kLamInitial = 0xFEDF, kLamMedial = 0xFEE0;
constexpr char16_t kZeroWidthJoiner = 0x200D;

// The isolated form of the ligature of lam and this alef (its final form is the next code); 0 for
// a character that is no alef of such a ligature.
char16_t LamAlefLigature(char16_t alef) {
  switch (alef) {
    case 0x0622: return 0xFEF5;  // alef with madda above
    case 0x0623: return 0xFEF7;  // alef with hamza above
    case 0x0625: return 0xFEF9;  // alef with hamza below
    case 0x0627: return 0xFEFB;
    default: return 0;
  }
}

// A mark that joining passes over (harakat and the like).
bool IsTransparent(char16_t c) { return u_getIntPropertyValue(c, UCHAR_JOINING_TYPE) == U_JT_TRANSPARENT; }

bool IsPresentationForm(char32_t c) { return (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFC); }

// The lam-alef pairs of a text: in reading order a lam, then marks, then an alef; in the order
// shown the alef comes first. Each comes with the isolated form of its ligature.
std::vector<TLamAlef> LamAlefPairs(const std::u16string& text, bool shown_order) {
  std::vector<TLamAlef> pairs;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool first_fits = shown_order ? LamAlefLigature(text[i]) != 0 : text[i] == kLam;
    if (!first_fits) continue;
    size_t j = i + 1;
    while (j < text.size() && IsTransparent(text[j])) ++j;
    if (j == text.size()) break;
    const bool second_fits = shown_order ? text[j] == kLam : LamAlefLigature(text[j]) != 0;
    if (!second_fits) continue;
    const size_t lam = shown_order ? j : i, alef = shown_order ? i : j;
    pairs.push_back({lam, alef, LamAlefLigature(text[alef])});
    i = j;
  }
  return pairs;
}

}  // namespace

bool IsArabicLetter(char16_t c) { return (c >= 0x0620 && c <= 0x064A) || (c >= 0x0671 && c <= 0x06D3); }

std::vector<TLamAlef> ToJoinedForms(std::u16string& text, bool shown_order) {
  std::vector<TLamAlef> pairs = LamAlefPairs(text, shown_order);
  // A joiner beside each lam of a pair keeps the two apart as joined letters (the shaper would
  // make them one ligature and a blank), so that each letter keeps its place.
  std::u16string apart;
  std::vector<size_t> source;  // for each unit of `apart`, its index in `text`; text.size() for a joiner of ours
  apart.reserve(text.size() + pairs.size());
  source.reserve(apart.capacity());
  size_t next_pair = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool lam_of_pair = next_pair < pairs.size() && pairs[next_pair].lam == i;
    if (lam_of_pair && shown_order) {
      apart.push_back(kZeroWidthJoiner);
      source.push_back(text.size());
    }
    apart.push_back(text[i]);
    source.push_back(i);
    if (lam_of_pair && !shown_order) {
      apart.push_back(kZeroWidthJoiner);
      source.push_back(text.size());
    }
    if (lam_of_pair) ++next_pair;
  }
  if (apart.size() > static_cast<size_t>(INT32_MAX)) return {};
  std::vector<UChar> shaped(apart.size());
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = u_shapeArabic(
      reinterpret_cast<const UChar*>(apart.data()), static_cast<int32_t>(apart.size()), shaped.data(),
      static_cast<int32_t>(shaped.size()),
      U_SHAPE_LETTERS_SHAPE | (shown_order ? U_SHAPE_TEXT_DIRECTION_VISUAL_LTR : U_SHAPE_TEXT_DIRECTION_LOGICAL) |
          U_SHAPE_LENGTH_FIXED_SPACES_NEAR,
      &status);
  if (U_FAILURE(status) || length != static_cast<int32_t>(apart.size())) return {};
  for (size_t i = 0; i < apart.size(); ++i) {
    const size_t at = source[i];
    const char16_t c = static_cast<char16_t>(shaped[i]);
    if (at < text.size() && IsArabicLetter(text[at]) && IsPresentationForm(c)) text[at] = c;
  }
  // The lam's form tells whether it joins the letter before it: the ligature's final form then.
  std::vector<TLamAlef> ligatures;
  for (TLamAlef pair : pairs) {
    if (text[pair.lam] != kLamInitial && text[pair.lam] != kLamMedial) continue;
    if (text[pair.lam] == kLamMedial) ++pair.ligature;
    ligatures.push_back(pair);
  }
  return ligatures;
}

bool JoinsLetterBefore(char32_t form) {
  if (!IsPresentationForm(form)) return false;
  const auto type = u_getIntPropertyValue(static_cast<UChar32>(form), UCHAR_DECOMPOSITION_TYPE);
  return type == U_DT_MEDIAL || type == U_DT_FINAL;
}

std::u32string CharactersOfJoinedForm(char32_t form) {
  if (!IsPresentationForm(form)) return std::u32string(1, form);
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* compatibility = unorm2_getNFKCInstance(&status);
  const UChar source[1] = {static_cast<UChar>(form)};
  UChar letters[32];
  const int32_t length =
      U_SUCCESS(status) ? unorm2_normalize(compatibility, source, 1, letters, 32, &status) : 0;
  if (U_FAILURE(status) || length <= 0) return std::u32string(1, form);
  return std::u32string(letters, letters + length);  // presentation forms decompose within the BMP
}

bool IsIsolatedForm(char32_t form) {
  // A ligature's isolated form (lam-alef) stands for two letters.
  return IsPresentationForm(form) &&
         u_getIntPropertyValue(static_cast<UChar32>(form), UCHAR_DECOMPOSITION_TYPE) == U_DT_ISOLATED &&
         CharactersOfJoinedForm(form).size() == 1;
}

}  // namespace kestrane::platform
