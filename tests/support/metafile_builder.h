// Small enhanced and placeable Windows metafiles built by hand for the tests: a header, then
// records made of 32-bit (or, for WMF, 16-bit) fields.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace kestrane::test {

inline void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
inline void Put16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

// One EMF record: type, size, then the fields (signed values are passed as their bits).
inline std::string EmfRec(uint32_t type, std::initializer_list<int64_t> fields) {
  std::string r;
  Put32(r, type);
  Put32(r, static_cast<uint32_t>(8 + 4 * fields.size()));
  for (int64_t f : fields) Put32(r, static_cast<uint32_t>(f));
  return r;
}

// Points as the point records carry them: x and y as 16-bit (`small`) or 32-bit fields.
inline void PutPoints(std::string& out, const std::vector<std::pair<int, int>>& points, bool small) {
  for (const auto& [x, y] : points) {
    if (small) {
      Put16(out, static_cast<uint16_t>(x));
      Put16(out, static_cast<uint16_t>(y));
    } else {
      Put32(out, static_cast<uint32_t>(x));
      Put32(out, static_cast<uint32_t>(y));
    }
  }
}

// A float field as its bits.
inline int64_t FloatBits(float f) {
  uint32_t bits;
  static_assert(sizeof bits == sizeof f);
  __builtin_memcpy(&bits, &f, 4);
  return bits;
}

struct EmfDevice {
  int32_t pixels_x = 960, pixels_y = 960, mm_x = 254, mm_y = 254;
};

// The header of a picture of width x height pixels on a device of 96 pixels per inch (by
// default), then the records and EOF.
inline std::string BuildEmf(int width, int height, const std::vector<std::string>& records,
                            EmfDevice device = {}, bool eof = true) {
  std::string h;
  Put32(h, 1);
  Put32(h, 108);
  for (int32_t v : {0, 0, width - 1, height - 1}) Put32(h, static_cast<uint32_t>(v));
  // Frame in 0.01 mm: pixels * 25.4 / 96 * 100 for the default device.
  const double per_pixel = 100.0 * device.mm_x / device.pixels_x;
  const double per_pixel_y = 100.0 * device.mm_y / device.pixels_y;
  Put32(h, 0);
  Put32(h, 0);
  Put32(h, static_cast<uint32_t>(width * per_pixel + 0.5));
  Put32(h, static_cast<uint32_t>(height * per_pixel_y + 0.5));
  Put32(h, 0x464D4520u);
  Put32(h, 0x10000);
  Put32(h, 0);
  Put32(h, static_cast<uint32_t>(records.size() + 2));
  for (int i = 0; i < 4; ++i) Put32(h, 0);
  for (int32_t v : {device.pixels_x, device.pixels_y, device.mm_x, device.mm_y}) Put32(h, static_cast<uint32_t>(v));
  for (int i = 0; i < 5; ++i) Put32(h, 0);
  std::string out = h;
  for (const std::string& r : records) out += r;
  if (eof) out += EmfRec(14, {0, 16, 20});
  const uint32_t total = static_cast<uint32_t>(out.size());
  for (int i = 0; i < 4; ++i) out[48 + i] = static_cast<char>((total >> (8 * i)) & 0xFF);
  return out;
}

// One WMF record: size in words, function, then the 16-bit parameters.
inline std::string WmfRec(uint16_t function, std::initializer_list<int> params) {
  std::string r;
  Put32(r, static_cast<uint32_t>(3 + params.size()));
  Put16(r, function);
  for (int p : params) Put16(r, static_cast<uint16_t>(p));
  return r;
}

// A bitmap as the metafile records carry it: BITMAPINFO (header and colour table) and pixel data.
struct DibParts {
  std::string info, bits;
};

// The two parts of a BMP file (as bmp_builder.h writes them).
inline DibParts SplitBmp(const std::string& bmp) {
  const uint32_t offset = static_cast<uint8_t>(bmp[10]) | (static_cast<uint8_t>(bmp[11]) << 8) |
                          (static_cast<uint8_t>(bmp[12]) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(bmp[13])) << 24);
  return {bmp.substr(14, offset - 14), bmp.substr(offset)};
}

