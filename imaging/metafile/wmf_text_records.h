// The text and font records of a Windows metafile as enhanced-metafile records: TEXTOUT and
// EXTTEXTOUT become EXTTEXTOUTA (the bytes stay in the font's code page), CREATEFONTINDIRECT
// becomes EXTCREATEFONTINDIRECTW.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrane {

// Appends the EXTTEXTOUTA record of a TEXTOUT (or, with `extended`, an EXTTEXTOUT) whose
// parameter words are `params`. False, and nothing appended, when the record is damaged: its
// fields or string reach past its end (advances that do not fit are left out).
bool AppendWmfTextRecord(bool extended, std::string_view params, std::string& emf);

// Appends the EXTCREATEFONTINDIRECTW record, under `handle`, of a CREATEFONTINDIRECT whose
// parameter words are `params`; nothing when they are too short for a log font.
void AppendWmfFontRecord(uint32_t handle, std::string_view params, std::string& emf);

}  // namespace kestrane
