// The checks and normalisations the conversion export makes before any file is touched.
#pragma once

#include <string>
#include <string_view>

#include "library/conversion_state.h"

namespace kestrane {

// Checks and normalises the arguments into `state`. Answers 0 when the conversion may go on,
// else the KESTRANE_* result code that ends the call (source missing, bad colour, bad target,
// bad extension, page beyond, too many pages, no room).
int CheckConversionArguments(const VorlentaArguments& arguments, ConversionState& state);

// Path pieces: the text after the last "/", "\" or ":"; the extension from the file name's
// last "." on (empty without a dot); blank means empty once bytes 0..32 are trimmed.
std::string FileNameOfPath(std::string_view path);
std::string ExtensionOfPath(std::string_view path);
bool IsBlank(std::string_view text);
std::string AsciiUpper(std::string_view text);

}  // namespace kestrane
