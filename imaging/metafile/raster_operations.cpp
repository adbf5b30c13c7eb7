/*
 * Turns a ternary raster-operation code into two decisions for drawing a bitmap: which pixels a
 * colour key should hide, and what the black and white pixels of a one-bit bitmap should become. A
 * table of code lists, parsed once on first use, maps each code to a pair of new colours.
 * ApplyRasterOpToMonoBitmap looks up that pair, resolves it against the brush colour and passes
 * both colours to ReplaceBlackAndWhite, which rewrites the pixels in 24-bit form.
 */
#include "imaging/metafile/raster_operations.h"

#include <array>
#include <cstdlib>

namespace kestrane {

namespace {

// What a black or white pixel of a one-bit bitmap becomes.
enum class TNewColour : uint8_t {
  Black,
  White,
  // Because ApplyRasterOpToMonoBitmap moves a pure black or white brush one step inward, this
  // colour never matches either colour key.
  Brush,         // the brush colour, never pure black or white
  InverseBrush,  // its inverse
  NearBlack,     // 0x000001: shows black but escapes a key that hides black
  NearWhite,     // 0xFFFFFE: shows white but escapes a key that hides white
  Unchanged,
};

struct TRecolourRow {
  TNewColour black, white;
  // Codes listed in more than one row end up with the row that comes last.
  const char* codes;  // hexadecimal codes separated by blanks
};

using C = TNewColour;
// Any code that no row lists keeps the default pair of Unchanged values, so that bitmap is left as
// it is.
constexpr TRecolourRow kRows[] = {
    {C::Black, C::Black, "00 01 04 05 10 11 14 15 40 41 44 45 50 51 54 55"},
    {C::InverseBrush, C::Black, "02 03 06 07 12 13 16 17 42 43 46 47 52 53 56 57"},
    {C::Black, C::InverseBrush, "08 09 0C 0D 18 19 1C 1D 2A 2E 48 49 4C 4D 58 59 5C 5D 6A 6E 81"},
    {C::InverseBrush, C::InverseBrush, "0A 0B 0E 0F 1A 1B 1E 1F 4A 4B 4E 4F 5A 5B 5E 5F"},
    {C::Brush, C::Black, "20 21 24 25 30 31 34 35 60 61 64 65 70 71 74 75 AD"},
    {C::Black, C::NearBlack, "22 26 62 66"},
    {C::White, C::Black, "23 32 33 36 37 63 67 72 73 76 77"},
    {C::Brush, C::InverseBrush, "28 29 2C 2D 38 39 3C 3D 68 69 6C 6D 78 79 7C 7D"},
    {C::White, C::InverseBrush, "2B 2F 3A 3B 6B 6F 7A 7B 7E 7F"},
    {C::InverseBrush, C::White, "3E 3F 8A 8B 8E 8F 9A 9B 9E 9F CA CB CE CF DA DB DE DF"},
    {C::Black, C::Brush, "80 84 85 90 91 94 95 A2 A6 C0 C1 C4 C5 D0 D1 D4 D5 E2 E6"},
    {C::InverseBrush, C::Brush, "82 83 86 87 92 93 96 97 C2 C3 C6 C7 D2 D3 D6 D7"},
    {C::NearBlack, C::White, "98"},
    {C::Brush, C::Brush, "A0 A1 A4 A5 B0 B1 B4 B5 E0 E1 E4 E5 F0 F1 F4 F5"},
    {C::White, C::Brush, "A3 A7 B2 B3 B6 B7 E3 E7 F2 F3 F6 F7"},
    {C::Brush, C::White, "A8 A9 AC B8 B9 BC BD E8 E9 EC ED F8 F9 FC FD"},
    {C::NearWhite, C::White, "AB BA BB"},
    {C::Black, C::NearWhite, "AE"},
    {C::White, C::White, "AF BE BF EB EF FA FB FE FF"},
    {C::Unchanged, C::Unchanged, "27 88 89 8C 8D 99 9C 9D AA C8 C9 CC CD D8 D9 DC DD EA EE"},
};

struct TRecolour {
  TNewColour black = TNewColour::Unchanged, white = TNewColour::Unchanged;
};

const std::array<TRecolour, 256>& RecolourTable() {
  // The lambda runs once, on first use, and every later call returns the same table.
  static const std::array<TRecolour, 256> table = [] {
    std::array<TRecolour, 256> t{};
    for (const TRecolourRow& row : kRows) {
      for (const char* p = row.codes; *p;) {
        char* end = nullptr;
        const unsigned long code = std::strtoul(p, &end, 16);
        // This stops on text that is not hexadecimal, so a malformed list cannot loop forever.
        if (end == p) break;
        // Masking to 0xFF keeps the index inside the 256 entries, even if a listed code is wider.
        t[code & 0xFF] = {row.black, row.white};
        p = end;
      }
    }
    return t;
  }();
  return table;
}

bool InList(uint32_t code, std::initializer_list<uint32_t> codes) {
  for (uint32_t c : codes)
    if (c == code) return true;
  return false;
}

}  // namespace

bool IsBlackKeyRop(uint32_t code) {
  return InList(code, {0x22, 0x26, 0x2A, 0x2E, 0x62, 0x66, 0x6A, 0x6E, 0x91, 0xA2, 0xAE, 0xE2, 0xE6, 0xEA, 0xEE});
}

bool IsWhiteKeyRop(uint32_t code) {
  return InList(code,
                {0x88, 0x89, 0x8A, 0x8B, 0x98, 0x99, 0x9A, 0x9B, 0xA6, 0xA8, 0xA9, 0xAB, 0xB8, 0xB9, 0xBA, 0xBB});
}

bool IsLosslessRop(uint32_t code) { return code == 0xAA || IsBlackKeyRop(code) || IsWhiteKeyRop(code); }

bool RopUsesSource(uint32_t code) {
  // Bit (P << 2 | S << 1 | D) of the code is the result for pattern P, source S and destination
  // D: the source matters when some bit with S = 1 differs from its partner with S = 0.
  code &= 0xFF;
  // Shifting right by 2 moves each S = 1 bit (2, 3, 6, 7) onto its S = 0 partner (0, 1, 4, 5), and
  // 0x33 keeps only those four bits. For 0xF0 both sides give 0x30, so the source is not used. For
  // 0xCC they give 0x33 and 0x00, so it is used.
  return ((code >> 2) & 0x33) != (code & 0x33);
}

bool ReplaceBlackAndWhite(TBitmap& bitmap, COLORREF for_black, COLORREF for_white) {
  if (bitmap.format != TPixelFormat::Bits24 && !bitmap.ConvertTo24Bits()) return false;
  const auto bytes = [](COLORREF c) {
    // A COLORREF holds red in its low byte, but a 24-bit row stores blue first, so the bytes are
    // taken in reverse.
    return std::array<uint8_t, 3>{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};  // blue, green, red
  };
  const std::array<uint8_t, 3> black = bytes(for_black), white = bytes(for_white);
  for (int32_t y = 0; y < bitmap.height; ++y) {
    uint8_t* p = bitmap.ScanLine(y);
    for (int32_t x = 0; x < bitmap.width; ++x, p += 3) {
      // Each pixel is tested only once, so a black pixel recoloured to white is not then replaced
      // again as white.
      if (p[0] == 0 && p[1] == 0 && p[2] == 0) {
        p[0] = black[0], p[1] = black[1], p[2] = black[2];
      } else if (p[0] == 255 && p[1] == 255 && p[2] == 255) {
        p[0] = white[0], p[1] = white[1], p[2] = white[2];
      }
    }
  }
  return true;
}

void ApplyRasterOpToMonoBitmap(TBitmap& bitmap, uint32_t code, COLORREF brush) {
  if (code > 255) return;
  const TRecolour recolour = RecolourTable()[code];
  // Only the last row and the default entries are Unchanged, and both have Unchanged for black and
  // for white, so checking black is enough.
  if (recolour.black == TNewColour::Unchanged) return;
  // Moving a pure white or black brush one step inward (0xFFFFFF to 0xFFFFFE, 0 to 1) means
  // neither the brush nor its inverse can be hidden by a key.
  COLORREF a = brush & 0xFFFFFF;
  if (a == 0xFFFFFF) a = 0xFFFFFE;
  if (a == 0) a = 1;
  const auto colour = [a](TNewColour kind) -> COLORREF {
    switch (kind) {
      case TNewColour::Black: return 0x000000;
      case TNewColour::White: return 0xFFFFFF;
      case TNewColour::Brush: return a;
      case TNewColour::InverseBrush: return InvertColor(a);
      case TNewColour::NearBlack: return 0x000001;
      case TNewColour::NearWhite: return 0xFFFFFE;
      case TNewColour::Unchanged: break;
    }
    return 0;
  };
  ReplaceBlackAndWhite(bitmap, colour(recolour.black), colour(recolour.white));
}

}  // namespace kestrane
