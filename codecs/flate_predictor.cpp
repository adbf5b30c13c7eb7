// The predictors of FlateDecode: PNG row filters (Predictor 10 and above) and TIFF horizontal
// differencing (Predictor 2).
#include <algorithm>
#include <cstdlib>

#include "codecs/flate.h"

namespace kestrane {

namespace {

// Reads and writes components of `bits` bits (1 to 32), most significant bit first.
uint32_t GetBits(const uint8_t* row, int64_t bitPos, int bits) {
  // Bits are read most significant first: bit bitPos lives in byte bitPos >> 3 at bit 7 - (bitPos
  // & 7), so 4 bits from bitPos 4 give the low nibble of byte 0.
  uint32_t value = 0;
  for (int i = 0; i < bits; ++i, ++bitPos)
    value = (value << 1) | ((row[bitPos >> 3] >> (7 - (bitPos & 7))) & 1u);
  return value;
}

// Writes the low `bits` bits of value, highest first, setting or clearing each one and leaving the
// other bits of every byte as they were.
void PutBits(uint8_t* row, int64_t bitPos, int bits, uint32_t value) {
  for (int i = bits - 1; i >= 0; --i, ++bitPos) {
    const uint8_t mask = static_cast<uint8_t>(0x80u >> (bitPos & 7));
    if ((value >> i) & 1u)
      row[bitPos >> 3] |= mask;
    else
      row[bitPos >> 3] &= static_cast<uint8_t>(~mask);
  }
}

// TIFF predictor 2: every component from the second pixel on adds the same component of the
// pixel before it, modulo 2^bits.
void UndoTiffRow(uint8_t* row, int64_t rowBytes, int colors, int bits, int64_t components) {
  // Whole-byte components: byte j adds the byte `colors` places back, starting at the second
  // pixel, since the first has no left neighbour.
  if (bits == 8) {
    for (int64_t j = colors; j < rowBytes; ++j) row[j] = static_cast<uint8_t>(row[j] + row[j - colors]);
    return;
  }
  if (bits == 16) {
    for (int64_t j = 2 * int64_t{colors}; j + 1 < rowBytes; j += 2) {
      const int64_t k = j - 2 * int64_t{colors};
      // The 16-bit sum may carry past 16 bits and the casts keep only its low 16, so 0xFFFF +
      // 0x0002 = 0x10001 stores as 0x00 0x01.
      const unsigned sum = ((row[j] << 8) | row[j + 1]) + ((row[k] << 8) | row[k + 1]);
      row[j] = static_cast<uint8_t>(sum >> 8);
      row[j + 1] = static_cast<uint8_t>(sum);
    }
    return;
  }
  // Sums are taken in 64 bits and masked to `bits`, so with 4 bits 9 + 10 = 19 becomes 3.
  const uint64_t modMask = bits == 32 ? 0xFFFFFFFFull : (uint64_t{1} << bits) - 1;
  // Walks components rather than bytes; any pad bits at the end of the row are left untouched.
  for (int64_t c = colors; c < components; ++c) {
    const uint64_t sum = uint64_t{GetBits(row, c * bits, bits)} + GetBits(row, (c - colors) * bits, bits);
    PutBits(row, c * bits, bits, static_cast<uint32_t>(sum & modMask));
  }
}

// Undoes the PNG filter `tag` of one row; `up` is the decoded row above, nullptr for the first.
void UndoPngRow(uint8_t tag, uint8_t* row, const uint8_t* up, int64_t rowBytes, int64_t bpp) {
  switch (tag) {
    case 1:
      for (int64_t j = bpp; j < rowBytes; ++j) row[j] = static_cast<uint8_t>(row[j] + row[j - bpp]);
      break;
    case 2:
      // With no row above (the first row), Up adds zero and the row stays as it is.
      if (up)
        for (int64_t j = 0; j < rowBytes; ++j) row[j] = static_cast<uint8_t>(row[j] + up[j]);
      break;
    case 3:
      for (int64_t j = 0; j < rowBytes; ++j) {
        // The sum is unsigned, so it can go past 255 before halving: 200 + 100 gives 150.
        const unsigned left = j >= bpp ? row[j - bpp] : 0;
        const unsigned above = up ? up[j] : 0;
        row[j] = static_cast<uint8_t>(row[j] + (left + above) / 2);
      }
      break;
    case 4:
      for (int64_t j = 0; j < rowBytes; ++j) {
        const uint8_t left = j >= bpp ? row[j - bpp] : 0;
        const uint8_t above = up ? up[j] : 0;
        // An upper-left byte exists only when there is both a row above and a pixel to the left.
        const uint8_t upperLeft = (up && j >= bpp) ? up[j - bpp] : 0;
        row[j] = static_cast<uint8_t>(row[j] + PaethPredictor(left, above, upperLeft));
      }
      break;
    default:  // 0 (None) and undefined tags: the row stays as it is
      break;
  }
}

struct RowGeometry {
  int64_t row_bytes = 0;
  int64_t bpp = 0;
  int64_t components = 0;
};

// The row layout of the parameters, or false when they are not positive or give a row longer
// than any decoder output may be.
bool RowGeometryOf(const TPDFFlateParms& p, RowGeometry& g) {
  if (p.colors <= 0 || p.bits_per_component <= 0 || p.columns <= 0) return false;
  constexpr int64_t kMaxRowBits = 8 * kMaxDecodedSize;
  const int64_t pixelBits = int64_t{p.colors} * p.bits_per_component;
  // Columns are checked against the quotient before any multiplying, so pixelBits * columns cannot
  // overflow and a row stays within kMaxDecodedSize bytes.
  if (pixelBits > kMaxRowBits || p.columns > kMaxRowBits / pixelBits) return false;
  // Rows are rounded up to whole bytes: 3 colours of 4 bits over 5 columns is 60 bits, so 8 bytes.
  g.row_bytes = (pixelBits * p.columns + 7) / 8;
  // Pixels under 8 bits count as one byte for the left neighbour (1 bit per pixel gives 0, raised
  // to 1).
  g.bpp = std::max<int64_t>(1, pixelBits / 8);
  g.components = int64_t{p.colors} * p.columns;
  return true;
}

bool PredictorApplies(const TPDFFlateParms& p) { return p.predictor >= 10 || p.predictor == 2; }

}  // namespace

uint8_t PaethPredictor(uint8_t a, uint8_t b, uint8_t c) {
  const int p = int{a} + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  // Ties go to a, then b: with a=10, b=20, c=15, p is 15 and pc is 0, so c wins.
  if (pa <= pb && pa <= pc) return a;
  if (pb <= pc) return b;
  return c;
}

std::string UndoPredictor(const std::string& inflated, const TPDFFlateParms& parms) {
  RowGeometry g;
  if (!PredictorApplies(parms) || !RowGeometryOf(parms, g)) return inflated;
  const bool png = parms.predictor >= 10;
  const int64_t record = png ? g.row_bytes + 1 : g.row_bytes;
  // Integer division drops a partial last record: 23 bytes with 5-byte PNG records give 4 rows.
  const int64_t rows = static_cast<int64_t>(inflated.size()) / record;
  std::string out(static_cast<size_t>(rows * g.row_bytes), '\0');
  auto* dst = reinterpret_cast<uint8_t*>(out.data());
  const auto* src = reinterpret_cast<const uint8_t*>(inflated.data());
  for (int64_t i = 0; i < rows; ++i) {
    uint8_t* row = dst + i * g.row_bytes;
    const uint8_t* rec = src + i * record;
    if (png) {
      std::copy(rec + 1, rec + record, row);
      // up points at the previous row already decoded in out, because the filters work on decoded
      // values.
      UndoPngRow(rec[0], row, i > 0 ? row - g.row_bytes : nullptr, g.row_bytes, g.bpp);
    } else {
      std::copy(rec, rec + record, row);
      // Components wider than 32 bits are copied unchanged.
      if (parms.bits_per_component <= 32)
        UndoTiffRow(row, g.row_bytes, parms.colors, parms.bits_per_component, g.components);
    }
  }
  return out;
}

std::string InflateWithPredictor(const std::string& data, const TPDFFlateParms& parms,
                                 int64_t maxOutput) {
  const int64_t cap = EffectiveDecodeCap(maxOutput);
  int64_t inflateCap = cap;
  RowGeometry g;
  if (PredictorApplies(parms) && RowGeometryOf(parms, g)) {
    const int64_t record = parms.predictor >= 10 ? g.row_bytes + 1 : g.row_bytes;
    // Rows needed to fill the cap, rounded up: a cap of 10 with 4-byte PNG rows needs 3 records,
    // so 15 inflated bytes, giving 12 result bytes.
    const int64_t rowsNeeded = (cap + g.row_bytes - 1) / g.row_bytes;
    inflateCap = EffectiveDecodeCap(std::min(rowsNeeded * record, kMaxDecodedSize));
  }
  std::string result = UndoPredictor(InflateString(data, inflateCap), parms);
  // The last row can go past the cap, so the 12 bytes of that example are cut to 10.
  if (static_cast<int64_t>(result.size()) > cap) result.resize(static_cast<size_t>(cap));
  return result;
}

}  // namespace kestrane
