/*
 * Turns a placeable Windows metafile into an enhanced-metafile byte string and reports its size in
 * pixels. ConvertPlaceableWmf checks both headers, derives the size at 96 pixels per inch, writes
 * the EMF header and a mapping of the bounding box onto the picture, then passes each record to
 * one TConverter. The converter's slot table lasts the whole walk, so object indexes in later
 * records refer to objects made by earlier ones. The header's byte total is patched last.
 */
#include "imaging/wmf_to_emf.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace kestrane {

namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr size_t kPlaceableSize = 22;
// WMF object table slots at most (indexes are 16-bit).
constexpr size_t kMaxObjects = 65535;
// Largest picture side accepted, in pixels.
constexpr int64_t kMaxSide = 1 << 16;

// No bounds are checked here: the caller must make sure that bytes at and at+1 (at+3 for Long) lie
// inside the string.
uint16_t Word(const std::string& b, uint64_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}
uint32_t Long(const std::string& b, uint64_t at) { return Word(b, at) | (uint32_t{Word(b, at + 2)} << 16); }

void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Put16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

// One EMF record of the given type and 32-bit fields.
void Record(std::string& out, uint32_t type, std::initializer_list<uint32_t> fields) {
  Put32(out, type);
  // The size is 8 bytes of type and size plus 4 per field; for example, three fields give 20.
  Put32(out, static_cast<uint32_t>(8 + 4 * fields.size()));
  for (uint32_t f : fields) Put32(out, f);
}

uint32_t S(int32_t v) { return static_cast<uint32_t>(v); }

// The parameters of one WMF record: 16-bit words after the function word.
class TWmfParams {
 public:
  TWmfParams(const std::string& data, uint64_t at, uint64_t count) : data_(data), at_(at), count_(count) {}
  // n is a count, not an index: Has(2) allows reading words 0 and 1.
  bool Has(uint64_t n) const { return n <= count_; }
  int16_t I(uint64_t i) const { return static_cast<int16_t>(Word(data_, at_ + 2 * i)); }
  uint16_t U(uint64_t i) const { return Word(data_, at_ + 2 * i); }
  uint32_t L(uint64_t i) const { return U(i) | (uint32_t{U(i + 1)} << 16); }
  uint64_t Count() const { return count_; }

 private:
  const std::string& data_;
  uint64_t at_;
  uint64_t count_;
};

class TConverter {
 public:
  explicit TConverter(std::string& out) : out_(out) {}

  // Takes the lowest free slot; its EMF handle is slot + 1. -1 when the table is full.
  int64_t NewObject() {
    // The scan reuses the lowest freed slot before the table grows.
    for (size_t i = 0; i < used_.size(); ++i) {
      if (!used_[i]) {
        used_[i] = true;
        return static_cast<int64_t>(i);
      }
    }
    if (used_.size() >= kMaxObjects) return -1;
    used_.push_back(true);
    return static_cast<int64_t>(used_.size() - 1);
  }
  bool InUse(uint16_t slot) const { return slot < used_.size() && used_[slot]; }
  void Free(uint16_t slot) {
    if (slot < used_.size()) used_[slot] = false;
  }

