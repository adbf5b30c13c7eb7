// Information texts of the first-pass document. The document keeps them as 8-bit text:
// Windows-1252 bytes, or the bytes FE FF followed by UTF-16BE for text that Windows-1252
// cannot hold. In the PDF they are stored as PDFDocEncoding bytes (or the UTF-16BE form
// unchanged); two fixed byte tables, each the inverse of the other, convert between them.
#pragma once

#include <string>
#include <string_view>

namespace kestrane::firstpass {

// The PDF text string for an 8-bit text: unchanged when it begins with FE FF, otherwise each
// byte mapped from Windows-1252 to PDFDocEncoding (the length stays the same).
std::string AnsiToPdfTextString(std::string_view text);
// The 8-bit text for a PDF text string: after FE FF the big-endian code units (a last odd
// byte ignored) become 8-bit text as AnsiFromUtf16 makes it; otherwise each byte is mapped
// from PDFDocEncoding back to Windows-1252.
std::string PdfTextStringToAnsi(std::string_view bytes);

// UTF-16 as 8-bit text: Windows-1252 bytes when every character has one and the result does
// not begin with the bytes FE FF, otherwise FE FF followed by the UTF-16BE code units.
std::string AnsiFromUtf16(std::u16string_view text);
// A caller's UTF-8 text as 8-bit text (AnsiFromUtf16); text that is not valid UTF-8 is
// taken as Windows-1252 bytes as it stands.
std::string Utf8ToAnsiText(std::string_view text);
// 8-bit text back to UTF-8; an unpaired surrogate of the UTF-16BE form becomes U+FFFD.
std::string AnsiTextToUtf8(std::string_view text);

}  // namespace kestrane::firstpass
