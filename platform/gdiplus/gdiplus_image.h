/* The GDI+ module's images: the first page of a TIFF read from an image-bytes source and
 * decoded on demand, a strip or a row of tiles at a time, so that drawing a large picture
 * band by band never holds it whole. */
#ifndef KESTRANE_GDIPLUS_IMAGE_H
#define KESTRANE_GDIPLUS_IMAGE_H

#include <stdint.h>
#include <tiffio.h>

#include "gdiplus_flat.h"

/* Where libtiff reads the file: the caller's source, which must stay valid until the image
 * is disposed (as with GDI+, which reads the stream while drawing). */
typedef struct ImageSource {
  IStream* stream;
  uint64_t size;
  uint64_t position;
} ImageSource;

/* Decoded rows [first, first + rows) of the file, as premultiplied RGBA pixels. */
typedef struct ImageBlock {
  uint32_t first;
  uint32_t rows; /* 0: holds nothing */
  uint32_t* pixels;
  size_t capacity; /* in pixels */
  uint64_t last_use;
} ImageBlock;

struct GpImage {
  uint32_t width;
  uint32_t height;
  float x_resolution;
  float y_resolution;
  ImageSource source;
  TIFF* tiff;
  TIFFRGBAImage rgba;
  uint32_t block_rows; /* rows decoded at a time: a strip, a row of tiles, a band, or the whole picture */
  int bottom_up;       /* the file's first row is the picture's last */
  int by_scanline;     /* blocks are bands of rows read a scanline at a time from tall strips */
  int mirrored;        /* rows read by scanline are turned left to right */
  uint8_t* scanline;   /* one stored row, for reading by scanline */
  int failed;          /* a block could not be decoded: no further decoding */
  uint64_t uses;
  ImageBlock blocks[2]; /* two, so that a row and the one below it can come from different blocks */
};

/* Opens the first directory of the TIFF in the source: GpOk, GpGenericError when the source
 * cannot be read, GpUnknownImageFormat when it is no picture this module decodes, or
 * GpOutOfMemory. */
GpStatus ImageOpen(IStream* stream, GpImage** image);
void ImageClose(GpImage* image);

/* The picture's row y (0 at the top), width pixels of premultiplied RGBA (red in the low
 * byte); NULL when the rows cannot be decoded. The row stays valid until rows of two other
 * blocks have been asked for. */
const uint32_t* ImageRow(GpImage* image, uint32_t y);

/* From now on the whole picture is decoded at once, for drawing that visits rows in any
 * order. */
void ImageDecodeWhole(GpImage* image);

#endif /* KESTRANE_GDIPLUS_IMAGE_H */
