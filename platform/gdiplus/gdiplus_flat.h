/* The plain C interface of the GDI+ module that the library loads at run time: the device
 * context it draws into, the image-bytes source it decodes from, and the flat functions that
 * the binding looks up by name. Both the module and the library's binding include this file. */
#ifndef KESTRANE_GDIPLUS_FLAT_H
#define KESTRANE_GDIPLUS_FLAT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Status values of the flat functions. */
typedef int32_t GpStatus;
enum {
  GpOk = 0,
  GpGenericError = 1,
  GpInvalidParameter = 2,
  GpOutOfMemory = 3,
  GpNotImplemented = 6,
  GpUnknownImageFormat = 13
};

typedef float REAL;
typedef uintptr_t ULONG_PTR;

/* The target of a graphics object: a 24-bit bitmap whose pixels are the bytes blue, green,
 * red, stored row after row from the top, each row `Stride` bytes long. */
typedef struct KestraneDeviceContext {
  int32_t Width;
  int32_t Height;
  int64_t Stride;
  uint8_t* Bits;
} KestraneDeviceContext;
typedef KestraneDeviceContext* HDC;

/* The source of an image: an object whose first member points at three functions that give
 * its size in bytes and lend (lock) and take back (unlock) a copy of a range of its bytes. */
typedef struct IImageBytes IImageBytes;
typedef struct IImageBytesVtbl {
  GpStatus (*CountBytes)(IImageBytes* self, uint32_t* count);
  GpStatus (*LockBytes)(IImageBytes* self, uint32_t count, uint64_t offset, const void** address);
  GpStatus (*UnlockBytes)(IImageBytes* self, const void* address, uint32_t count, uint64_t offset);
} IImageBytesVtbl;
struct IImageBytes {
  const IImageBytesVtbl* lpVtbl;
};
typedef IImageBytes IStream;

typedef struct GdiplusStartupInput {
  uint32_t GdiplusVersion;
  void* DebugEventCallback;
  int32_t SuppressBackgroundThread;
  int32_t SuppressExternalCodecs;
} GdiplusStartupInput;

typedef struct GpGraphics GpGraphics;
typedef struct GpImage GpImage;

/* Setting values. */
enum {
  SmoothingModeNone = 3,
  SmoothingModeAntiAlias = 4,
  InterpolationModeBicubic = 4,
  InterpolationModeNearestNeighbor = 5,
  PixelOffsetModeHalf = 4,
  UnitPixel = 2
};

/* The functions the renderer calls. */
typedef GpStatus (*GdiplusStartupFn)(ULONG_PTR* token, const GdiplusStartupInput* input, void* output);
typedef void (*GdiplusShutdownFn)(ULONG_PTR token);
typedef GpStatus (*GdipCreateFromHDCFn)(HDC hdc, GpGraphics** graphics);
typedef GpStatus (*GdipDeleteGraphicsFn)(GpGraphics* graphics);
typedef GpStatus (*GdipSetModeFn)(GpGraphics* graphics, int32_t mode);
typedef GpStatus (*GdipLoadImageFromStreamFn)(IStream* stream, GpImage** image);
typedef GpStatus (*GdipDisposeImageFn)(GpImage* image);
typedef GpStatus (*GdipDrawImageRectFn)(GpGraphics* graphics, GpImage* image, REAL x, REAL y, REAL width,
                                        REAL height);
typedef GpStatus (*GdipDeleteRegionFn)(void* region);

#ifdef __cplusplus
}
#endif

#endif /* KESTRANE_GDIPLUS_FLAT_H */
