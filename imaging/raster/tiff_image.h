// One page of a TIFF file as the image XObject of a TPDFImage: CCITT strips are passed through
// (one image, or a form drawing one image per strip), PackBits strips are passed through
// under an added Flate layer, uncompressed and LZW pages are decoded and stored as samples.
#pragma once

#include "engine/errors.h"
#include "engine/stream.h"

namespace kestrane {

class TPDFImage;
class TTiffReader;
struct TTIFFPage;

// Builds the image of a 1-based page of the reader by its compression kind; false (nothing
// registered) when the page does not exist, its compression or sample layout is not supported,
// its size is not positive or above 2^28 pixels, or its strips hold no data. Every function
// here that answers false stores the reason in `why` when it is given ("unsupported TIFF
// compression 7", "TIFF page 3 does not exist", ...).
bool LoadTIFFPage(TPDFImage& image, TTiffReader& tiff, int page_number, Failure* why = nullptr);
// CCITT Group 3 / Group 4 pass-through.
bool LoadTIFFFax(TPDFImage& image, const TTiffReader& tiff, int page_number, Failure* why = nullptr);
// PackBits pass-through.
bool LoadTIFFPackBits(TPDFImage& image, const TTiffReader& tiff, const TTIFFPage& page, Failure* why = nullptr);
// Stores the reader's decoded bitmap of the page as the image's samples (Flate-compressed
// when the image's compress_images is 1).
bool StoreTIFFBitmap(TPDFImage& image, TTiffReader& tiff, const TTIFFPage& page);

// The image reader of the TIFF format: index is the 1-based page (below 1 reads page 1, above
// the page count the last page). Index -1 gives no image here: the image loader draws the whole
// file through GDI+ instead (imaging/gdiplus_raster.h).
bool ReadTiffImage(TPDFImage& image, TStream& stream, int index, Failure* why = nullptr);
// ReadTiffImage on a reader that already parsed the file.
bool ReadTiffImagePage(TPDFImage& image, TTiffReader& tiff, int index, Failure* why = nullptr);

}  // namespace kestrane
