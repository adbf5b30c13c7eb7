// Placeholder until the PDFDocEncoding tables land.
#pragma once
#include <string>
namespace kestrane {
std::string WideToPdfTextString(const std::u16string& text);
}  // namespace kestrane
