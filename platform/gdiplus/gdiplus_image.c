/* The GDI+ module's images: libtiff reads the source through its lock and unlock procedures
 * a piece at a time, and the picture is decoded into premultiplied RGBA a block of rows at a
 * time (a strip, a row of tiles), the two blocks used last kept. Strips taller than a band of
 * 256K pixels (1 MB decoded) are read a scanline at a time into bands of that size instead, so
 * a picture in one huge strip is never decoded whole. Tiled pictures in one or two rows of
 * tiles, and old-style JPEG (which decodes its strips in order only), are decoded whole.
 *
 * Input is hostile: reads stay inside the source, libtiff's single allocations are capped, a
 * picture above 2^28 pixels is refused, and a block that fails to decode ends all decoding of
 * the image. */
#include "gdiplus_image.h"

#include <math.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

enum {
  kMaxPixels = 1 << 28,
  kReadPiece = 1 << 20,  /* bytes lent by the source at a time */
  kBandPixels = 1 << 18, /* pixels of a band read scanline by scanline */
};

/* ---- the source, for libtiff ---- */

static tmsize_t SourceRead(thandle_t handle, void* buffer, tmsize_t count) {
  ImageSource* s = (ImageSource*)handle;
  if (count <= 0 || s->position >= s->size) return 0;
  uint64_t wanted = s->size - s->position;
  if ((uint64_t)count < wanted) wanted = (uint64_t)count;
  uint64_t done = 0;
  while (done < wanted) {
    const uint32_t piece = wanted - done < kReadPiece ? (uint32_t)(wanted - done) : kReadPiece;
    const void* bytes = NULL;
    if (s->stream->lpVtbl->LockBytes(s->stream, piece, s->position, &bytes) != GpOk || !bytes) break;
    memcpy((uint8_t*)buffer + done, bytes, piece);
    s->stream->lpVtbl->UnlockBytes(s->stream, bytes, piece, s->position);
    done += piece;
    s->position += piece;
  }
  return (tmsize_t)done;
}

static tmsize_t SourceWrite(thandle_t handle, void* buffer, tmsize_t count) {
  (void)handle, (void)buffer, (void)count;
  return -1;
}

static toff_t SourceSeek(thandle_t handle, toff_t offset, int whence) {
  ImageSource* s = (ImageSource*)handle;
  uint64_t base = whence == SEEK_CUR ? s->position : whence == SEEK_END ? s->size : 0;
  if (offset > UINT64_MAX - base) return (toff_t)-1;
  s->position = base + offset;
  return s->position;
}

static int SourceClose(thandle_t handle) {
  (void)handle;
  return 0;
}

static toff_t SourceSize(thandle_t handle) { return ((ImageSource*)handle)->size; }

static int NoMap(thandle_t handle, void** base, toff_t* size) {
  (void)handle, (void)base, (void)size;
  return 0;
}

static void NoUnmap(thandle_t handle, void* base, toff_t size) { (void)handle, (void)base, (void)size; }

static int Silent(TIFF* tiff, void* user, const char* module, const char* format, va_list args) {
  (void)tiff, (void)user, (void)module, (void)format, (void)args;
  return 1;
}

/* ---- opening ---- */

static TIFF* OpenTiff(ImageSource* source) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return NULL;
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, (tmsize_t)1 << 30);
  TIFFOpenOptionsSetErrorHandlerExtR(options, Silent, NULL);
  TIFFOpenOptionsSetWarningHandlerExtR(options, Silent, NULL);
  TIFF* tiff = TIFFClientOpenExt("image", "rm", (thandle_t)source, SourceRead, SourceWrite, SourceSeek, SourceClose,
                                 SourceSize, NoMap, NoUnmap, options);
  TIFFOpenOptionsFree(options);
  return tiff;
}

/* The rows of one strip or one row of tiles; the whole height when the picture is better
 * decoded at once. */