// An EMF bitmap record: type, size, the 32-bit fields from offset 8 on (bounds included), then
// each bitmap's BITMAPINFO and pixel data, whose offsets and sizes are written at the byte
// offsets given with them (BITMAPINFO offset, size, bits offset, size).
inline std::string EmfBitmapRec(uint32_t type, std::initializer_list<int64_t> fields,
                                std::initializer_list<std::pair<const DibParts*, uint32_t>> bitmaps) {
  std::string r = EmfRec(type, fields);
  for (const auto& [dib, place] : bitmaps) {
    if (!dib) continue;
    std::string offsets;
    Put32(offsets, static_cast<uint32_t>(r.size()));
    Put32(offsets, static_cast<uint32_t>(dib->info.size()));
    r += dib->info;
    r.resize((r.size() + 3) / 4 * 4, '\0');
    Put32(offsets, static_cast<uint32_t>(r.size()));
    Put32(offsets, static_cast<uint32_t>(dib->bits.size()));
    r += dib->bits;
    r.resize((r.size() + 3) / 4 * 4, '\0');
    r.replace(place, 16, offsets);
  }
  const uint32_t size = static_cast<uint32_t>(r.size());
  for (int i = 0; i < 4; ++i) r[4 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  return r;
}

// A WMF record whose 16-bit parameters are followed by data (a packed DIB or a bitmap).
inline std::string WmfRecWithData(uint16_t function, std::initializer_list<int> params, std::string data) {
  if (data.size() % 2) data.push_back('\0');
  std::string r;
  Put32(r, static_cast<uint32_t>(3 + params.size() + data.size() / 2));
  Put16(r, function);
  for (int p : params) Put16(r, static_cast<uint16_t>(p));
  return r + data;
}

// A placeable WMF of bounding box (left, top, right, bottom) at `inch` units per inch.
inline std::string BuildWmf(int left, int top, int right, int bottom, int inch, const std::vector<std::string>& records) {
  std::string p;
  Put32(p, 0x9AC6CDD7u);
  Put16(p, 0);
  for (int v : {left, top, right, bottom, inch}) Put16(p, static_cast<uint16_t>(v));
  Put32(p, 0);
  uint16_t sum = 0;
  for (size_t i = 0; i < 20; i += 2) sum ^= static_cast<uint16_t>(static_cast<uint8_t>(p[i]) | (static_cast<uint8_t>(p[i + 1]) << 8));
  Put16(p, sum);
  std::string body;
  for (const std::string& r : records) body += r;
  body += WmfRec(0, {});
  std::string h;
  Put16(h, 1);
  Put16(h, 9);
  Put16(h, 0x300);
  Put32(h, static_cast<uint32_t>((18 + body.size()) / 2));
  Put16(h, 4);
  Put32(h, 20);
  Put16(h, 0);
  return p + h + body;
}

// EXTCREATEFONTINDIRECTW: a log font of the given height (negative: em height), escapement
// (tenths of a degree), weight, character set and face, under `handle`.
inline std::string EmfFontRec(uint32_t handle, int32_t height, int32_t escapement, int32_t weight, uint8_t char_set,
                              const std::u16string& face, bool italic = false, bool underline = false) {
  std::string r;
  Put32(r, 82);
  Put32(r, 104);
  Put32(r, handle);
  for (int32_t v : {height, 0, escapement, escapement, weight}) Put32(r, static_cast<uint32_t>(v));
  for (uint8_t b : {uint8_t(italic), uint8_t(underline), uint8_t(0), char_set, uint8_t(0), uint8_t(0), uint8_t(0),
                    uint8_t(0)}) {
    r.push_back(static_cast<char>(b));
  }
  for (size_t i = 0; i < 32; ++i) Put16(r, i < face.size() ? face[i] : 0);
  return r;
}

// EXTTEXTOUTW (or, with `wide` false, EXTTEXTOUTA of the low bytes) of one text at the reference
// point, with the options, the rectangle (left, top, right, bottom) and, when not empty, one
// advance per character.
inline std::string EmfTextRec(int32_t x, int32_t y, const std::u16string& text, uint32_t options = 0,
                              std::vector<int32_t> advances = {}, std::vector<int32_t> rect = {0, 0, 0, 0},
                              bool wide = true) {
  std::string chars;
  for (char16_t c : text) {
    if (wide) {
      Put16(chars, c);
    } else {
      chars.push_back(static_cast<char>(c & 0xFF));
    }
  }
  while (chars.size() % 4 != 0) chars.push_back('\0');
  const uint32_t string_at = 76, dx_at = advances.empty() ? 0 : static_cast<uint32_t>(76 + chars.size());
  std::string r;
  Put32(r, wide ? 84 : 83);
  Put32(r, static_cast<uint32_t>(76 + chars.size() + 4 * advances.size()));
  for (int i = 0; i < 4; ++i) Put32(r, 0);  // bounds
  Put32(r, 1);                              // compatible graphics mode
  Put32(r, 0);
  Put32(r, 0);
  for (int32_t v : {x, y}) Put32(r, static_cast<uint32_t>(v));
  Put32(r, static_cast<uint32_t>(text.size()));
  Put32(r, string_at);
  Put32(r, options);
  for (int32_t v : rect) Put32(r, static_cast<uint32_t>(v));
  Put32(r, dx_at);
  r += chars;
  for (int32_t a : advances) Put32(r, static_cast<uint32_t>(a));
  return r;
}

}  // namespace kestrane::test
