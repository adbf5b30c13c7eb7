// The mapping records of the metafile player (window, viewport, map mode, world transform), the
// current position, the text colour and the saved-state stack of SAVEDC and RESTOREDC.
#include "engine/pdf_helpers.h"
#include "engine/pdf_number_text.h"
#include "imaging/metafile_record_helpers.h"
#include "imaging/pdf_metafile.h"

namespace kestrane {

using metafile::Finite;
using metafile::RoundEven;

namespace {

// Writes the six matrix entries in the order eM11, eM12, eM21, eM22, eDx, eDy, each followed by a
// bar, so that RestoreStateFromString can read them back as six consecutive fields.
void AppendTransform(std::string& out, const XFORM& t) {
  for (float v : {t.eM11, t.eM12, t.eM21, t.eM22, t.eDx, t.eDy}) out += PdfFloatToStr(v) + "|";
}

}  // namespace

// Each of the four window and viewport setters stores the pair at offsets 8 and 12 and rebuilds
// the combined transform at once, so the next drawing record already uses the new mapping.
void TPDFMetafile::DoSetWindowExtEx(const TEmfRecord& r) {
  FWindowExtX = r.I32(8);
  FWindowExtY = r.I32(12);
  UpdateTransform();
}

void TPDFMetafile::DoSetWindowOrgEx(const TEmfRecord& r) {
  FWindowOrgX = r.I32(8);
  FWindowOrgY = r.I32(12);
  UpdateTransform();
}

void TPDFMetafile::DoSetViewportExtEx(const TEmfRecord& r) {
  FViewportExtX = r.I32(8);
  FViewportExtY = r.I32(12);
  UpdateTransform();
}

void TPDFMetafile::DoSetViewportOrgEx(const TEmfRecord& r) {
  FViewportOrgX = r.I32(8);
  FViewportOrgY = r.I32(12);
  UpdateTransform();
}

void TPDFMetafile::DoSetMapMode(const TEmfRecord& r) {
  // ApplyMapMode may overwrite both extents from the device size, so the transform is rebuilt
  // after it and not before.
  ApplyMapMode(r.I32(8));
  UpdateTransform();
}

namespace {

// Scales the extents by the record's fractions (isotropic and anisotropic map modes only);
// false when a denominator is 0.
bool ScaleExtents(const TEmfRecord& r, int32_t map_mode, int32_t& ex, int32_t& ey) {
  // The fractions lie at offsets 8, 12, 16 and 20. True is returned even when the map mode leaves
  // the extents alone, so the caller still rebuilds the transform.
  const int64_t xn = r.I32(8), xd = r.I32(12), yn = r.I32(16), yd = r.I32(20);
  if (xd == 0 || yd == 0) return false;
  if (map_mode == 7 || map_mode == 8) {
    // Example: an extent of 1000 scaled by 1/3 gives 333.33 and so 333; scaled by 1/2000 it gives
    // 0.5, which rounds to the even 0 and is then stored as 1, so scaling never leaves a zero
    // extent.
    const int32_t nx = RoundEven(double(ex) * xn / xd), ny = RoundEven(double(ey) * yn / yd);
    ex = nx == 0 ? 1 : nx;
    ey = ny == 0 ? 1 : ny;
  }
  return true;
}

}  // namespace

void TPDFMetafile::DoScaleViewportExtEx(const TEmfRecord& r) {
  if (ScaleExtents(r, FMapMode, FViewportExtX, FViewportExtY)) UpdateTransform();
}

void TPDFMetafile::DoScaleWindowExtEx(const TEmfRecord& r) {
  if (ScaleExtents(r, FMapMode, FWindowExtX, FWindowExtY)) UpdateTransform();
}

void TPDFMetafile::DoSetWorldTransform(const TEmfRecord& r) {
  const XFORM t = r.Transform(8);
  // A matrix with an infinite or NaN entry is dropped, and the previous world transform and
  // combined transform stay.
  if (!Finite(t)) return;
  FWorldTransform = t;
  UpdateTransform();
}

void TPDFMetafile::DoModifyWorldTransform(const TEmfRecord& r) {
  const XFORM t = r.Transform(8);
  const uint32_t mode = r.U32(32);
  // Mode 1 resets to a default XFORM, mode 2 applies the record's matrix before the current one,
  // and mode 3 applies it after; any other mode changes nothing and skips the rebuild.
  if (mode == 1) {
    FWorldTransform = XFORM{};
  } else if (mode == 2 || mode == 3) {
    if (!Finite(t)) return;
    const XFORM w = mode == 2 ? CombineTransform(t, FWorldTransform) : CombineTransform(FWorldTransform, t);
    if (!Finite(w)) return;
    FWorldTransform = w;
  } else {
    return;
  }
  UpdateTransform();
}

void TPDFMetafile::DoMoveToEx(const TEmfRecord& r) {
  const int32_t x = r.I32(8), y = r.I32(12);
  // Inside a path the point only moves the painter's path; the stored current position is left as
  // it was.
  if (FInPath) {
    FPainter.MoveTo(MapX(x, y), MapY(x, y));
  } else {
    SetCurrentPosition(x, y);
  }
}

// Keeps both the mapped point used for drawing and the logical one, mapped through the transform
// in force now; a later mapping change does not remap them.
void TPDFMetafile::SetCurrentPosition(int32_t x, int32_t y) {
  FCurrentX = MapX(x, y);
  FCurrentY = MapY(x, y);
  FLogicalX = x;
  FLogicalY = y;
}

void TPDFMetafile::DoSetTextColor(const TEmfRecord& r) {
  const COLORREF c = PaletteIndexToColor(r.U32(8));
  FPainter.SetTextColor(metafile::Channel(c, 0), metafile::Channel(c, 8), metafile::Channel(c, 16));
}

std::string TPDFMetafile::SaveStateToString() const {
  // The text holds 27 bar-terminated fields: the map mode, the header, world and device transforms
  // of six floats each, then the eight window and viewport integers; current position and colours
  // are not part of it.
  std::string out = PdfIntToStr(FMapMode) + "|";
  AppendTransform(out, FHeaderTransform);
  AppendTransform(out, FWorldTransform);
  AppendTransform(out, FDeviceTransform);
  for (int32_t v : {FWindowOrgX, FWindowOrgY, FWindowExtX, FWindowExtY, FViewportOrgX, FViewportOrgY, FViewportExtX,
                    FViewportExtY}) {
    out += PdfIntToStr(v) + "|";
  }
  return out;
}

void TPDFMetafile::RestoreStateFromString(const std::string& text) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t bar; (bar = text.find('|', start)) != std::string::npos; start = bar + 1) {
    fields.push_back(text.substr(start, bar - start));
  }
  // Text with fewer than 27 fields restores nothing, not even the map mode.
  if (fields.size() < 27) return;
  auto f = [&](size_t i) { return static_cast<float>(PdfStrToFloat(fields[i])); };
  auto read = [&](size_t i) { return XFORM{f(i), f(i + 1), f(i + 2), f(i + 3), f(i + 4), f(i + 5)}; };
  FMapMode = PdfStrToInt(fields[0]);
  FHeaderTransform = read(1);
  FWorldTransform = read(7);
  FDeviceTransform = read(13);
  int32_t* targets[] = {&FWindowOrgX,   &FWindowOrgY,   &FWindowExtX,   &FWindowExtY,
                        &FViewportOrgX, &FViewportOrgY, &FViewportExtX, &FViewportExtY};
  // Fields 19 to 26 go to the targets in the order SaveStateToString wrote them.
  for (size_t i = 0; i < 8; ++i) *targets[i] = PdfStrToInt(fields[19 + i]);
  UpdateTransform();
}

