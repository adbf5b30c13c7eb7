#include "platform/arabic_forms.h"

#include <unicode/unorm2.h>
#include <unicode/ushape.h>

#include <cstdint>
#include <vector>

namespace kestrane::platform {

namespace {

constexpr char16_t kLam = 0x0644;
constexpr char16_t kZeroWidthJoiner = 0x200D;

bool IsAlef(char16_t c) { return c == 0x0622 || c == 0x0623 || c == 0x0625 || c == 0x0627; }

bool IsPresentationForm(char32_t c) { return (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFC); }

}  // namespace

bool IsArabicLetter(char16_t c) { return (c >= 0x0620 && c <= 0x064A) || (c >= 0x0671 && c <= 0x06D3); }

void ToJoinedForms(std::u16string& text, bool shown_order) {
  // A joiner between lam and the alef after it keeps them apart as two joined letters, so that
  // each letter keeps its place (the shaper would make them one ligature).
  std::u16string apart;
  std::vector<size_t> source;  // for each unit of `apart`, its index in `text`; text.size() for a joiner of ours
  apart.reserve(text.size() + text.size() / 2);
  source.reserve(apart.capacity());
  for (size_t i = 0; i < text.size(); ++i) {
    apart.push_back(text[i]);
    source.push_back(i);
    const bool lam_alef = i + 1 < text.size() && (shown_order ? IsAlef(text[i]) && text[i + 1] == kLam
                                                              : text[i] == kLam && IsAlef(text[i + 1]));
    if (lam_alef) {
      apart.push_back(kZeroWidthJoiner);
      source.push_back(text.size());
    }
  }
  if (apart.size() > static_cast<size_t>(INT32_MAX)) return;
  std::vector<UChar> shaped(apart.size());
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = u_shapeArabic(
      reinterpret_cast<const UChar*>(apart.data()), static_cast<int32_t>(apart.size()), shaped.data(),
      static_cast<int32_t>(shaped.size()),
      U_SHAPE_LETTERS_SHAPE | (shown_order ? U_SHAPE_TEXT_DIRECTION_VISUAL_LTR : U_SHAPE_TEXT_DIRECTION_LOGICAL) |
          U_SHAPE_LENGTH_FIXED_SPACES_NEAR,
      &status);
  if (U_FAILURE(status) || length != static_cast<int32_t>(apart.size())) return;
  for (size_t i = 0; i < apart.size(); ++i) {
    const size_t at = source[i];
    const char16_t c = static_cast<char16_t>(shaped[i]);
    if (at < text.size() && IsArabicLetter(text[at]) && IsPresentationForm(c)) text[at] = c;
  }
}

char32_t LetterOfJoinedForm(char32_t form) {
  if (!IsPresentationForm(form)) return form;
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* compatibility = unorm2_getNFKCInstance(&status);
  UChar letter[8];
  const int32_t length =
      U_SUCCESS(status) ? unorm2_getDecomposition(compatibility, static_cast<UChar32>(form), letter, 8, &status) : 0;
  return U_SUCCESS(status) && length == 1 ? letter[0] : form;
}

}  // namespace kestrane::platform