  void Convert(uint16_t function, const TWmfParams& p) {
    switch (function) {
      // WMF stores y before x, so each pair is swapped into x, y order for EMF.
      case 0x020B:  // SETWINDOWORG y, x
        if (p.Has(2)) Record(out_, 10, {S(p.I(1)), S(p.I(0))});
        break;
      case 0x020C:  // SETWINDOWEXT y, x
        if (p.Has(2)) Record(out_, 9, {S(p.I(1)), S(p.I(0))});
        break;
      case 0x001E: Record(out_, 33, {}); break;  // SAVEDC
      case 0x0127:                               // RESTOREDC
        if (p.Has(1)) Record(out_, 34, {S(p.I(0))});
        break;
      case 0x0106:  // SETPOLYFILLMODE
        if (p.Has(1)) Record(out_, 19, {p.U(0)});
        break;
      case 0x0102:  // SETBKMODE
        if (p.Has(1)) Record(out_, 18, {p.U(0)});
        break;
      case 0x012E:  // SETTEXTALIGN
        if (p.Has(1)) Record(out_, 22, {p.U(0)});
        break;
      case 0x0201:  // SETBKCOLOR
        if (p.Has(2)) Record(out_, 25, {p.L(0)});
        break;
      case 0x0209:  // SETTEXTCOLOR
        if (p.Has(2)) Record(out_, 24, {p.L(0)});
        break;
      case 0x0214:  // MOVETO y, x
        if (p.Has(2)) Record(out_, 27, {S(p.I(1)), S(p.I(0))});
        break;
      case 0x0213:  // LINETO y, x
        if (p.Has(2)) Record(out_, 54, {S(p.I(1)), S(p.I(0))});
        break;
      case 0x041B:  // RECTANGLE bottom, right, top, left
      case 0x0418:  // ELLIPSE
        // The words run from the last coordinate back, so reading from the highest index gives
        // left, top, right, bottom.
        if (p.Has(4)) {
          Record(out_, function == 0x041B ? 43 : 42, {S(p.I(3)), S(p.I(2)), S(p.I(1)), S(p.I(0))});
        }
        break;
      case 0x061C:  // ROUNDRECT height, width, bottom, right, top, left
        if (p.Has(6)) {
          Record(out_, 44, {S(p.I(5)), S(p.I(4)), S(p.I(3)), S(p.I(2)), S(p.I(1)), S(p.I(0))});
        }
        break;
      case 0x0817:  // ARC yEnd, xEnd, yStart, xStart, bottom, right, top, left
      case 0x0830:  // CHORD
      case 0x081A:  // PIE
        if (p.Has(8)) {
          const uint32_t type = function == 0x0817 ? 45 : function == 0x0830 ? 46 : 47;
          Record(out_, type,
                 {S(p.I(7)), S(p.I(6)), S(p.I(5)), S(p.I(4)), S(p.I(3)), S(p.I(2)), S(p.I(1)), S(p.I(0))});
        }
        break;
      case 0x041F:  // SETPIXEL colour, y, x
        // The colour comes first in the record but last in the output: x is word 3, y is word 2,
        // and words 0 and 1 form one 32-bit colour.
        if (p.Has(4)) Record(out_, 15, {S(p.I(3)), S(p.I(2)), p.L(0)});
        break;
      case 0x0324:  // POLYGON count, points
      case 0x0325:  // POLYLINE
        if (p.Has(1)) {
          const uint64_t n = p.U(0);
          // n points need 1 + 2n words; for example, 3 points need 7, or the record is dropped.
          if (!p.Has(1 + 2 * n)) break;
          Put32(out_, function == 0x0324 ? 86 : 87);
          // The record has 28 fixed bytes (type, size, zeroed bounds, count) plus 4 per point, and
          // the points are copied in their stored order.
          Put32(out_, static_cast<uint32_t>(28 + 4 * n));
          for (int i = 0; i < 4; ++i) Put32(out_, 0);  // bounds
          Put32(out_, static_cast<uint32_t>(n));
          for (uint64_t i = 0; i < n; ++i) {
            Put16(out_, p.U(1 + 2 * i));
            Put16(out_, p.U(2 + 2 * i));
          }
        }
        break;
      case 0x0538:  // POLYPOLYGON polygons, counts, points
        if (p.Has(1)) {
          const uint64_t polygons = p.U(0);
          if (!p.Has(1 + polygons)) break;
          uint64_t total = 0;
          // The per-polygon counts are summed before checking the point words; for example, counts
          // 3 and 4 need 1 + 2 + 14 = 17 words.
          for (uint64_t i = 0; i < polygons; ++i) total += p.U(1 + i);
          if (!p.Has(1 + polygons + 2 * total)) break;
          Put32(out_, 8);
          // The record has 32 fixed bytes plus 4 per count and 8 per point, since each coordinate
          // widens to 32 bits here.
          Put32(out_, static_cast<uint32_t>(32 + 4 * polygons + 8 * total));
          for (int i = 0; i < 4; ++i) Put32(out_, 0);
          Put32(out_, static_cast<uint32_t>(polygons));
          Put32(out_, static_cast<uint32_t>(total));
          for (uint64_t i = 0; i < polygons; ++i) Put32(out_, p.U(1 + i));
          for (uint64_t i = 0; i < total; ++i) {
            Put32(out_, S(p.I(1 + polygons + 2 * i)));
            Put32(out_, S(p.I(2 + polygons + 2 * i)));
          }
        }
        break;
      case 0x02FA: {  // CREATEPENINDIRECT style, width x, width y, colour
        // The slot is taken even when the record is too short, so later object indexes still line
        // up.
        const int64_t slot = NewObject();
        if (slot >= 0 && p.Has(5)) {
          Record(out_, 38, {static_cast<uint32_t>(slot + 1), p.U(0), S(p.I(1)), S(p.I(2)), p.L(3)});
        }
        break;
      }
      case 0x02FC: {  // CREATEBRUSHINDIRECT style, colour, hatch
        const int64_t slot = NewObject();
        if (slot >= 0 && p.Has(4)) Record(out_, 39, {static_cast<uint32_t>(slot + 1), p.U(0), p.L(1), p.U(3)});
        break;
      }
      case 0x0142:  // DIBCREATEPATTERNBRUSH
      case 0x01F9: {  // CREATEPATTERNBRUSH
        const int64_t slot = NewObject();
        if (slot >= 0) Record(out_, 94, {static_cast<uint32_t>(slot + 1), 0, 0, 0, 0, 0});
        break;
      }
      case 0x02FB:  // CREATEFONTINDIRECT: a slot; fonts are not converted
      case 0x00F7:  // CREATEPALETTE
      case 0x06FF:  // CREATEREGION
        // These objects produce no EMF record but still occupy a slot, so later objects get the
        // indexes the metafile expects.
        NewObject();
        break;
      case 0x012D:  // SELECTOBJECT
        // A WMF index is a slot, and its EMF handle is slot + 1; an index that is unused or freed
        // is skipped.
        if (p.Has(1) && InUse(p.U(0))) Record(out_, 37, {uint32_t{p.U(0)} + 1});
        break;
      case 0x01F0:  // DELETEOBJECT
        if (p.Has(1) && InUse(p.U(0))) {
          Record(out_, 40, {uint32_t{p.U(0)} + 1});
          // The slot is freed after the delete record is written, so the next created object can
          // reuse it.
          Free(p.U(0));
        }
        break;
      default: break;  // mapping modes and viewports belong to the placement; others are not converted
    }
  }

