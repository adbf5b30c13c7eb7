// Prefixes of the resource names the engine generates (each followed by eight hexadecimal
// digits): images, fonts and graphics states. These are bytes of the written files.
#pragma once

namespace kestrane {

inline constexpr const char* kImageResourcePrefix = "RiruvAZIIm";
inline constexpr const char* kMetafileImageResourcePrefix = "RiruvAZII";
inline constexpr const char* kFontResourcePrefix = "RiruvAZIF";
inline constexpr const char* kGraphicsStateResourcePrefix = "RiruvAZIGS";

}  // namespace kestrane
