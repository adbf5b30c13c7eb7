// The clipping records of the metafile player. Each clip opens a level ("q", the clipping path,
// "W n"); a record that replaces the clipping closes the levels opened since the innermost
// saved state, so that a "Q" never closes the "q" of a SAVEDC.
#include "imaging/metafile/metafile_player.h"

namespace kestrane {

void TMetafilePlayer::CloseClipLevels() {
  const int32_t floor = saved_states.empty() ? 0 : saved_states.back().clip_depth;
  if (clip_depth <= floor) return;
  const std::string state = painter.StateToString();
  while (clip_depth > floor) {
    --clip_depth;
    painter.RestoreState();
  }
  painter.StateFromString(state);
}

namespace {

// Adds the rectangle (l, t)-(rt, b) to the painter's path as a closed figure, its corners
// mapped through `m` to form space; the first figure starts the path.
void AddRectangle(TMetafilePainter& painter, const XFORM& m, double l, double t, double rt, double b, bool first) {
  auto x = [&](double px, double py) { return px * m.eM11 + py * m.eM21 + m.eDx; };
  auto y = [&](double px, double py) { return px * m.eM12 + py * m.eM22 + m.eDy; };
  if (first) {
    painter.StartPath(x(l, t), y(l, t));
  } else {
    painter.MoveTo(x(l, t), y(l, t));
  }
  painter.LineTo(x(rt, t), y(rt, t));
  painter.LineTo(x(rt, b), y(rt, b));
  painter.LineTo(x(l, b), y(l, b));
  painter.ClosePath();
}

}  // namespace

bool TMetafilePlayer::OpenClipLevel() {
  if (clip_depth >= kMaxClipDepth) return false;
  ++clip_depth;
  painter.SaveState();
  return true;
}

void TMetafilePlayer::DoIntersectClipRect(const TEmfRecord& r) {
  const int32_t l = r.I32(8), t = r.I32(12), rt = r.I32(16), b = r.I32(20);
  CloseClipLevels();
  if (l == 0 && t == 0 && rt == 0 && b == 0) return;
  if (!OpenClipLevel()) return;
  AddRectangle(painter, transform, l, t, rt, b, true);
  painter.ClipPath();
}

void TMetafilePlayer::DoSelectClipPath(const TEmfRecord& r) {
  const uint32_t mode = r.U32(8);
  if (mode != 1 && mode != 2 && mode != 5) return;
  if (mode == 5) CloseClipLevels();
  if (!OpenClipLevel()) return;
  if (mode == 1) {
    painter.ClipPathEvenOdd();
  } else {
    painter.ClipPath();
  }
}

void TMetafilePlayer::DoExtSelectClipRgn(const TEmfRecord& r) {
  const uint32_t size = r.U32(8), mode = r.U32(12);
  if (mode == 5) CloseClipLevels();
  if (mode != 1 && mode != 2 && mode != 5) return;
  if (size == 0) return;
  const int32_t count = r.I32(24);
  if (count <= 0) return;
  // The rectangles must lie inside the record and inside the region data.
  r.RequireItems(48, static_cast<uint32_t>(count), 16);
  if (uint64_t(count) * 16 + 32 > size) return;
  if (!OpenClipLevel()) return;
  // The rectangles are in device units, the reference device's pixels: they go through the
  // header and device transforms only, whatever the window, viewport and world transform say.
  const XFORM device_to_form = CombineTransform(header_transform, device_transform);
  bool first = true;
  for (int32_t i = 0; i < count; ++i) {
    const uint64_t at = 48 + uint64_t(i) * 16;
    const double x1 = r.I32(at), y1 = r.I32(at + 4), x2 = r.I32(at + 8), y2 = r.I32(at + 12);
    if (x1 == 0 && y1 == 0 && x2 == 0 && y2 == 0) continue;
    AddRectangle(painter, device_to_form, x1, y1, x2, y2, first);
    first = false;
  }
  if (first) return;
  if (mode == 2) {
    painter.ClipPathEvenOdd();
  } else {
    painter.ClipPath();
  }
}

}  // namespace kestrane
