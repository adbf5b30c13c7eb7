#include "imaging/metafile/wmf_text_records.h"

#include <cstdlib>
#include <vector>

#include "imaging/metafile/wmf_converter.h"

namespace kestrane {

namespace {

constexpr uint16_t kOpaqueRect = 0x2;
constexpr uint16_t kClipRect = 0x4;

uint16_t Word(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}
int32_t Signed(std::string_view b, size_t at) { return static_cast<int16_t>(Word(b, at)); }

// EXTTEXTOUTA of the bytes at the reference point, with options, rectangle and advances.
void AppendTextRecord(int32_t x, int32_t y, std::string_view text, uint32_t options, const int32_t (&rect)[4],
                      const std::vector<int32_t>& advances, std::string& out) {
  const uint32_t padded = static_cast<uint32_t>((text.size() + 3) / 4 * 4);
  TEmfRecordWriter w(out, EmfRecordType::ExtTextOutA);
  for (int i = 0; i < 4; ++i) w.Put32(0);  // bounds
  w.Put32(1);                              // compatible graphics mode
  w.Put32(0);
  w.Put32(0);
  w.Put32(static_cast<uint32_t>(x));
  w.Put32(static_cast<uint32_t>(y));
  w.Put32(static_cast<uint32_t>(text.size()));
  w.Put32(76);
  w.Put32(options);
  for (int32_t v : rect) w.Put32(static_cast<uint32_t>(v));
  w.Put32(advances.empty() ? 0 : 76 + padded);
  w.PutBytes(text);
  w.PutBytes(std::string(padded - text.size(), '\0'));
  for (int32_t a : advances) w.Put32(static_cast<uint32_t>(a));
  w.End();
}

}  // namespace

bool AppendWmfTextRecord(bool extended, std::string_view params, std::string& emf) {
  const size_t size = params.size();
  int32_t rect[4] = {};
  if (!extended) {
    // count, the string padded to a word, y, x
    if (size < 2) return false;
    const size_t count = Word(params, 0);
    const size_t after = 2 + (count + 1) / 2 * 2;
    if (after + 4 > size) return false;
    AppendTextRecord(Signed(params, after + 2), Signed(params, after), params.substr(2, count), 0, rect, {}, emf);
    return true;
  }
  // y, x, count, options, [rectangle], the string padded to a word, [advances]
  if (size < 8) return false;
  const int32_t y = Signed(params, 0), x = Signed(params, 2);
  const size_t count = Word(params, 4);
  const uint16_t options = Word(params, 6);
  size_t at = 8;
  if (options & (kOpaqueRect | kClipRect)) {
    if (at + 8 > size) return false;
    for (int i = 0; i < 4; ++i) rect[i] = Signed(params, at + 2 * i);
    at += 8;
  }
  if (count > size - at) return false;
  const std::string_view text = params.substr(at, count);
  at += (count + 1) / 2 * 2;
  std::vector<int32_t> advances;
  if (at <= size && (size - at) / 2 >= count) {
    for (size_t i = 0; i < count; ++i) advances.push_back(Signed(params, at + 2 * i));
  }
  AppendTextRecord(x, y, text, options, rect, advances, emf);
  return true;
}

void AppendWmfFontRecord(uint32_t handle, std::string_view params, std::string& emf) {
  // height, width, escapement, orientation, weight (16-bit each), italic, underline, strike-out,
  // character set, four precision and pitch bytes, then the face name (at most 32 bytes).
  if (params.size() < 18) return;
  TEmfRecordWriter w(emf, EmfRecordType::ExtCreateFontIndirectW);
  w.Put32(handle);
  const int32_t height = Signed(params, 0);
  int32_t width = Signed(params, 2);
  // An average character width within one unit of the font's height, over twice the usual, is
  // no writer's wish for narrow or wide glyphs but how some write the face's own width.
  if (height != 0 && std::abs(std::abs(width) - std::abs(height)) <= 1) width = 0;
  w.Put32(static_cast<uint32_t>(height));
  w.Put32(static_cast<uint32_t>(width));
  for (size_t i = 2; i < 5; ++i) w.Put32(static_cast<uint32_t>(Signed(params, 2 * i)));
  w.PutBytes(params.substr(10, 8));
  // The face's bytes are Windows-1252 characters: each becomes one UTF-16 unit of the same value
  // below 0x80 and its Windows-1252 character above (outside 0x80..0x9F they are the same).
  static constexpr char16_t kHigh[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                         0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  bool ended = false;
  for (size_t i = 0; i < 32; ++i) {
    const size_t at = 18 + i;
    uint8_t byte = 0;
    if (!ended && at < params.size()) byte = static_cast<uint8_t>(params[at]);
    if (byte == 0) ended = true;
    w.Put16(byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte);
  }
  w.End();
}

}  // namespace kestrane
