// Placeable WMF files as enhanced metafiles: the placeable header becomes an EMF header and the
// mapping of the bounding box; the records go through the record converter (wmf_converter.h).
#include "imaging/metafile/wmf_to_emf.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "imaging/metafile/wmf_converter.h"

namespace kestrane {

namespace {

// Compared with the first four bytes of the file read as a little-endian 32-bit value. The 22-byte
// placeable header comes before the ordinary metafile header.
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr size_t kPlaceableSize = 22;

// Reads a little-endian 16-bit value at byte `at`. Every caller here checks first that both bytes
// lie inside `b`.
uint16_t Word(const std::string& b, uint64_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}
// Reads two little-endian words with the low word first, so bytes 01 02 03 04 give 0x04030201.
uint32_t Long(const std::string& b, uint64_t at) { return Word(b, at) | (uint32_t{Word(b, at + 2)} << 16); }

void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// One EMF record of the given type and 32-bit fields.
void Record(std::string& out, EmfRecordType type, std::initializer_list<uint32_t> fields) {
  TEmfRecordWriter w(out, type);
  for (uint32_t f : fields) w.Put32(f);
  w.End();
}

// Reinterprets a signed field as its 32-bit two's-complement pattern, so -1 is written as
// 0xFFFFFFFF.
uint32_t S(int32_t v) { return static_cast<uint32_t>(v); }

}  // namespace

bool FitPictureSize(double& w, double& h) {
  // The test is written so that NaN fails the first comparison as well.
  if (!(w >= 1 && h >= 1) || !std::isfinite(w) || !std::isfinite(h)) return false;
  const double side = std::max(w, h);
  if (side <= kMaxPictureSide) return true;
  // Example: 28800 x 7200 gives a scale of 0.5 and a size of 14400 x 3600. The clamps keep the
  // rounded results inside 1..kMaxPictureSide.
  const double scale = kMaxPictureSide / side;
  w = std::max(1.0, std::min(kMaxPictureSide, std::round(w * scale)));
  h = std::max(1.0, std::min(kMaxPictureSide, std::round(h * scale)));
  return true;
}

std::string EmfHeaderRecord(int width, int height) {
  std::string h;
  Put32(h, 1);
  Put32(h, 108);
  // EMF bounds are inclusive, so a 96 x 48 picture has the bounds 0, 0, 95, 47.
  for (int32_t v : {0, 0, width - 1, height - 1}) Put32(h, S(v));  // bounds
  // The frame is in hundredths of a millimetre at 96 pixels per inch, so 96 pixels give 2540.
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
  // The reference device size, first in pixels and then in millimetres.
  for (int v : {kReferencePixels, kReferencePixels, kReferenceMillimetres, kReferenceMillimetres}) Put32(h, S(v));
  Put32(h, 0);
  Put32(h, 0);
  Put32(h, 0);
  // The same millimetre size times 1000, which is the size in micrometres.
  Put32(h, kReferenceMillimetres * 1000);
  Put32(h, kReferenceMillimetres * 1000);
  return h;
}

bool ConvertPlaceableWmf(const std::string& wmf, std::string& emf, int& width, int& height, int64_t* damaged_records) {
  const uint64_t size = wmf.size();
  // The 22-byte placeable header and the 18 bytes of a minimal metafile header must both be
  // present. This also covers the header-size word read at byte 24.
  if (size < kPlaceableSize + 18 || Long(wmf, 0) != kPlaceableKey) return false;
  // The box corners are signed 16-bit values. Widening them to 64 bits keeps right - left exact,
  // for example 32767 - (-32768) = 65535.
  const int64_t left = static_cast<int16_t>(Word(wmf, 6)), top = static_cast<int16_t>(Word(wmf, 8));
  const int64_t right = static_cast<int16_t>(Word(wmf, 10)), bottom = static_cast<int16_t>(Word(wmf, 12));
  // The box's units per inch, read as an unsigned value.
  const int64_t inch = Word(wmf, 14);
  // Zero units per inch would divide by zero, and an empty box would give a zero window extent.
  if (inch == 0 || right == left || bottom == top) return false;
  // Converts to pixels at 96 per inch: a box 1440 units wide at 1440 units per inch gives 96.
  double fw = std::round(std::fabs(double(right - left)) * 96.0 / double(inch));
  double fh = std::round(std::fabs(double(bottom - top)) * 96.0 / double(inch));
  if (!FitPictureSize(fw, fh)) return false;
  const int64_t w = static_cast<int64_t>(fw), h = static_cast<int64_t>(fh);
  // The metafile header's own size in words. The records start right after it.
  const uint64_t header_words = Word(wmf, kPlaceableSize + 2);
  if (header_words < 9) return false;
  uint64_t offset = kPlaceableSize + header_words * 2;

  emf = EmfHeaderRecord(static_cast<int>(w), static_cast<int>(h));
  // The bounding box fills the picture: window = box, viewport = the picture's pixels.
  Record(emf, EmfRecordType::SetMapMode, {8});
  Record(emf, EmfRecordType::SetWindowOrgEx, {S(static_cast<int32_t>(left)), S(static_cast<int32_t>(top))});
  Record(emf, EmfRecordType::SetWindowExtEx,
         {S(static_cast<int32_t>(right - left)), S(static_cast<int32_t>(bottom - top))});
  Record(emf, EmfRecordType::SetViewportOrgEx, {0, 0});
  Record(emf, EmfRecordType::SetViewportExtEx, {S(static_cast<int32_t>(w)), S(static_cast<int32_t>(h))});
  TWmfConverter converter(emf);
  converter.StartMapping(static_cast<int32_t>(left), static_cast<int32_t>(top));
  bool end_reached = false;
  // offset <= size is tested first so that size - offset cannot wrap when a large header size
  // pushes offset past the end of the data.
  while (offset <= size && size - offset >= 6) {
    // Each record starts with its size in words, counting its 6-byte head, followed by its
    // function number.
    const uint64_t words = Long(wmf, offset);
    const uint16_t function = Word(wmf, offset + 4);
    // A size smaller than the head, or one reaching past the end of the data, stops the
    // conversion. The records converted so far are kept.
    if (words < 3 || words * 2 > size - offset) break;
    if (function == 0) {  // end of the metafile
      end_reached = true;
      break;
    }
    // The parameters start after the 6-byte head and are words - 3 words long.
    converter.Convert(static_cast<WmfFunction>(function), TWmfParams(wmf, offset + 6, words - 3));
    offset += words * 2;
  }
  // A metafile cut short before its end record converts to one cut short the same way.
  if (end_reached) Record(emf, EmfRecordType::Eof, {0, 16, 20});
  const uint32_t total = static_cast<uint32_t>(emf.size());
  // Patches the header's total-bytes field at bytes 48..51 (after the type, size, bounds, frame,
  // signature and version) now that the final length is known.
  for (int i = 0; i < 4; ++i) emf[48 + i] = static_cast<char>((total >> (8 * i)) & 0xFF);
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  if (damaged_records) *damaged_records = converter.DamagedRecords();
  return true;
}

}  // namespace kestrane
