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
// record's 16-bit parameter words (after the function word). A record whose bitmap cannot be
// read appends nothing. False when the record is damaged: too short for its fields, or its
// bitmap's header, colour table or uncompressed rows cut by its end.
bool ConvertWmfBitmapRecord(WmfFunction function, std::string_view params, std::string& out);

// True when the record's end cuts the packed DIB (header, colour table, pixels) that `packed`
// holds to that end: its header, colour table or uncompressed rows reach past it.
bool PackedDibCut(std::string_view packed);

}  // namespace kestrane
