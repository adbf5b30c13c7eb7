// Placeable Windows metafiles as enhanced-metafile records: the conversion writes an EMF header
// for a reference device of 96 pixels per inch whose frame is the placeable bounding box, maps
// the bounding box onto that frame, and turns each Windows-metafile record it knows into the
// matching enhanced-metafile record. Records it does not know are left out.
#pragma once

#include <cstdint>
#include <string>

namespace kestrane {

// Reference device of the converted metafiles: 960 pixels for 254 millimetres (96 per inch).
inline constexpr int kReferencePixels = 960;
inline constexpr int kReferenceMillimetres = 254;

// The enhanced metafile of a placeable WMF and the picture's size in pixels at 96 pixels per
// inch; false (nothing converted) when the data is not a usable placeable WMF. A WMF that ends
// before its end record gives an enhanced metafile without its EOF record. The damaged records
// the conversion left out (TWmfConverter) are counted in `damaged_records` when it is given.
bool ConvertPlaceableWmf(const std::string& wmf, std::string& emf, int& width, int& height,
                         int64_t* damaged_records = nullptr);

// The largest page side PDF readers accept, in points; a metafile picture (one pixel per point)
// larger than this is scaled down to it.
inline constexpr double kMaxPictureSide = 14400;

// Fits a picture of w x h pixels (both at least 1) uniformly into kMaxPictureSide on each side,
// rounding to whole pixels (at least 1); smaller pictures keep their size. False when a side is
// below 1 or not finite.
bool FitPictureSize(double& w, double& h);

// An enhanced-metafile header record for a frame of width x height pixels at 96 pixels per
// inch on the reference device (the record's type 1, 108 bytes, with the " EMF" signature).
std::string EmfHeaderRecord(int width, int height);

}  // namespace kestrane
