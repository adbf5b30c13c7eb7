// A TIFF file as one picture: the whole file drawn through the GDI+ renderer into a white
// 24-bit bitmap of its first page's size, stored as Flate-compressed RGB samples.
#pragma once

#include "engine/errors.h"
#include "engine/stream.h"
#include "imaging/gdiplus/gdiplus_renderer.h"

namespace kestrane {

class TPDFImage;

// Settings of the renderer for a conversion: the default module, every switch on.
TGDIPlusSettings ConversionGDIPlusSettings();

// Builds the image from the TIFF in the stream. When GDI+ cannot be used the picture stays
// white. False (nothing built, and the reason in `why` when it is given) when the file has no
// page of a positive size, the page is larger than kMaxBitmapPixels, or GDI+ is used but cannot
// open or decode the picture (at loading or in any band): a picture that cannot be drawn puts
// nothing on the page, whatever size its damaged header claims.
bool LoadTIFFThroughGDIPlus(TPDFImage& image, TStream& stream, const TGDIPlusSettings& settings,
                            Failure* why = nullptr);

}  // namespace kestrane
