#include "imaging/metafile/wmf_bitmap_records.h"

#include <algorithm>
#include <cstring>

#include "imaging/raster/bitmap.h"
#include "imaging/raster/dib_decoder.h"
#include "imaging/metafile/emf_record_types.h"

namespace kestrane {

namespace {

using F = WmfFunction;
using E = EmfRecordType;

// Run-length compressions of a DIB.
constexpr uint32_t kRle8 = 1, kRle4 = 2;

void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
uint32_t S(int32_t v) { return static_cast<uint32_t>(v); }

class TParams {
 public:
  explicit TParams(std::string_view words) : words_(words) {}
  uint64_t Count() const { return words_.size() / 2; }
  uint16_t U(uint64_t i) const {
    return static_cast<uint16_t>(static_cast<uint8_t>(words_[2 * i]) | (static_cast<uint8_t>(words_[2 * i + 1]) << 8));
  }
  int32_t I(uint64_t i) const { return static_cast<int16_t>(U(i)); }
  uint32_t L(uint64_t i) const { return U(i) | (uint32_t{U(i + 1)} << 16); }
  // The bytes from word i on.
  std::string_view From(uint64_t i) const { return 2 * i <= words_.size() ? words_.substr(2 * i) : std::string_view(); }

 private:
  std::string_view words_;
};

// A bitmap as an enhanced-metafile record carries it: BITMAPINFO and pixel data.
struct TDib {
  std::string info, bits;
};

// How a record's bitmap was read: whole, not a bitmap the converter reads, or cut by the
// record's end (a damaged record).
enum class TDibRead { kRead, kUnusable, kCut };

// A packed DIB (header, colour table, pixels), which reaches to the record's end, split in two.
// `scans`, when not 0, is how many of its rows it carries (SETDIBTODEV); else it carries all.
TDibRead SplitPackedDib(std::string_view packed, TDib& dib, uint32_t scans = 0) {
  TDibHeader header;
  Failure why;
  if (!ReadDibHeader(packed, header, &why)) {
    return why.kind == FailureKind::Truncated ? TDibRead::kCut : TDibRead::kUnusable;
  }
  const uint64_t info_size = uint64_t{header.header_size} + uint64_t(header.colour_table_bytes);
  const bool run_length = header.compression == kRle8 || header.compression == kRle4;
  const uint64_t carried = scans != 0 ? std::min<uint64_t>(scans, header.height) : header.height;
  const uint64_t rows = run_length ? 0 : (uint64_t(header.width) * header.bit_count + 31) / 32 * 4 * carried;
  if (info_size > packed.size() || rows > packed.size() - info_size) return TDibRead::kCut;
  dib.info.assign(packed.substr(0, info_size));
  dib.bits.assign(packed.substr(info_size));
  return TDibRead::kRead;
}

// A WMF device-dependent bitmap (type, width, height, bytes a row, planes, bits a pixel, rows
// from the top) as a top-down DIB; one-bit bitmaps are black and white.
TDibRead Bitmap16ToDib(std::string_view data, TDib& dib) {
  if (data.size() < 10) return TDibRead::kCut;
  const TParams p(data.substr(0, 8));
  const int64_t width = p.I(1), height = p.I(2), row_bytes = p.I(3);
  const uint8_t planes = static_cast<uint8_t>(data[8]), bpp = static_cast<uint8_t>(data[9]);
  if (width <= 0 || height <= 0 || planes != 1 || (bpp != 1 && bpp != 16 && bpp != 24 && bpp != 32)) {
    return TDibRead::kUnusable;
  }
  if (width * height > kMaxBitmapPixels || row_bytes < (width * bpp + 7) / 8) return TDibRead::kUnusable;
  const std::string_view rows = data.substr(10);
  if (uint64_t(row_bytes) * uint64_t(height) > rows.size()) return TDibRead::kCut;
  const int64_t dib_row = (width * bpp + 31) / 32 * 4;
  dib.info.clear();
  for (uint32_t v : {40u, S(int32_t(width)), S(-int32_t(height))}) Put32(dib.info, v);
  Put32(dib.info, 1 | (uint32_t{bpp} << 16));
  for (uint32_t v : {0u, S(int32_t(dib_row * height)), 0u, 0u, bpp == 1 ? 2u : 0u, 0u}) Put32(dib.info, v);
  if (bpp == 1) {
    Put32(dib.info, 0x000000);
    Put32(dib.info, 0xFFFFFF);
  }
  dib.bits.assign(static_cast<size_t>(dib_row * height), '\0');
  for (int64_t y = 0; y < height; ++y) {
    std::memcpy(dib.bits.data() + y * dib_row, rows.data() + y * row_bytes, static_cast<size_t>((width * bpp + 7) / 8));
  }
  return TDibRead::kRead;
}

// Type, size, an empty bounds rectangle, the fixed fields, then BITMAPINFO and pixel data (each
// padded to four bytes) with their offsets and sizes written into the fixed fields at
// `offsets_at` (BITMAPINFO offset, size, bits offset, size).
void EmitRecord(std::string& out, E type, std::string fields, uint64_t offsets_at, const TDib* dib) {
  const uint64_t fixed = 24 + fields.size();
  std::string record;
  Put32(record, static_cast<uint32_t>(type));
  Put32(record, 0);
  for (int i = 0; i < 4; ++i) Put32(record, 0);
  record += fields;
  if (dib) {
    const uint64_t info_at = fixed, bits_at = info_at + (dib->info.size() + 3) / 4 * 4;
    std::string offsets;
    for (uint64_t v : {info_at, uint64_t(dib->info.size()), bits_at, uint64_t(dib->bits.size())}) {
      Put32(offsets, static_cast<uint32_t>(v));
    }
    record.replace(offsets_at, 16, offsets);
    record += dib->info;
    record.resize(bits_at, '\0');
    record += dib->bits;
    record.resize((record.size() + 3) / 4 * 4, '\0');
  }
  if (record.size() > UINT32_MAX) return;
  const uint32_t size = static_cast<uint32_t>(record.size());
  for (int i = 0; i < 4; ++i) record[4 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  out += record;
}

// BITBLT (or STRETCHBLT with a source size): destination, operation, source, identity source
// transform, background colour, colour use and the bitmap's place.
void EmitBlt(std::string& out, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t rop, int32_t sx, int32_t sy,
             const int32_t* source_size, const TDib* dib) {
  std::string f;
  for (uint32_t v : {S(x), S(y), S(w), S(h), rop, S(sx), S(sy)}) Put32(f, v);
  const float one = 1;
  uint32_t one_bits;
  std::memcpy(&one_bits, &one, 4);
  for (uint32_t v : {one_bits, 0u, 0u, one_bits, 0u, 0u, 0u, 0u}) Put32(f, v);  // transform, colour, use
  for (int i = 0; i < 4; ++i) Put32(f, 0);                                       // bitmap place
  if (source_size) {
    Put32(f, S(source_size[0]));
    Put32(f, S(source_size[1]));
  }
  EmitRecord(out, source_size ? E::StretchBlt : E::BitBlt, f, 84, dib);
}

// False when the record is damaged (as ConvertWmfBitmapRecord answers).
bool ConvertBlt(F function, const TParams& p, std::string& out) {
  const bool stretch = function == F::StretchBlt || function == F::DibStretchBlt;
  // Parameter words of the record without a bitmap: the high byte of the function.
  const uint64_t plain = static_cast<uint16_t>(function) >> 8;
  const uint32_t rop = p.Count() >= 2 ? p.L(0) : 0;
  if (p.Count() == plain) {
    // No bitmap: a reserved word stands before the destination.
    const uint64_t d = stretch ? 7 : 5;
    const int32_t source[2] = {p.I(3), p.I(2)};
    EmitBlt(out, p.I(d + 3), p.I(d + 2), p.I(d + 1), p.I(d), rop, stretch ? p.I(5) : p.I(3),
            stretch ? p.I(4) : p.I(2), stretch ? source : nullptr, nullptr);
    return true;
  }
  const uint64_t d = stretch ? 6 : 4, bitmap_at = d + 4;
  if (p.Count() <= bitmap_at) return false;  // too short for either form
  TDib dib;
  const bool device_bitmap = function == F::BitBlt || function == F::StretchBlt;
  const TDibRead read = device_bitmap ? Bitmap16ToDib(p.From(bitmap_at), dib) : SplitPackedDib(p.From(bitmap_at), dib);
  if (read != TDibRead::kRead) return read == TDibRead::kUnusable;
  const int32_t source[2] = {p.I(3), p.I(2)};
  EmitBlt(out, p.I(d + 3), p.I(d + 2), p.I(d + 1), p.I(d), rop, stretch ? p.I(5) : p.I(3), stretch ? p.I(4) : p.I(2),
          stretch ? source : nullptr, &dib);
  return true;
}

}  // namespace

bool ConvertWmfBitmapRecord(WmfFunction function, std::string_view params, std::string& out) {
  const TParams p(params);
  switch (function) {
    case F::PatBlt:
      if (p.Count() < 6) return false;
      EmitBlt(out, p.I(5), p.I(4), p.I(3), p.I(2), p.L(0), 0, 0, nullptr, nullptr);
      return true;
    case F::BitBlt:
    case F::StretchBlt:
    case F::DibBitBlt:
    case F::DibStretchBlt: return ConvertBlt(function, p, out);
    case F::StretchDib: {
      TDib dib;
      if (p.Count() <= 11) return false;
      const TDibRead read = SplitPackedDib(p.From(11), dib);
      if (read != TDibRead::kRead) return read == TDibRead::kUnusable;
      std::string f;
      for (uint32_t v : {S(p.I(10)), S(p.I(9)), S(p.I(6)), S(p.I(5)), S(p.I(4)), S(p.I(3))}) Put32(f, v);
      for (int i = 0; i < 4; ++i) Put32(f, 0);  // bitmap place
      for (uint32_t v : {uint32_t{p.U(2)}, p.L(0), S(p.I(8)), S(p.I(7))}) Put32(f, v);
      EmitRecord(out, E::StretchDIBits, f, 48, &dib);
      return true;
    }
    case F::SetDibToDev: {
      TDib dib;
      if (p.Count() <= 9) return false;
      const TDibRead read = SplitPackedDib(p.From(9), dib, p.U(1));
      if (read != TDibRead::kRead) return read == TDibRead::kUnusable;
      std::string f;
      for (uint32_t v : {S(p.I(8)), S(p.I(7)), S(p.I(4)), S(p.I(3)), S(p.I(6)), S(p.I(5))}) Put32(f, v);
      for (int i = 0; i < 4; ++i) Put32(f, 0);  // bitmap place
      for (uint32_t v : {uint32_t{p.U(0)}, uint32_t{p.U(2)}, uint32_t{p.U(1)}}) Put32(f, v);
      EmitRecord(out, E::SetDIBitsToDevice, f, 48, &dib);
      return true;
    }
    default: return true;
  }
}

bool PackedDibCut(std::string_view packed) {
  TDib dib;
  return SplitPackedDib(packed, dib) == TDibRead::kCut;
}

}  // namespace kestrane
