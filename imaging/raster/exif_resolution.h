// The resolution held in the first image directory of an Exif block (a TIFF file in memory),
// read with bounds: every offset and count is checked against the data and only the first
// directory is looked at, so no chain is followed.
#pragma once

#include <cstdint>
#include <string>

namespace kestrane {

struct TExifResolution {
  int32_t x = 0;  // dots per inch, 0 when unknown
  int32_t y = 0;
};

// The horizontal and vertical resolution in dots per inch: XResolution and YResolution
// (282, 283) under ResolutionUnit (296; 3 is centimetres, anything else is taken as inches),
// rounded to the nearest integer, halves to even. Both are 0 when the block is not a TIFF
// file, has no first directory, lacks one of the two tags, or a value lies outside the data;
// one of them is 0 when its denominator is 0.
TExifResolution ReadExifResolution(const std::string& tiff);

}  // namespace kestrane
