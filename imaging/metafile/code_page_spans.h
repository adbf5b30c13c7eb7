// Which single-byte code pages draw a text of UTF-16 characters: the one page that shows it
// whole or shows the most of it, or spans of the text that one page each shows, split only where
// a page must change; characters that no page shows go in an encoding of the document's own.
// The caller takes the font's own page without asking when it shows the text whole.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestrane::metafile {

// A code page as a reverse map: character -> byte.
using TCodePageBytes = std::unordered_map<char16_t, uint8_t>;

// The characters [begin, end) of a text, drawn in the page `page`.
struct TCodePageSpan {
  int page = 0;
  size_t begin = 0, end = 0;
};

// The pages to choose from, in order of preference (the font's own page first) with their maps.
// A page without a map stands for an encoding of the document's own, which shows every character
// that no page with a map shows (a surrogate only as half of a pair that is one).
struct TCandidatePage {
  int page;
  const TCodePageBytes* bytes;
};

// The first page with a map that shows every character, else the first of those that show the
// most. `pages` holds one with a map.
int ChooseOneCodePage(std::u16string_view characters, const std::vector<TCandidatePage>& pages);

// Spans a text is split into at most: each is drawn as a text run of its own, so a record that
// alternates scripts letter by letter would otherwise write some 30 times its own size. Real
// labels need a handful.
inline constexpr size_t kMaxCodePageSpans = 256;

// The text split into spans, in order, that cover it. Each span starts with the page that shows
// the most characters from there on (the first such page in `pages`) and goes on as long as that
// page shows the next character. A value that is no character (a lone surrogate, a noncharacter,
// an unassigned code point: "?" in any page) stays in the span it comes to. A text one page shows
// whole is one span, in the page ChooseOneCodePage gives. The last of kMaxCodePageSpans spans
// takes the rest of the text, in the page ChooseOneCodePage gives for it when that page shows all
// of it, else in the document's own encoding when `pages` offers it. Linear in the text's length
// for a fixed number of pages; `pages` holds at most 32 and one with a map.
std::vector<TCodePageSpan> SplitIntoCodePageSpans(std::u16string_view characters,
                                                  const std::vector<TCandidatePage>& pages);

}  // namespace kestrane::metafile
