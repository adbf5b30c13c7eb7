#include "imaging/metafile/metafile_player.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "engine/errors.h"
#include "engine/pdf_containers.h"
#include "engine/pdf_helpers.h"
#include "engine/pdf_number_text.h"
#include "imaging/metafile/metafile_record_helpers.h"

namespace kestrane {

// ---- record view ----

uint32_t TEmfRecord::U32(uint64_t offset) const {
  if (offset + 4 > bytes_.size()) throw std::out_of_range("record field");
  const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data()) + offset;
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

int16_t TEmfRecord::I16(uint64_t offset) const {
  if (offset + 2 > bytes_.size()) throw std::out_of_range("record field");
  const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data()) + offset;
  return static_cast<int16_t>(p[0] | (p[1] << 8));
}

uint8_t TEmfRecord::U8(uint64_t offset) const {
  if (offset + 1 > bytes_.size()) throw std::out_of_range("record field");
  return static_cast<uint8_t>(bytes_[offset]);
}

float TEmfRecord::F32(uint64_t offset) const {
  const uint32_t bits = U32(offset);
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

XFORM TEmfRecord::Transform(uint64_t offset) const {
  return XFORM{F32(offset), F32(offset + 4), F32(offset + 8), F32(offset + 12), F32(offset + 16), F32(offset + 20)};
}

void TEmfRecord::RequireItems(uint64_t offset, uint64_t count, uint64_t item_size) const {
  // count is at most 2^32 and item_size small: the product fits in 64 bits.
  if (offset > bytes_.size() || count * item_size > bytes_.size() - offset) throw std::out_of_range("record items");
}

// ---- helpers ----

XFORM CombineTransform(const XFORM& a, const XFORM& b) {
  XFORM r;
  r.eM11 = static_cast<float>(double(a.eM11) * b.eM11 + double(a.eM12) * b.eM21);
  r.eM12 = static_cast<float>(double(a.eM11) * b.eM12 + double(a.eM12) * b.eM22);
  r.eM21 = static_cast<float>(double(a.eM21) * b.eM11 + double(a.eM22) * b.eM21);
  r.eM22 = static_cast<float>(double(a.eM21) * b.eM12 + double(a.eM22) * b.eM22);
  r.eDx = static_cast<float>(double(a.eDx) * b.eM11 + double(a.eDy) * b.eM21 + b.eDx);
  r.eDy = static_cast<float>(double(a.eDx) * b.eM12 + double(a.eDy) * b.eM22 + b.eDy);
  return r;
}

COLORREF PaletteIndexToColor(COLORREF colour) {
  if ((colour >> 24) != 1) return colour;
  static constexpr COLORREF kPalette[20] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000,
                                            0xC0C0C0, 0xC0DCC0, 0xF0CAA6, 0xF0FBFF, 0xA4A0A0, 0x808080, 0x0000FF,
                                            0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
  const uint32_t i = colour & 0xFF;
  if (i < 10) return kPalette[i];
  if (i >= 246) return kPalette[i - 236];
  if (i < 20) return kPalette[i];
  return colour;
}

// ---- player ----

TMetafilePlayer::TMetafilePlayer(TPDFStructure* store, std::vector<TPDFFont*>* document_fonts,
                                 std::vector<TPDFImage*>* document_images,
                                 std::vector<TPDFTransparency*>* document_states)
    : object_store(store), font_list(document_fonts), image_list(document_images), graphic_states(document_states) {
  painter.SetPrecision(4);
}

void TMetafilePlayer::Play(const std::string& emf, TPDFStream* stream) {
  PlayRecords(emf);
  if (stream) stream->StoreData(painter.GetContent(), true);
}

void TMetafilePlayer::PlayRecords(std::string_view emf) {
  painter.SetFillColor(1, 1, 1);
  painter.SetLineColor(0, 0, 0);
  painter.SetLineWidth(0.001);
  ApplyMapMode(1);
  UpdateTransform();
  uint64_t offset = 0;
  const uint64_t size = emf.size();
  while (size - offset >= 8) {
    const TEmfRecord head(emf.substr(offset, 8));
    const uint64_t record_size = head.U32(4);
    if (record_size < 8 || record_size % 4 != 0 || record_size > size - offset) break;
    const std::string_view record = emf.substr(offset, record_size);
    if (!PlayRecord(record)) break;
    if (head.Type() == 14) {
      end_reached = true;
      break;
    }
    offset += record_size;
  }
}

bool TMetafilePlayer::PlayRecord(std::string_view record) {
  ++record_number;
  // A broken record ends where it breaks; what it stored so far stays.
  if (CatchInputFailure([&] { Dispatch(TEmfRecord(record)); })) ++damaged_records;
  return true;
}

void TMetafilePlayer::LogUnsupportedRecord(const char* text) {
  unsupported_records.push_back(PdfIntToStr(record_number) + text);
}

namespace {

// The reference device's size in millimetres to the micrometre, where a header longer than 100
// bytes gives it after the whole millimetres (a writer may truncate those: LibreOffice makes a
// small picture a device of its own size, a few millimetres high, whose pixels the whole
// millimetres make up to an eighth wider or narrower than they are, and the picture as much
// smaller than its frame). A description may stand in their place; micrometres further than a
// millimetre from the millimetres are none.
void ReadDeviceMicrometres(const TEmfRecord& r, double& width_mm, double& height_mm) {
  if (r.Size() < 108) return;
  const double width = r.I32(100) / 1000.0, height = r.I32(104) / 1000.0;
  if (width > 0 && height > 0 && std::fabs(width - width_mm) < 1 && std::fabs(height - height_mm) < 1) {
    width_mm = width;
    height_mm = height;
  }
}

}  // namespace

void TMetafilePlayer::DoHeader(const TEmfRecord& r) {
  const int32_t bounds_left = r.I32(8), bounds_top = r.I32(12);
  const int32_t frame_left = r.I32(24), frame_top = r.I32(28), frame_right = r.I32(32), frame_bottom = r.I32(36);
  device_width = r.I32(72);
  device_height = r.I32(76);
  device_width_mm = r.I32(80);
  device_height_mm = r.I32(84);
  const double frame_w = double(frame_right) - frame_left, frame_h = double(frame_bottom) - frame_top;
  if (device_width == 0 || device_height == 0 || device_width_mm == 0 || device_height_mm == 0 || frame_w == 0 ||
      frame_h == 0) {
    return;
  }
  double width_mm = device_width_mm, height_mm = device_height_mm;
  ReadDeviceMicrometres(r, width_mm, height_mm);
  const double sx = 200.0 / frame_w * (width_mm / device_width);
  const double sy = 200.0 / frame_h * (height_mm / device_height);
  FixContentFrame(frame_h / frame_w);
  // The frame is in hundredths of a millimetre; the picture is 1000 content units high.
  picture_pixel = 1000 / (std::fabs(frame_h) / 2540 * 96);
  // Across, the content's frame has units as long as those down: x runs to 2 / frame_squash.
  const double ux = sx / frame_squash;
  XFORM t;
  t.eM11 = static_cast<float>(ux);
  t.eM22 = static_cast<float>(sy);
  const double dx = frame_left != 0 ? ux * -double(frame_left) * (double(bounds_left) / frame_left) : 0;
  const double dy = frame_top != 0 ? sy * -double(frame_top) * (double(bounds_top) / frame_top) : 0;
  t.eDx = std::isfinite(static_cast<float>(dx)) ? static_cast<float>(dx) : 0;
  t.eDy = std::isfinite(static_cast<float>(dy)) ? static_cast<float>(dy) : 0;
  if (!metafile::Finite(t)) return;
  header_transform = t;
  UpdateTransform();
}

// The form is a square stretched to the picture's sides, which would stretch line widths with it
// (a pen would draw horizontal lines thicker than vertical ones in a tall picture). The content
// therefore draws in a frame whose units are as long across as down on the picture, and its
// first operator scales that frame onto the square. Fixed once, by the first header, before
// anything is drawn.
void TMetafilePlayer::FixContentFrame(double squash) {
  if (frame_fixed_) return;
  frame_fixed_ = true;
  if (!painter.Buffer().empty() || !(squash >= 1e-6 && squash <= 1e6) || squash == 1) return;
  frame_squash = squash;
  // Fixed notation with twelve decimals: an exact enough scale for the widest pictures.
  char text[64];
  const auto written = std::to_chars(text, text + sizeof text, squash, std::chars_format::fixed, 12);
  std::string number(text, written.ptr);
  while (number.back() == '0') number.pop_back();
  if (number.back() == '.') number.pop_back();
  painter.WriteLine(number + " 0 0 1 0 0 cm");
}

void TMetafilePlayer::UpdateTransform() {
  if (window_ext_x == 0 || window_ext_y == 0) return;
  const double kx = double(viewport_ext_x) / window_ext_x, ky = double(viewport_ext_y) / window_ext_y;
  if (kx == 0 || ky == 0) return;
  XFORM v;
  v.eM11 = static_cast<float>(kx);
  v.eM22 = static_cast<float>(ky);
  v.eDx = static_cast<float>(viewport_org_x - window_org_x * kx);
  v.eDy = static_cast<float>(viewport_org_y - window_org_y * ky);
  const XFORM u = CombineTransform(CombineTransform(v, header_transform), device_transform);
  transform = CombineTransform(world_transform, u);
  text_transform = u;
  text_transform.eM11 = static_cast<float>(u.eM11 / kx);
  text_transform.eM22 = static_cast<float>(u.eM22 / ky);
}

bool TMetafilePlayer::WithinReach(double x, double y) const {
  // The content's x units are frame_squash form units.
  const double fx = x * frame_squash;
  return fx >= -kMaxReach && fx <= 1000 + kMaxReach && y >= -kMaxReach && y <= 1000 + kMaxReach;
}

TMetafilePlayer::TReachArea TMetafilePlayer::ReachArea() const {
  // The content's x units are frame_squash form units.
  return {-kMaxReach / frame_squash, -kMaxReach, (1000 + kMaxReach) / frame_squash, 1000 + kMaxReach};
}

void TMetafilePlayer::DrawBoxWithinReach(bool fill, bool stroke, double x, double y, double w, double h) {
  const auto [low_x, low_y, high_x, high_y] = ReachArea();
  // The box spans x to x + w across and y - h to y down, whichever way round.
  const double x0 = std::min(x, x + w), x1 = std::max(x, x + w), y0 = std::min(y, y - h), y1 = std::max(y, y - h);
  if (!(x0 <= high_x && x1 >= low_x && y0 <= high_y && y1 >= low_y)) return;  // all beyond, or not a number
  if (x0 < low_x || x1 > high_x || y0 < low_y || y1 > high_y) {
    x = std::max(x0, low_x);
    w = std::min(x1, high_x) - x;
    y = std::min(y1, high_y);
    h = y - std::max(y0, low_y);
  }
  painter.DrawBox(fill, stroke, x, y, w, h);
}

void TMetafilePlayer::ApplyMapMode(int32_t mode) {
  map_mode = mode;
  const int64_t wpx = device_width, hpx = device_height, wmm = device_width_mm, hmm = device_height_mm;
  int64_t wx = window_ext_x, wy = window_ext_y, vx = viewport_ext_x, vy = viewport_ext_y;
  switch (mode) {
    case 1: wx = wy = vx = vy = 1; break;
    case 2:
    case 7: wx = wmm; wy = hmm; vx = wpx / 10; vy = hpx / -10; break;
    case 3: wx = wmm * 10; wy = hmm * 10; vx = wpx / 10; vy = hpx / -10; break;
    case 4: wx = wmm; wy = hmm; vx = wpx * 254 / 1000; vy = hpx * -254 / 1000; break;
    case 5: wx = wmm * 10; wy = hmm * 10; vx = wpx * 254 / 1000; vy = hpx * -254 / 1000; break;
    case 6: wx = wmm * 1440 / 100; wy = hmm * 1440 / 100; vx = wpx * 254 / 1000; vy = hpx * -254 / 1000; break;
    default: return;
  }
  window_ext_x = static_cast<int32_t>(wx);
  window_ext_y = static_cast<int32_t>(wy);
  viewport_ext_x = static_cast<int32_t>(vx);
  viewport_ext_y = static_cast<int32_t>(vy);
}

}  // namespace kestrane