 private:
  std::string& out_;
  std::vector<bool> used_;
};

}  // namespace

// Builds a 108-byte header whose total at offset 48 is left zero for the caller. The frame is in
// hundredths of a millimetre at 96 pixels per inch, so 96 pixels give 2540, and the bounds are
// inclusive, so 100 pixels end at 99.
std::string EmfHeaderRecord(int width, int height) {
  std::string h;
  Put32(h, 1);
  Put32(h, 108);
  for (int32_t v : {0, 0, width - 1, height - 1}) Put32(h, S(v));  // bounds
  const auto frame = [](int pixels) { return S(static_cast<int32_t>(std::llround(pixels * 2540.0 / 96.0))); };
  for (uint32_t v : {0u, 0u, frame(width), frame(height)}) Put32(h, v);
  Put32(h, 0x464D4520u);  // " EMF"
  Put32(h, 0x10000);
  Put32(h, 0);  // total bytes, set by the caller
  Put32(h, 0);  // record count
  Put32(h, 0);  // handles, reserved
  Put32(h, 0);
  Put32(h, 0);
  Put32(h, 0);
  for (int v : {kReferencePixels, kReferencePixels, kReferenceMillimetres, kReferenceMillimetres}) Put32(h, S(v));
  Put32(h, 0);
  Put32(h, 0);
  Put32(h, 0);
  Put32(h, kReferenceMillimetres * 1000);
  Put32(h, kReferenceMillimetres * 1000);
  return h;
}

bool ConvertPlaceableWmf(const std::string& wmf, std::string& emf, int& width, int& height) {
  const uint64_t size = wmf.size();
  // The 22-byte placeable header and a 9-word standard header must both be present before any
  // field is read.
  if (size < kPlaceableSize + 18 || Long(wmf, 0) != kPlaceableKey) return false;
  const int64_t left = static_cast<int16_t>(Word(wmf, 6)), top = static_cast<int16_t>(Word(wmf, 8));
  const int64_t right = static_cast<int16_t>(Word(wmf, 10)), bottom = static_cast<int16_t>(Word(wmf, 12));
  const int64_t inch = Word(wmf, 14);
  if (inch == 0 || right == left || bottom == top) return false;
  // fabs accepts reversed edges; for example, a box 1440 units wide at 1440 units per inch becomes
  // 96 pixels.
  const int64_t w = std::llround(std::fabs(double(right - left)) * 96.0 / double(inch));
  const int64_t h = std::llround(std::fabs(double(bottom - top)) * 96.0 / double(inch));
  if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) return false;
  // The second word of the standard header holds its size in words, and the records start right
  // after it.
  const uint64_t header_words = Word(wmf, kPlaceableSize + 2);
  if (header_words < 9) return false;
  uint64_t offset = kPlaceableSize + header_words * 2;

  emf = EmfHeaderRecord(static_cast<int>(w), static_cast<int>(h));
  // The bounding box fills the picture: window = box, viewport = the picture's pixels.
  Record(emf, 17, {8});
  Record(emf, 10, {S(static_cast<int32_t>(left)), S(static_cast<int32_t>(top))});
  Record(emf, 9, {S(static_cast<int32_t>(right - left)), S(static_cast<int32_t>(bottom - top))});
  Record(emf, 12, {0, 0});
  Record(emf, 11, {S(static_cast<int32_t>(w)), S(static_cast<int32_t>(h))});
  TConverter converter(emf);
  // Each record holds a 32-bit word count, a 16-bit function and words − 3 parameter words. A
  // count under 3 or one that runs past the end stops the walk and keeps what was already
  // converted.
  while (offset <= size && size - offset >= 6) {
    const uint64_t words = Long(wmf, offset);
    const uint16_t function = Word(wmf, offset + 4);
    if (words < 3 || words * 2 > size - offset) break;
    if (function == 0) break;  // end of the metafile
    converter.Convert(function, TWmfParams(wmf, offset + 6, words - 3));
    offset += words * 2;
  }
  // This record is appended before the size is taken, so the total counts it too.
  Record(emf, 14, {0, 16, 20});
  const uint32_t total = static_cast<uint32_t>(emf.size());
  for (int i = 0; i < 4; ++i) emf[48 + i] = static_cast<char>((total >> (8 * i)) & 0xFF);
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

}  // namespace kestrane