static uint32_t BlockRows(TIFF* tiff, uint32_t height) {
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
  if (compression == COMPRESSION_OJPEG) return height;
  uint32_t rows = 0;
  if (TIFFIsTiled(tiff)) {
    if (!TIFFGetField(tiff, TIFFTAG_TILELENGTH, &rows)) rows = 0;
  } else if (!TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rows)) {
    rows = 0;
  }
  /* Two blocks in memory then hold about the picture at most. */
  return rows == 0 || rows > height / 2 ? height : rows;
}

/* Rows of a band read scanline by scanline: about kBandPixels pixels, at least one row. */
static uint32_t ScanlineBandRows(uint32_t width, uint32_t height) {
  const uint32_t rows = width >= kBandPixels ? 1 : kBandPixels / width;
  return rows < height ? rows : height;
}

/* Whether the picture is better read scanline by scanline: its strips are taller than a band,
 * and libtiff hands out its rows one by one in the order drawing asks for them (strips of
 * interleaved samples, not subsampled YCbCr, not old-style JPEG, not stored bottom-up). */
static int ReadsByScanline(GpImage* image) {
  TIFF* tiff = image->tiff;
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
  uint32_t strip_rows = 0;
  if (TIFFIsTiled(tiff) || compression == COMPRESSION_OJPEG || image->bottom_up || !image->rgba.isContig ||
      image->rgba.photometric == PHOTOMETRIC_YCBCR || !image->rgba.put.contig ||
      !TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &strip_rows))
    return 0;
  const uint32_t band = ScanlineBandRows(image->width, image->height);
  return strip_rows > band && band < image->height;
}

/* The orientations whose rows libtiff mirrors for a picture read from the top left. */
static int Mirrored(uint16_t orientation) {
  return orientation == ORIENTATION_TOPRIGHT || orientation == ORIENTATION_RIGHTTOP;
}

/* The orientations libtiff turns upside down for a picture read from the top left. */
static int BottomUp(uint16_t orientation) {
  return orientation == ORIENTATION_BOTRIGHT || orientation == ORIENTATION_BOTLEFT ||
         orientation == ORIENTATION_RIGHTBOT || orientation == ORIENTATION_LEFTBOT;
}

/* Reads the directory's size, resolution and layout; 0 when it is no picture to decode. */
static int Describe(GpImage* image) {
  TIFF* tiff = image->tiff;
  uint32_t width = 0, height = 0;
  char message[1024];
  if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) ||
      width == 0 || height == 0 || (uint64_t)width * height > kMaxPixels || !TIFFRGBAImageOK(tiff, message) ||
      !TIFFRGBAImageBegin(&image->rgba, tiff, 1, message))
    return 0;
  image->rgba.req_orientation = ORIENTATION_TOPLEFT;
  image->width = width;
  image->height = height;
  float x = 0, y = 0;
  if (TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x) && isfinite(x) && x > 0) image->x_resolution = x;
  if (TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y) && isfinite(y) && y > 0) image->y_resolution = y;
  image->block_rows = BlockRows(tiff, height);
  image->bottom_up = BottomUp(image->rgba.orientation);
  if (ReadsByScanline(image)) {
    image->by_scanline = 1;
    image->mirrored = Mirrored(image->rgba.orientation);
    image->block_rows = ScanlineBandRows(width, height);
  }
  return 1;
}

GpStatus ImageOpen(IStream* stream, GpImage** result) {
  *result = NULL;
  uint32_t count = 0;
  if (stream->lpVtbl->CountBytes(stream, &count) != GpOk || count < 8) return GpUnknownImageFormat;
  /* A source that cannot lend its first bytes cannot be read at all. */
  const void* header = NULL;
  if (stream->lpVtbl->LockBytes(stream, 8, 0, &header) != GpOk || !header) return GpGenericError;
  stream->lpVtbl->UnlockBytes(stream, header, 8, 0);

  GpImage* image = (GpImage*)calloc(1, sizeof(GpImage));
  if (!image) return GpOutOfMemory;
  image->source = (ImageSource){stream, count, 0};
  image->tiff = OpenTiff(&image->source);
  if (!image->tiff) {
    free(image);
    return GpUnknownImageFormat;
  }
  if (!Describe(image)) {
    TIFFClose(image->tiff);
    free(image);
    return GpUnknownImageFormat;
  }
  *result = image;
  return GpOk;
}

