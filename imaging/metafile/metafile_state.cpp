// The mapping records of the metafile player (window, viewport, map mode, world transform), the
// current position, the text colour and the saved-state stack of SAVEDC and RESTOREDC.
#include <utility>

#include "engine/pdf_helpers.h"
#include "engine/pdf_number_text.h"
#include "imaging/metafile/metafile_player.h"
#include "imaging/metafile/metafile_record_helpers.h"

namespace kestrane {

using metafile::Finite;
using metafile::RoundEven;

namespace {

// Writes the six matrix values in the order eM11, eM12, eM21, eM22, eDx, eDy, each followed by
// "|", so RestoreStateFromString can read a transform back as six consecutive fields.
void AppendTransform(std::string& out, const XFORM& t) {
  for (float v : {t.eM11, t.eM12, t.eM21, t.eM22, t.eDx, t.eDy}) out += PdfFloatToStr(v) + "|";
}

}  // namespace

// Each mapping setter stores its values and then calls UpdateTransform, so the combined transform
// used by MapX and MapY always reflects the latest record.
void TMetafilePlayer::DoSetWindowExtEx(const TEmfRecord& r) {
  window_ext_x = r.I32(8);
  window_ext_y = r.I32(12);
  UpdateTransform();
}

void TMetafilePlayer::DoSetWindowOrgEx(const TEmfRecord& r) {
  window_org_x = r.I32(8);
  window_org_y = r.I32(12);
  UpdateTransform();
}

void TMetafilePlayer::DoSetViewportExtEx(const TEmfRecord& r) {
  viewport_ext_x = r.I32(8);
  viewport_ext_y = r.I32(12);
  UpdateTransform();
}

void TMetafilePlayer::DoSetViewportOrgEx(const TEmfRecord& r) {
  viewport_org_x = r.I32(8);
  viewport_org_y = r.I32(12);
  UpdateTransform();
}

void TMetafilePlayer::DoSetMapMode(const TEmfRecord& r) {
  ApplyMapMode(r.I32(8));
  UpdateTransform();
}

namespace {

// Scales the extents by the record's fractions (isotropic and anisotropic map modes only);
// false when a denominator is 0.
bool ScaleExtents(const TEmfRecord& r, int32_t map_mode, int32_t& ex, int32_t& ey) {
  // The values are widened to 64 bits before the fractions are applied. For example, ex 100 with
  // xn 3 and xd 2 gives 150.
  const int64_t xn = r.I32(8), xd = r.I32(12), yn = r.I32(16), yd = r.I32(20);
  // A zero denominator leaves the extents untouched and returns false, so the caller skips
  // UpdateTransform.
  if (xd == 0 || yd == 0) return false;
  if (map_mode == 7 || map_mode == 8) {
    const int32_t nx = RoundEven(double(ex) * xn / xd), ny = RoundEven(double(ey) * yn / yd);
    // Rounding to even can give 0, for example 1 * 1 / 3. An extent of 0 becomes 1, so the extents
    // are never zero.
    ex = nx == 0 ? 1 : nx;
    ey = ny == 0 ? 1 : ny;
  }
  return true;
}

}  // namespace

void TMetafilePlayer::DoScaleViewportExtEx(const TEmfRecord& r) {
  if (ScaleExtents(r, map_mode, viewport_ext_x, viewport_ext_y)) UpdateTransform();
}

void TMetafilePlayer::DoScaleWindowExtEx(const TEmfRecord& r) {
  if (ScaleExtents(r, map_mode, window_ext_x, window_ext_y)) UpdateTransform();
}

void TMetafilePlayer::DoSetWorldTransform(const TEmfRecord& r) {
  const XFORM t = r.Transform(8);
  if (!Finite(t)) return;
  world_transform = t;
  UpdateTransform();
}

// Modes 2 and 3 pass the two matrices to CombineTransform in opposite orders: mode 2 puts the
// record's matrix first, mode 3 the current world transform first. A non-finite operand or product
// leaves the transform unchanged.
void TMetafilePlayer::DoModifyWorldTransform(const TEmfRecord& r) {
  const XFORM t = r.Transform(8);
  const uint32_t mode = r.U32(32);
  if (mode == 1) {
    world_transform = XFORM{};
  } else if (mode == 4) {  // MWT_SET
    if (!Finite(t)) return;
    world_transform = t;
  } else if (mode == 2 || mode == 3) {
    if (!Finite(t)) return;
    const XFORM w = mode == 2 ? CombineTransform(t, world_transform) : CombineTransform(world_transform, t);
    if (!Finite(w)) return;
    world_transform = w;
  } else {
    // An unknown mode changes nothing and skips UpdateTransform.
    return;
  }
  UpdateTransform();
}

void TMetafilePlayer::DoMoveToEx(const TEmfRecord& r) {
  const int32_t x = r.I32(8), y = r.I32(12);
  // Inside a path the point only moves the painter's path and does not change the stored current
  // position.
  if (in_path) {
    painter.MoveTo(MapX(x, y), MapY(x, y));
  } else {
    SetCurrentPosition(x, y);
  }
}

// Stores the logical point together with its form-space image under the transform in effect now;
// later mapping records do not move the form-space point.
void TMetafilePlayer::SetCurrentPosition(int32_t x, int32_t y) {
  current_x = MapX(x, y);
  current_y = MapY(x, y);
  logical_x = x;
  logical_y = y;
}

void TMetafilePlayer::DoSetTextColor(const TEmfRecord& r) {
  const COLORREF c = PaletteIndexToColor(r.U32(8));
  painter.SetTextColor(metafile::Channel(c, 0), metafile::Channel(c, 8), metafile::Channel(c, 16));
}

std::string TMetafilePlayer::SaveStateToString() const {
  // Layout: field 0 holds the map mode, fields 1-6 the header transform, 7-12 the world transform,
  // 13-18 the device transform and 19-26 the window and viewport values. That makes 27 fields,
  // each ending in "|".
  std::string out = PdfIntToStr(map_mode) + "|";
  AppendTransform(out, header_transform);
  AppendTransform(out, world_transform);
  AppendTransform(out, device_transform);
  for (int32_t v : {window_org_x, window_org_y, window_ext_x, window_ext_y, viewport_org_x, viewport_org_y,
                    viewport_ext_x, viewport_ext_y}) {
    out += PdfIntToStr(v) + "|";
  }
  return out;
}

void TMetafilePlayer::RestoreStateFromString(const std::string& text) {
  std::vector<std::string> fields;
  size_t start = 0;
  // Only text that ends in "|" becomes a field, so anything after the last bar is ignored.
  for (size_t bar; (bar = text.find('|', start)) != std::string::npos; start = bar + 1) {
    fields.push_back(text.substr(start, bar - start));
  }
  // A shorter string restores nothing and leaves the current mapping as it is.
  if (fields.size() < 27) return;
  auto f = [&](size_t i) { return static_cast<float>(PdfStrToFloat(fields[i])); };
  auto read = [&](size_t i) { return XFORM{f(i), f(i + 1), f(i + 2), f(i + 3), f(i + 4), f(i + 5)}; };
  map_mode = PdfStrToInt(fields[0]);
  header_transform = read(1);
  world_transform = read(7);
  device_transform = read(13);
  int32_t* targets[] = {&window_org_x,   &window_org_y,   &window_ext_x,   &window_ext_y,
                        &viewport_org_x, &viewport_org_y, &viewport_ext_x, &viewport_ext_y};
  for (size_t i = 0; i < 8; ++i) *targets[i] = PdfStrToInt(fields[19 + i]);
  UpdateTransform();
}

void TMetafilePlayer::DoSaveDC() {
  // Past kMaxSavedStates a save is only counted, with no painter state and no entry. The count is
  // used up first by the next restored levels, because those saves came last.
  if (saved_states.size() >= kMaxSavedStates) {
    ++dropped_saves;
    return;
  }
  // This painter state is popped by the painter.RestoreState call in DoRestoreDC, after any clip
  // states pushed since.
  painter.SaveState();
  TSavedState& saved = saved_states.emplace_back();
  saved.mapping = SaveStateToString();
  // Clip changes after this save push further painter states. DoRestoreDC pops down to this depth
  // before it pops the save's own state.
  saved.clip_depth = clip_depth;
  saved.pen = selected_pen;
  saved.brush = selected_brush;
  saved.font = selected_font;
  saved.text_color = painter.TextColorText();
  saved.back_color = back_color;
  saved.text_align = text_align;
  saved.back_mode = back_mode;
  saved.background_transparent = background_transparent;
  saved.poly_fill_mode = poly_fill_mode;
  saved.arc_direction = arc_direction;
  saved.current_x = current_x;
  saved.current_y = current_y;
  saved.logical_x = logical_x;
  saved.logical_y = logical_y;
}

// Brings back the state saved by the matching SAVEDC: its mapping, clipping, the objects that
// were selected then (also when their handles were deleted or reused since), the colours, modes
// and current position.
void TMetafilePlayer::DoRestoreDC(const TEmfRecord& r) {
  const int64_t n = r.I32(8);
  // Negative and positive counts are treated alike. Both 1 and -1 restore one level, and -2
  // restores two; the 64-bit value lets INT32_MIN be negated.
  const int64_t levels = n < 0 ? -n : n;
  for (int64_t i = 0; i < levels; ++i) {
    if (dropped_saves > 0) {
      --dropped_saves;
      continue;
    }
    if (saved_states.empty()) break;  // each further level would do nothing either
    // The entry is moved out before pop_back, because the reference would not outlive the removal.
    const TSavedState saved = std::move(saved_states.back());
    saved_states.pop_back();
    while (clip_depth > saved.clip_depth) {
      --clip_depth;
      painter.RestoreState();
    }
    painter.RestoreState();
    // The mapping is parsed back from its string and the transform is recomputed before the
    // objects and colours are put back.
    RestoreStateFromString(saved.mapping);
    Reselect(saved.pen, saved.brush, saved.font);
    painter.SetTextColorText(saved.text_color);
    back_color = saved.back_color;
    text_align = saved.text_align;
    back_mode = saved.back_mode;
    background_transparent = saved.background_transparent;
    poly_fill_mode = saved.poly_fill_mode;
    arc_direction = saved.arc_direction;
    current_x = saved.current_x;
    current_y = saved.current_y;
    logical_x = saved.logical_x;
    logical_y = saved.logical_y;
  }
}

}  // namespace kestrane