void TPDFMetafile::DoSaveDC() {
  // Past kMaxSavedStates only a count is kept and the painter is not saved, so DoRestoreDC can
  // absorb the same number of levels without popping a painter state that was never pushed.
  if (FSavedStates.size() >= kMaxSavedStates) {
    ++FDroppedSaves;
    return;
  }
  FPainter.SaveState();
  FSavedStates.emplace_back(SaveStateToString(), FClipDepth);
}

void TPDFMetafile::DoRestoreDC(const TEmfRecord& r) {
  const int64_t n = r.I32(8);
  // n counts levels whatever its sign (-2 and 2 both restore two); the 64-bit width keeps the
  // negation of the lowest 32-bit value from overflowing.
  const int64_t levels = n < 0 ? -n : n;
  for (int64_t i = 0; i < levels; ++i) {
    if (FDroppedSaves > 0) {
      --FDroppedSaves;
      continue;
    }
    if (FSavedStates.empty()) break;  // each further level would do nothing either
    const auto [text, depth] = FSavedStates.back();
    FSavedStates.pop_back();
    // Painter states pushed by clip records after the save are popped first, one per clip level
    // above the saved depth, and then the one pushed by DoSaveDC.
    while (FClipDepth > depth) {
      --FClipDepth;
      FPainter.RestoreState();
    }
    FPainter.RestoreState();
    RestoreStateFromString(text);
  }
}

}  // namespace kestrane
