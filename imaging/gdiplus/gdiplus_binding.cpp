/*
 * Keeps one process-wide binding of the module behind a mutex: every public function takes the
 * lock and works on the same handle, status and table of function addresses. Loading always
 * unloads first, resolves the file inside one folder (the test folder when set, else the library's
 * own) and then looks up every entry by name, lowering the status when one is missing. The test
 * folder must be set before the load it should affect.
 */
#include "imaging/gdiplus/gdiplus_binding.h"

#include <array>
#include <mutex>

#include "engine/file_functions.h"
#include "platform/library_loader.h"

namespace kestrane {

namespace {

// Indexed by TGDIPlusEntry, so a name must sit at the same position as its enum value.
constexpr const char* kEntryNames[kGDIPlusEntryCount] = {
    "GdiplusStartup", "GdiplusShutdown", "GdipCreateFromHDC", "GdipDeleteGraphics", "GdipCreatePath",
    "GdipDeletePath", "GdipAddPathLine", "GdipFillPath", "GdipCreateSolidFill", "GdipDeleteBrush",
    "GdipSetSmoothingMode", "GdipSetPixelOffsetMode", "GdipAddPathBezier", "GdipClosePathFigure",
    "GdipCreatePen1", "GdipDeletePen", "GdipDrawPath", "GdipLoadImageFromStream", "GdipSaveImageToStream",
    "GdipDisposeImage", "GdipDrawImageRect", "GdipSetPathFillMode", "GdipGetPointCount", "GdipDrawImagePoints",
    "GdipSetClipPath", "GdipCreateRegion", "GdipGetClip", "GdipDeleteRegion", "GdipSetClipRegion",
    "GdipSetPageUnit", "GdipStartPathFigure", "GdipSetPenDashArray", "GdipSetPenDashOffset",
    "GdipSetPenLineJoin", "GdipSetPenStartCap", "GdipSetPenEndCap", "GdipSetInterpolationMode",
    "GdipDrawImagePointsRect", "GdipSetImageAttributesColorKeys", "GdipCreateImageAttributes",
    "GdipDisposeImageAttributes", "GdipGetImageDimension", "GdipGetImageHorizontalResolution",
    "GdipGetImageVerticalResolution", "GdipGetImageEncodersSize", "GdipGetImageEncoders",
};

struct Binding {
  std::mutex lock;
  platform::LibraryHandle handle = nullptr;
  int status = kGDIPlusNotLoaded;
  std::array<void*, kGDIPlusEntryCount> entries{};
  std::string test_folder;

  // Frees the module when this library is unloaded.
  ~Binding() { UnloadLocked(); }

  void UnloadLocked() {
    platform::FreeLibraryHandle(handle);
    handle = nullptr;
    status = kGDIPlusNotLoaded;
  }

  // A test folder "/opt/x" becomes "/opt/x/", ready for the file name to be appended.
  std::string Folder() const {
    if (test_folder.empty()) return platform::OwnModuleFolder();
    return test_folder.back() == '/' ? test_folder : test_folder + "/";
  }

  void BindEntry(int entry) {
    entries[entry] = platform::LibraryFunction(handle, kEntryNames[entry]);
    // A missing name does not stop the loop: the remaining entries are still bound, but
    // GDIPlusFunction answers nullptr for all of them.
    if (!entries[entry]) status = kGDIPlusIncomplete;
  }

  int LoadLocked(const std::string& path) {
    UnloadLocked();
    const std::string folder = Folder();
    // An empty folder means no load is attempted and the status becomes not found.
    handle = folder.empty() ? nullptr : platform::LoadLibraryAt(folder + GDIPlusFileName(path));
    if (!handle) {
      status = kGDIPlusNotFound;
      return status;
    }
    // Ready is set first so that BindEntry can only lower it.
    status = kGDIPlusReady;
    for (int entry = 0; entry < kGDIPlusEntryCount; ++entry) BindEntry(entry);
    return status;
  }
};

Binding& TheBinding() {
  static Binding binding;
  return binding;
}

}  // namespace

const char* GDIPlusEntryName(int entry) {
  return entry >= 0 && entry < kGDIPlusEntryCount ? kEntryNames[entry] : "";
}

std::string GDIPlusFileName(const std::string& path) {
  // Examples: "sub/x.so" and "a..b.so" both fall back to the default name, while "x.so" stays.
  if (!IsUsableFileName(path) || path.find_first_of("/\\:") != std::string::npos ||
      path.find("..") != std::string::npos)
    return kDefaultGDIPlusLibrary;
  return path;
}

int LoadGDIPlus(const std::string& path) {
  Binding& b = TheBinding();
  std::lock_guard guard(b.lock);
  return b.LoadLocked(path);
}

void UnloadGDIPlus() {
  Binding& b = TheBinding();
  std::lock_guard guard(b.lock);
  b.UnloadLocked();
}

int GDIPlusStatus() {
  Binding& b = TheBinding();
  std::lock_guard guard(b.lock);
  return b.status;
}

int EnsureGDIPlus(const std::string& path) {
  Binding& b = TheBinding();
  std::lock_guard guard(b.lock);
  if (b.status == kGDIPlusNotLoaded) b.LoadLocked(path);
  // A custom name that was not found, now or earlier, gets one retry with the default name; an
  // incomplete module is left as it is.
  if (b.status == kGDIPlusNotFound) b.LoadLocked("");
  return b.status;
}

void* GDIPlusFunction(int entry) {
  Binding& b = TheBinding();
  std::lock_guard guard(b.lock);
  if (b.status != kGDIPlusReady || entry < 0 || entry >= kGDIPlusEntryCount) return nullptr;
  return b.entries[entry];
}

void SetGDIPlusFolderForTesting(const std::string& folder) {
  Binding& b = TheBinding();
  std::lock_guard guard(b.lock);
  b.test_folder = folder;
}

}  // namespace kestrane