static void DropBlocks(GpImage* image) {
  for (int i = 0; i < 2; ++i) {
    free(image->blocks[i].pixels);
    image->blocks[i] = (ImageBlock){0, 0, NULL, 0, 0};
  }
}

void ImageClose(GpImage* image) {
  DropBlocks(image);
  free(image->scanline);
  TIFFRGBAImageEnd(&image->rgba);
  TIFFClose(image->tiff);
  free(image);
}

void ImageDecodeWhole(GpImage* image) {
  if (image->block_rows == image->height) return;
  DropBlocks(image);
  image->block_rows = image->height;
}

/* ---- decoding ---- */

/* Decodes `rows` rows from file row `first` on, a scanline at a time, through libtiff's
 * conversion to RGBA for one row. libtiff reads on from the row it read last, and starts the
 * strip again for a row above it. */
static int DecodeScanlines(GpImage* image, uint32_t* pixels, uint32_t first, uint32_t rows) {
  TIFF* tiff = image->tiff;
  if (!image->scanline) {
    const tmsize_t size = TIFFScanlineSize(tiff);
    if (size <= 0) return 0;
    image->scanline = (uint8_t*)malloc((size_t)size);
    if (!image->scanline) return 0;
  }
  const uint32_t width = image->width;
  for (uint32_t i = 0; i < rows; ++i) {
    if (TIFFReadScanline(tiff, image->scanline, first + i, 0) < 0) return 0;
    uint32_t* row = pixels + (size_t)i * width;
    image->rgba.put.contig(&image->rgba, row, 0, first + i, width, 1, 0, 0, image->scanline);
    for (uint32_t left = 0, right = width - 1; image->mirrored && left < right; ++left, --right) {
      const uint32_t pixel = row[left];
      row[left] = row[right];
      row[right] = pixel;
    }
  }
  return 1;
}

/* Decodes the block that starts at file row `first` into the slot. libtiff gives its rows in
 * the picture's order: from the bottom of the block up for a picture stored bottom-up. */
static int DecodeBlock(GpImage* image, ImageBlock* block, uint32_t first) {
  const uint32_t rows = image->height - first < image->block_rows ? image->height - first : image->block_rows;
  const size_t pixels = (size_t)image->width * rows;
  block->rows = 0;
  if (block->capacity < pixels) {
    free(block->pixels);
    block->capacity = 0;
    block->pixels = (uint32_t*)malloc(pixels * sizeof(uint32_t));
    if (!block->pixels) return 0;
    block->capacity = pixels;
  }
  if (image->by_scanline) {
    if (!DecodeScanlines(image, block->pixels, first, rows)) return 0;
  } else {
    image->rgba.row_offset = (int)first;
    image->rgba.col_offset = 0;
    if (!TIFFRGBAImageGet(&image->rgba, block->pixels, image->width, rows)) return 0;
  }
  block->first = first;
  block->rows = rows;
  return 1;
}

const uint32_t* ImageRow(GpImage* image, uint32_t y) {
  if (image->failed || y >= image->height) return NULL;
  const uint32_t row = image->bottom_up ? image->height - 1 - y : y; /* in the file */
  const uint32_t first = row - row % image->block_rows;
  ImageBlock* block = NULL;
  for (int i = 0; i < 2 && !block; ++i)
    if (image->blocks[i].rows && image->blocks[i].first == first) block = &image->blocks[i];
  if (!block) {
    block = image->blocks[0].last_use <= image->blocks[1].last_use ? &image->blocks[0] : &image->blocks[1];
    if (!DecodeBlock(image, block, first)) {
      image->failed = 1;
      DropBlocks(image);
      return NULL;
    }
  }
  block->last_use = ++image->uses;
  const uint32_t index = image->bottom_up ? first + block->rows - 1 - row : row - first;
  return block->pixels + (size_t)index * image->width;
}
