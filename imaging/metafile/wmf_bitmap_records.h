// The bitmap records of a Windows metafile as enhanced-metafile records: BITBLT and STRETCHBLT
// (with a device-dependent bitmap or, as PATBLT, without one), DIBBITBLT, DIBSTRETCHBLT,
// STRETCHDIB and SETDIBTODEV become BITBLT, STRETCHBLT, STRETCHDIBITS and SETDIBITSTODEVICE
// records that carry their bitmap as a BITMAPINFO and pixel data.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "imaging/metafile/wmf_record_types.h"

namespace kestrane {

// Appends the enhanced-metafile record of one WMF bitmap record to `out`; `params` holds the
// record's 16-bit parameter words (after the function word). Answers whether `function` is a
// bitmap record (a broken one appends nothing).
bool ConvertWmfBitmapRecord(WmfFunction function, std::string_view params, std::string& out);

}  // namespace kestrane
