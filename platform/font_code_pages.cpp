// Single bytes of Windows and OEM code pages, and text of the double-byte Windows pages, to
// Unicode, through ICU converters.
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/font_system.h"

namespace kestrane::platform {

namespace {

// Gives the unique_ptr a deleter that closes the ICU converter, so each early return in this file
// releases it.
struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// Only these four pages count as double-byte: DecodeDoubleByteText accepts no other page, and
// OpenCodePage keeps the "windows-" name first for them.
bool IsDoubleBytePage(int code_page) {
  return code_page == 932 || code_page == 936 || code_page == 949 || code_page == 950;
}

// ICU names its OEM pages "ibm-NNN" and its Windows pages "windows-NNNN"; "cpNNN" aliases cover
// the double-byte pages.
ConverterPtr OpenCodePage(int code_page) {
  // Pages outside 1..65535 are rejected before any name is built.
  if (code_page <= 0 || code_page > 65535) return nullptr;
  const char* patterns[3] = {"windows-%d", "ibm-%d", "cp%d"};
  // Pages below 1000 try "ibm-" first, except 874 and the double-byte pages. For example, 437
  // tries ibm-437, then windows-437, then cp437, while 1252 and 874 try the "windows-" name first.
  if (code_page < 1000 && code_page != 874 && !IsDoubleBytePage(code_page)) std::swap(patterns[0], patterns[1]);
  for (const char* pattern : patterns) {
    char name[32];
    std::snprintf(name, sizeof name, pattern, code_page);
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open(name, &status));
    // The first name ICU opens without error wins. A converter from a failed open is closed when
    // the next loop iteration replaces it.
    if (U_SUCCESS(status) && converter) return converter;
  }
  return nullptr;
}

}  // namespace

// Opens a new converter for each call. The STOP callback turns an unmapped byte into an error
// rather than a substitute character. Requiring exactly one UTF-16 unit rejects a byte that needs
// a following byte or maps outside the BMP.
bool CodePageByteToWide(int code_page, uint8_t byte, char16_t& character) {
  ConverterPtr converter = OpenCodePage(code_page);
  if (!converter) return false;
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                      &status);
  if (U_FAILURE(status)) return false;
  const char source = static_cast<char>(byte);
  UChar target[4] = {};
  const int32_t length = ucnv_toUChars(converter.get(), target, 4, &source, 1, &status);
  if (U_FAILURE(status) || length != 1) return false;
  character = static_cast<char16_t>(target[0]);
  return true;
}

bool DecodeDoubleByteText(int code_page, std::string_view bytes, std::vector<DecodedCharacter>& characters) {
  characters.clear();
  if (!IsDoubleBytePage(code_page)) return false;
  ConverterPtr converter = OpenCodePage(code_page);
  UErrorCode status = U_ZERO_ERROR;
  if (converter) {
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  }
  if (!converter || U_FAILURE(status)) return false;
  const char* at = bytes.data();
  const char* const end = bytes.data() + bytes.size();
  while (at < end) {
    const char* start = at;
    status = U_ZERO_ERROR;
    // Advances `at` past the bytes that make up one character, or past the bytes it rejected.
    const UChar32 character = ucnv_getNextUChar(converter.get(), &at, end, &status);
    // Moves on by at least one byte, so the loop ends even when the converter consumes nothing.
    if (at <= start) at = start + 1;  // always move on
    if (U_SUCCESS(status)) {
      // The byte count is how far `at` moved: 1 for a single byte, 2 for a lead byte and its trail
      // byte.
      characters.push_back({static_cast<char32_t>(character), static_cast<uint8_t>(at - start)});
      continue;
    }
    // Bytes that do not decode are one "?" each.
    for (const char* b = start; b < at; ++b) characters.push_back({U'?', 1});
    // Clears the converter's partial state after an error, so a broken sequence cannot affect how
    // the bytes after it decode.
    ucnv_reset(converter.get());
  }
  return true;
}

int ScreenPixelsPerInchX() { return 96; }

}  // namespace kestrane::platform
