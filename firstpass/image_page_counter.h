// Counting the pages of an image file by its content.
#pragma once

#include <string>

namespace kestrane {

// The number of pages of the image file at the UTF-8 path: image directories of a TIFF, 1 for
// a single-image file with a size, 0 for a file that cannot be read as an image.
int CountImagePages(const std::string& path);

}  // namespace kestrane
