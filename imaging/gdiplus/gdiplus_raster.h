// A TIFF file as one picture: the whole file drawn through the GDI+ renderer into a white
// 24-bit bitmap of its first page's size, stored as Flate-compressed RGB samples.
#pragma once

#include "engine/stream.h"
#include "imaging/gdiplus/gdiplus_renderer.h"

namespace kestrane {

class TPDFImage;

// Settings of the renderer for a conversion: the default module, every switch on.
TGDIPlusSettings ConversionGDIPlusSettings();

// Builds the image from the TIFF in the stream. When GDI+ cannot be used the picture stays
// white. When GDI+ is used but cannot open or decode the picture (at loading or in any band),
// the picture is white too and the image's unreadable_reason says so. False (nothing built)
// when the file has no page of a positive size or the page is larger than kMaxBitmapPixels.
bool LoadTIFFThroughGDIPlus(TPDFImage& image, TStream& stream, const TGDIPlusSettings& settings);

}  // namespace kestrane
