/*
 * Counts the pages of a named TIFF source once it exists and has a TIFF extension, and checks a
 * requested page against a page count.
 */
#include "library/page_count.h"

#include <string>

#include "engine/file_functions.h"
#include "firstpass/image_page_counter.h"
#include "library/argument_checks.h"
#include "library/conversion_state.h"

namespace kestrane {

int CountTiffPages(const char* file_name) {
  // A null pointer becomes an empty name instead of being dereferenced.
  const std::string name = file_name ? file_name : "";
  if (!FileExists(name)) return KESTRANE_SOURCE_MISSING;
  // The extension is compared in upper case, so ".tif" and ".Tiff" both pass.
  const std::string extension = AsciiUpper(ExtensionOfPath(name));
  if (extension != ".TIF" && extension != ".TIFF") return KESTRANE_BAD_EXTENSION;
  return CountImagePages(name);
}

int CheckTiffPageLimits(int tiff_page, int page_count) {
  // Page 5 of a 3-page file gives KESTRANE_PAGE_BEYOND; a kEveryPage request and a count below 1
  // pass this test.
  if (tiff_page >= 1 && page_count >= 1 && page_count < kHighestTiffPage && page_count < tiff_page &&
      tiff_page != kEveryPage)
    return KESTRANE_PAGE_BEYOND;
  if (tiff_page >= 1 && page_count > kHighestTiffPage) return KESTRANE_TOO_MANY_PAGES;
  return 0;
}

}  // namespace kestrane
