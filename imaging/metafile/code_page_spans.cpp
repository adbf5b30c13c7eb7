#include "imaging/metafile/code_page_spans.h"

#include <algorithm>
#include <cstdint>

#include "platform/utf.h"

namespace kestrane::metafile {

namespace {

// How many of the pages take part: one bit each in a 32-bit mask.
size_t PagesTried(const std::vector<TCandidatePage>& pages) { return std::min<size_t>(pages.size(), 32); }

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// True when the unit at i is a character or half of a surrogate pair that is one (not a lone
// surrogate, a noncharacter or an unassigned code point).
bool IsCharacterAt(std::u16string_view characters, size_t i) {
  const char16_t c = characters[i];
  size_t high = i;  // where the pair starts
  if (IsLowSurrogate(c)) {
    if (i == 0 || !IsHighSurrogate(characters[i - 1])) return false;
    high = i - 1;
  } else if (!IsHighSurrogate(c)) {
    return platform::IsUnicodeCharacter(c);
  }
  if (high + 1 >= characters.size() || !IsLowSurrogate(characters[high + 1])) return false;
  return platform::IsUnicodeCharacter(0x10000 + ((characters[high] - 0xD800) << 10) + (characters[high + 1] - 0xDC00));
}

// For each character, one bit per candidate page that shows it.
std::vector<uint32_t> PagesShowing(std::u16string_view characters, const std::vector<TCandidatePage>& pages) {
  std::vector<uint32_t> shown(characters.size(), 0);
  for (size_t p = 0; p < PagesTried(pages); ++p) {
    if (pages[p].bytes == nullptr) continue;
    for (size_t i = 0; i < characters.size(); ++i) {
      if (pages[p].bytes->count(characters[i]) != 0) shown[i] |= uint32_t{1} << p;
    }
  }
  for (size_t p = 0; p < PagesTried(pages); ++p) {
    if (pages[p].bytes != nullptr) continue;
    for (size_t i = 0; i < characters.size(); ++i) {
      if (shown[i] == 0 && IsCharacterAt(characters, i)) shown[i] = uint32_t{1} << p;
    }
    break;  // one encoding of the document's own
  }
  return shown;
}

// The first page with a map that shows every character, else the first of those that show the
// most (the first page when none shows any); `whole` tells which.
int BestCodePage(std::u16string_view characters, const std::vector<TCandidatePage>& pages, bool& whole) {
  const std::vector<uint32_t> shown = PagesShowing(characters, pages);
  int best = pages.front().page;
  size_t best_count = 0;
  whole = false;
  for (size_t p = 0; p < PagesTried(pages); ++p) {
    if (pages[p].bytes == nullptr) continue;
    size_t count = 0;
    for (uint32_t bits : shown) count += (bits >> p) & 1;
    if (count == characters.size()) {
      whole = true;
      return pages[p].page;
    }
    if (count > best_count) {
      best = pages[p].page;
      best_count = count;
    }
  }
  return best;
}

// The page of the document's own encoding among the candidates; `fallback` when there is none.
int OwnEncodingPage(const std::vector<TCandidatePage>& pages, int fallback) {
  for (size_t p = 0; p < PagesTried(pages); ++p) {
    if (pages[p].bytes == nullptr) return pages[p].page;
  }
  return fallback;
}

}  // namespace

int ChooseOneCodePage(std::u16string_view characters, const std::vector<TCandidatePage>& pages) {
  bool whole = false;
  return BestCodePage(characters, pages, whole);
}

std::vector<TCodePageSpan> SplitIntoCodePageSpans(std::u16string_view characters,
                                                  const std::vector<TCandidatePage>& pages) {
  const size_t n = characters.size();
  const std::vector<uint32_t> shown = PagesShowing(characters, pages);
  std::vector<TCodePageSpan> spans;
  for (size_t at = 0; at < n;) {
    if (spans.size() + 1 == kMaxCodePageSpans) {
      bool whole = false;
      const int page = BestCodePage(characters.substr(at), pages, whole);
      spans.push_back({whole ? page : OwnEncodingPage(pages, page), at, n});
      break;
    }
    // Some page shows the character at `at` (or it is one no page shows), so the span chosen
    // is never empty. Every page reaches at most as far as the page chosen: the scans of one span
    // together cost the number of pages times its length.
    TCodePageSpan span{pages.front().page, at, at};
    for (size_t p = 0; p < PagesTried(pages); ++p) {
      const uint32_t bit = uint32_t{1} << p;
      size_t end = at;
      while (end < n && (shown[end] == 0 || (shown[end] & bit) != 0)) ++end;
      if (end > span.end) span = {pages[p].page, at, end};
    }
    spans.push_back(span);
    at = span.end;
  }
  return spans;
}

}  // namespace kestrane::metafile
