#include "imaging/metafile/code_page_pieces.h"

#include <cstdint>

namespace kestrane::metafile {

namespace {

// For each character, one bit per candidate page that shows it.
std::vector<uint32_t> PagesShowing(const std::u16string& characters, const std::vector<TCandidatePage>& pages) {
  std::vector<uint32_t> shown(characters.size(), 0);
  for (size_t p = 0; p < pages.size() && p < 32; ++p) {
    for (size_t i = 0; i < characters.size(); ++i) {
      if (pages[p].bytes->count(characters[i]) != 0) shown[i] |= uint32_t{1} << p;
    }
  }
  return shown;
}

bool ShowsAll(const std::u16string& characters, const TCodePageBytes& bytes) {
  for (char16_t c : characters) {
    if (bytes.count(c) == 0) return false;
  }
  return true;
}

}  // namespace

int ChooseOneCodePage(const std::u16string& characters, const std::vector<TCandidatePage>& pages) {
  if (ShowsAll(characters, *pages.front().bytes)) return pages.front().page;  // the usual case, quickly
  const std::vector<uint32_t> shown = PagesShowing(characters, pages);
  int best = pages.front().page;
  size_t best_count = 0;
  for (size_t p = 0; p < pages.size() && p < 32; ++p) {
    size_t count = 0;
    for (uint32_t bits : shown) count += (bits >> p) & 1;
    if (count == characters.size()) return pages[p].page;
    if (count > best_count) {
      best = pages[p].page;
      best_count = count;
    }
  }
  return best;
}

std::vector<TCodePagePiece> CutIntoCodePagePieces(const std::u16string& characters,
                                                  const std::vector<TCandidatePage>& pages) {
  const size_t n = characters.size();
  if (ShowsAll(characters, *pages.front().bytes)) return {{pages.front().page, 0, n}};  // the usual case, quickly
  const std::vector<uint32_t> shown = PagesShowing(characters, pages);
  std::vector<TCodePagePiece> pieces;
  for (size_t at = 0; at < n;) {
    if (pieces.size() + 1 == kMaxCodePagePieces) {
      pieces.push_back({ChooseOneCodePage(characters.substr(at), pages), at, n});
      break;
    }
    // Every page reaches at most as far as the page chosen: the scans of one piece together cost
    // the number of pages times its length.
    TCodePagePiece piece{pages.front().page, at, at};
    for (size_t p = 0; p < pages.size() && p < 32; ++p) {
      const uint32_t bit = uint32_t{1} << p;
      size_t end = at;
      while (end < n && (shown[end] == 0 || (shown[end] & bit) != 0)) ++end;
      if (end > piece.end) piece = {pages[p].page, at, end};
    }
    if (piece.end == at) piece.end = at + 1;  // (some page shows the character: never taken)
    pieces.push_back(piece);
    at = piece.end;
  }
  return pieces;
}

}  // namespace kestrane::metafile
