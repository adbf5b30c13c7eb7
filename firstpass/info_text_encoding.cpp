/*
 * Converts information texts between UTF-8, the document's 8-bit form and PDF text strings. Byte
 * tables built once on first use map Windows-1252 bytes to PDFDocEncoding and back, while text
 * beginning with FE FF passes through as UTF-16BE. AnsiFromUtf16 chooses between the two 8-bit
 * forms, and AnsiTextToUtf8 turns either form back into UTF-8.
 */
#include "firstpass/info_text_encoding.h"

#include <array>
#include <cstdint>

#include "platform/utf.h"

namespace kestrane::firstpass {

namespace {

using ByteTable = std::array<uint8_t, 256>;

// The bytes where Windows-1252 and PDFDocEncoding differ: {1252 byte, PDFDocEncoding byte}.
constexpr uint8_t kDifferences[][2] = {
    {0x1A, 0x9F}, {0x1F, 0x87}, {0x80, 0xA0}, {0x81, 0x8A}, {0x82, 0x91}, {0x83, 0x86}, {0x84, 0x8C},
    {0x85, 0x83}, {0x86, 0x81}, {0x87, 0x82}, {0x88, 0x1A}, {0x89, 0x8B}, {0x8A, 0x97}, {0x8B, 0x88},
    {0x8C, 0x96}, {0x8D, 0x93}, {0x8E, 0x99}, {0x8F, 0x94}, {0x90, 0x95}, {0x91, 0x8F}, {0x92, 0x90},
    {0x93, 0x8D}, {0x94, 0x8E}, {0x95, 0x80}, {0x96, 0x85}, {0x97, 0x84}, {0x98, 0x1F}, {0x99, 0x92},
    {0x9A, 0x9D}, {0x9B, 0x89}, {0x9D, 0xAD}, {0x9F, 0x98}, {0xA0, 0x9A}, {0xAD, 0x9B}};

// Both tables start as the identity, so every byte not in kDifferences maps to itself; each listed
// pair then overwrites one slot in each direction, and to_ansi maps every listed PDFDocEncoding
// byte back to its Windows-1252 byte.
struct Tables {
  ByteTable to_pdf{};
  ByteTable to_ansi{};
  Tables() {
    for (int i = 0; i < 256; ++i) to_pdf[i] = to_ansi[i] = static_cast<uint8_t>(i);
    for (const auto& pair : kDifferences) {
      to_pdf[pair[0]] = pair[1];
      to_ansi[pair[1]] = pair[0];
    }
  }
};

// A function-local static, built on the first call only; its initialisation is thread-safe under
// C++11 rules.
const Tables& ByteTables() {
  static const Tables tables;
  return tables;
}

// Windows-1252 bytes 80..9F as Unicode; the five unassigned bytes stand for the C1 controls
// of the same value, so every byte has a character and back.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Only bytes 80..9F go through kHighControls; every other byte becomes the code point of the same
// value, as in Latin-1.
char16_t AnsiByteToUnicode(uint8_t byte) {
  return byte >= 0x80 && byte <= 0x9F ? kHighControls[byte - 0x80] : char16_t{byte};
}

// The Windows-1252 byte of a character; -1 when there is none.
int UnicodeToAnsiByte(char16_t c) {
  // ASCII and A0..FF map to themselves, while 80..9F are found only by searching kHighControls, so
  // U+0081 gives 0x81 but U+0080, absent from the table, gives -1.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (int i = 0; i < 32; ++i) {
    if (kHighControls[i] == c) return 0x80 + i;
  }
  return -1;
}

bool StartsWithUnicodeMark(std::string_view bytes) {
  return bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFE && static_cast<uint8_t>(bytes[1]) == 0xFF;
}

// Each unit is the high byte then the low byte; with an odd count the loop stops before the last
// byte, so 3 bytes give one unit.
std::u16string BigEndianUnits(std::string_view bytes) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units += static_cast<char16_t>((static_cast<uint8_t>(bytes[i]) << 8) | static_cast<uint8_t>(bytes[i + 1]));
  }
  return units;
}

}  // namespace

std::string AnsiToPdfTextString(std::string_view text) {
  if (StartsWithUnicodeMark(text)) return std::string(text);
  const ByteTable& table = ByteTables().to_pdf;
  std::string out(text);
  for (char& c : out) c = static_cast<char>(table[static_cast<uint8_t>(c)]);
  return out;
}

std::string PdfTextStringToAnsi(std::string_view bytes) {
  // The mark is dropped before decoding, and the result goes through AnsiFromUtf16, so a text that
  // fits Windows-1252 comes back as plain bytes rather than in the FE FF form.
  if (StartsWithUnicodeMark(bytes)) return AnsiFromUtf16(BigEndianUnits(bytes.substr(2)));
  const ByteTable& table = ByteTables().to_ansi;
  std::string out(bytes);
  for (char& c : out) c = static_cast<char>(table[static_cast<uint8_t>(c)]);
  return out;
}

std::string AnsiFromUtf16(std::u16string_view text) {
  std::string ansi;
  ansi.reserve(text.size());
  bool fits = true;
  for (char16_t c : text) {
    const int byte = UnicodeToAnsiByte(c);
    if (byte < 0) {
      fits = false;
      break;
    }
    ansi += static_cast<char>(byte);
  }
  // Windows-1252 bytes that themselves begin with FE FF would read back as UTF-16, so such text
  // also takes the wide form: "þÿ" (U+00FE U+00FF) maps to FE FF and is written as FE FF 00 FE 00
  // FF.
  if (fits && !StartsWithUnicodeMark(ansi)) return ansi;
  std::string wide = "\xFE\xFF";
  wide.reserve(2 + text.size() * 2);
  for (char16_t c : text) {
    // High byte first, matching what BigEndianUnits reads back.
    wide += static_cast<char>(c >> 8);
    wide += static_cast<char>(c & 0xFF);
  }
  return wide;
}

std::string Utf8ToAnsiText(std::string_view text) {
  std::u16string wide;
  // Invalid UTF-8 is kept byte for byte, so from here on it counts as Windows-1252.
  if (!platform::Utf8ToUtf16(text, wide)) return std::string(text);
  return AnsiFromUtf16(wide);
}

std::string AnsiTextToUtf8(std::string_view text) {
  std::u16string wide;
  if (StartsWithUnicodeMark(text)) {
    wide = BigEndianUnits(text.substr(2));
    for (size_t i = 0; i < wide.size(); ++i) {
      const char16_t c = wide[i];
      // A high surrogate followed by a low one is kept and both units are skipped; any other
      // surrogate, such as a lone D800 or a DC00 without a high unit before it, becomes U+FFFD, so
      // only paired surrogates reach Utf16ToUtf8.
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
        ++i;
      } else if (c >= 0xD800 && c <= 0xDFFF) {
        wide[i] = 0xFFFD;
      }
    }
  } else {
    wide.reserve(text.size());
    for (char c : text) wide += AnsiByteToUnicode(static_cast<uint8_t>(c));
  }
  std::string utf8;
  platform::Utf16ToUtf8(wide, utf8);
  return utf8;
}

}  // namespace kestrane::firstpass
