// Counting the pages of a TIFF source, and the page limits a conversion applies.
#pragma once

namespace kestrane {

// The page count of an image file named with a TIFF extension; KESTRANE_SOURCE_MISSING when no
// such regular file exists, KESTRANE_BAD_EXTENSION when the extension is neither .TIF nor .TIFF.
int CountTiffPages(const char* file_name);

// KESTRANE_PAGE_BEYOND for a page beyond a count of 1..8999, KESTRANE_TOO_MANY_PAGES for a
// count above kHighestTiffPage, else 0.
int CheckTiffPageLimits(int tiff_page, int page_count);

}  // namespace kestrane
