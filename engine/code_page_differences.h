// The /Differences arrays, as PDF text, that make a WinAnsiEncoding-based TrueType font show the
// characters of a Windows or OEM code page.
#pragma once

#include <string_view>

namespace kestrane {

// The text "[ 128 /name ... ]" for code pages 437, 850, 852, 874, 1250, 1251, 1252, 1253, 1254,
// 1255, 1256, 1257 and 1258; empty for any other page.
std::string_view CodePageDifferences(int code_page);

}  // namespace kestrane
