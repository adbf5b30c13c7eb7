// The process-wide binding of the GDI+ module: loaded the first time a renderer paints, its
// 46 flat functions looked up one by one by name, and kept until the library is unloaded.
//
// The module is only ever loaded from the folder that holds this library (the folder of
// libkestrane.so), by absolute path: a library path given in the settings counts only as a file
// name inside that folder, and one holding a "/", a "\" or ".." is ignored for the default name.
#pragma once

#include <string>

namespace kestrane {

// The file name of the module that the library ships beside itself.
inline constexpr char kDefaultGDIPlusLibrary[] = "libkestrane_gdiplus.so";

// Binding status: 0 not loaded, 1 library not found, 2 loaded but at least one function
// missing, 3 ready.
enum TGDIPlusStatus : int {
  kGDIPlusNotLoaded = 0,
  kGDIPlusNotFound = 1,
  kGDIPlusIncomplete = 2,
  kGDIPlusReady = 3,
};

// The flat functions in the order they are bound.
enum TGDIPlusEntry : int {
  kGdiplusStartup, kGdiplusShutdown, kGdipCreateFromHDC, kGdipDeleteGraphics, kGdipCreatePath,
  kGdipDeletePath, kGdipAddPathLine, kGdipFillPath, kGdipCreateSolidFill, kGdipDeleteBrush,
  kGdipSetSmoothingMode, kGdipSetPixelOffsetMode, kGdipAddPathBezier, kGdipClosePathFigure,
  kGdipCreatePen1, kGdipDeletePen, kGdipDrawPath, kGdipLoadImageFromStream, kGdipSaveImageToStream,
  kGdipDisposeImage, kGdipDrawImageRect, kGdipSetPathFillMode, kGdipGetPointCount, kGdipDrawImagePoints,
  kGdipSetClipPath, kGdipCreateRegion, kGdipGetClip, kGdipDeleteRegion, kGdipSetClipRegion,
  kGdipSetPageUnit, kGdipStartPathFigure, kGdipSetPenDashArray, kGdipSetPenDashOffset,
  kGdipSetPenLineJoin, kGdipSetPenStartCap, kGdipSetPenEndCap, kGdipSetInterpolationMode,
  kGdipDrawImagePointsRect, kGdipSetImageAttributesColorKeys, kGdipCreateImageAttributes,
  kGdipDisposeImageAttributes, kGdipGetImageDimension, kGdipGetImageHorizontalResolution,
  kGdipGetImageVerticalResolution, kGdipGetImageEncodersSize, kGdipGetImageEncoders,
  kGDIPlusEntryCount
};

// The name of an entry.
const char* GDIPlusEntryName(int entry);

// Unloads, then loads the module named by `path` (a UTF-8 file name; empty means
// kDefaultGDIPlusLibrary) from the library's folder and binds every function: answers the
// new status (1 when it cannot be loaded, 2 when a function is missing, else 3).
int LoadGDIPlus(const std::string& path);
// Frees the module and sets the status 0; the bound addresses are kept but not used.
void UnloadGDIPlus();
int GDIPlusStatus();
// Loading on first use: loads with `path` when nothing is loaded yet, and when the module
// was not found (now or by an earlier attempt) loads the default name from the folder again.
// Answers the status.
int EnsureGDIPlus(const std::string& path);
// The bound address of an entry; nullptr unless the status is 3.
void* GDIPlusFunction(int entry);
// The same, as the function type Fn.
template <typename Fn>
Fn GDIPlusEntry(int entry) {
  return reinterpret_cast<Fn>(GDIPlusFunction(entry));
}

// The file name `path` stands for inside the library's folder: the default for an empty
// path, a path that is not valid UTF-8 or one that reaches outside the folder.
std::string GDIPlusFileName(const std::string& path);

// For tests: the folder (with or without a trailing "/") to load the module from instead of
// the library's own; empty restores the library's own folder.
void SetGDIPlusFolderForTesting(const std::string& folder);

}  // namespace kestrane
