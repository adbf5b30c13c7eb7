// Hand-built BMP files for the tests: a file header, a DIB header of the chosen size, a colour
// table and the pixel data as given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrane::test {

inline void PutLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

struct BmpSpec {
  uint32_t header_size = 40;
  int32_t width = 1, height = 1;  // negative height: top-down
  uint16_t bit_count = 24;
  uint32_t compression = 0;
  uint32_t colours_used = 0;
  std::vector<uint32_t> masks = {};    // in the header (size >= 52) or after a 40-byte one
  std::vector<uint32_t> palette = {};  // 0x00RRGGBB
  std::string pixels = {};
  int64_t offset = -1;            // pixel data offset stored in the file header; -1 computed
};

inline std::string BuildBmp(const BmpSpec& spec) {
  std::string dib;
  PutLe(dib, spec.header_size, 4);
  if (spec.header_size == 12) {
    PutLe(dib, static_cast<uint32_t>(spec.width), 2);
    PutLe(dib, static_cast<uint32_t>(spec.height), 2);
    PutLe(dib, 1, 2);
    PutLe(dib, spec.bit_count, 2);
  } else {
    PutLe(dib, static_cast<uint32_t>(spec.width), 4);
    PutLe(dib, static_cast<uint32_t>(spec.height), 4);
    PutLe(dib, 1, 2);
    PutLe(dib, spec.bit_count, 2);
    PutLe(dib, spec.compression, 4);
    PutLe(dib, static_cast<uint32_t>(spec.pixels.size()), 4);
    PutLe(dib, 2835, 4);
    PutLe(dib, 2835, 4);
    PutLe(dib, spec.colours_used, 4);
    PutLe(dib, 0, 4);
    size_t in_header = 0;
    while (dib.size() < spec.header_size) {
      if (dib.size() >= 40 && in_header < spec.masks.size()) PutLe(dib, spec.masks[in_header++], 4);
      else dib.push_back('\0');
    }
    dib.resize(spec.header_size);
    if (spec.header_size == 40)
      for (uint32_t mask : spec.masks) PutLe(dib, mask, 4);
  }
  for (uint32_t colour : spec.palette) PutLe(dib, colour, spec.header_size == 12 ? 3 : 4);
  std::string file = "BM";
  const uint32_t offset = spec.offset >= 0 ? static_cast<uint32_t>(spec.offset) : static_cast<uint32_t>(14 + dib.size());
  PutLe(file, static_cast<uint32_t>(14 + dib.size() + spec.pixels.size()), 4);
  PutLe(file, 0, 4);
  PutLe(file, offset, 4);
  return file + dib + spec.pixels;
}

}  // namespace kestrane::test
