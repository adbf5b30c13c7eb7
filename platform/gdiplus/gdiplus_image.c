/* The GDI+ module's images: libtiff reads the source through its lock and unlock procedures
 * a piece at a time, and the picture is decoded into premultiplied RGBA a block of rows at a
 * time (a strip, a row of tiles), the two blocks used last kept. Pictures stored in one or two
 * blocks, and old-style JPEG (which decodes its strips in order only), are decoded whole.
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
  kReadPiece = 1 << 20, /* bytes lent by the source at a time */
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
  image->rgba.row_offset = (int)first;
  image->rgba.col_offset = 0;
  if (!TIFFRGBAImageGet(&image->rgba, block->pixels, image->width, rows)) return 0;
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
