/*
 * Parses a TIFF file held in memory: LoadFromString checks the byte-order mark and the value 42,
 * walks the directory chain from the header and fills one TTIFFPage per directory through
 * ReadDirectory. Every read goes through Has, Word and Long, so an offset or count reaching past
 * the data reads as 0 instead of leaving the buffer. Strips are kept as offset and size pairs cut
 * to the data, and StripBytes returns views into data_, so those views last only as long as the
 * reader. CheckTiffPageSize and TiffSampleLayoutRefusal build the refusal reasons that the page
 * decoders report.
 */
#include "imaging/raster/tiff_reader.h"

#include <cmath>
#include <limits>
#include <unordered_set>

#include "imaging/raster/image_type.h"

namespace kestrane {

namespace {

// TIFF field types BYTE (1) and SHORT (3); TypeSize counts every other type as 4 bytes.
constexpr uint32_t kTypeByte = 1;
constexpr uint32_t kTypeShort = 3;

uint32_t TypeSize(uint32_t type) { return type == kTypeByte ? 1 : type == kTypeShort ? 2 : 4; }

// Compression codes 3 and 4 are CCITT, 5 is LZW and 32773 is PackBits; any other code gives
// kTiffUnsupported, while compression_code keeps the raw number.
uint8_t CompressionKind(uint32_t value) {
  switch (value) {
    case 1: return kTiffUncompressed;
    case 3: return kTiffGroup3;
    case 4: return kTiffGroup4;
    case 5: return kTiffLzw;
    case 32773: return kTiffPackBits;
    default: return kTiffUnsupported;
  }
}

// A value above INT32_MAX, such as 0xFFFFFFFF, becomes 2147483647 rather than wrapping to a
// negative number.
int32_t ClampToInt32(uint32_t value) {
  return value > uint32_t(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                : static_cast<int32_t>(value);
}

}  // namespace

// Bytes 2A 00 read as 42 in an "II" file and as 10752 in an "MM" file; fewer than two bytes left
// reads as 0.
uint32_t TTiffReader::Word(uint64_t offset) const {
  if (!Has(offset, 2)) return 0;
  const uint32_t a = static_cast<uint8_t>(data_[offset]), b = static_cast<uint8_t>(data_[offset + 1]);
  return big_endian_ ? (a << 8 | b) : (b << 8 | a);
}

uint32_t TTiffReader::Long(uint64_t offset) const {
  if (!Has(offset, 4)) return 0;
  // Has is checked first so that a long running past the end reads as 0 rather than as half a
  // value.
  const uint32_t first = Word(offset), second = Word(offset + 2);
  return big_endian_ ? (first << 16 | second) : (second << 16 | first);
}

bool TTiffReader::LoadFromStream(TStream& stream) {
  std::string data;
  // A failed read returns before any parsing, leaving the reader's fields as they were.
  if (!ReadImageStream(stream, data)) return false;
  LoadFromString(std::move(data));
  return true;
}

// The offsets of the directories on the chain from the header: it ends at a next offset of
// 0, at a directory whose entry count does not lie in the data, at a directory already met,
// and after kMaxPages directories.
std::vector<uint64_t> TTiffReader::DirectoryChain() const {
  std::vector<uint64_t> chain;
  std::unordered_set<uint64_t> visited;
  // The first directory's offset is stored at byte 4 of the header.
  uint64_t offset = Long(4);
  while (offset != 0 && Has(offset, 2) && chain.size() < size_t(kMaxPages) && visited.insert(offset).second) {
    chain.push_back(offset);
    // The next offset follows the 2-byte count and 12 bytes per entry: 10 entries at offset 8 put
    // it at 8 + 2 + 120 = 130. The visited set stops a chain that points back to an earlier
    // directory.
    offset = Long(offset + 2 + 12 * uint64_t{Word(offset)});
  }
  return chain;
}

void TTiffReader::LoadFromString(std::string data) {
  data_ = std::move(data);
  // State is reset before the header checks, so data with a bad header leaves a reader that is not
  // valid and has no pages.
  valid = false;
  page_count = 0;
  pages.clear();
  if (data_.size() < 4) return;
  if (data_.compare(0, 2, "II") == 0) {
    big_endian_ = false;
  } else if (data_.compare(0, 2, "MM") == 0) {
    big_endian_ = true;
  } else {
    return;
  }
  if (Word(2) != 42) return;
  valid = true;

  const std::vector<uint64_t> chain = DirectoryChain();
  // The chain holds at most kMaxPages (65535) offsets, so its size fits in 16 bits.
  page_count = static_cast<uint16_t>(chain.size());
  pages.assign(chain.size(), TTIFFPage());
  for (size_t k = 0; k < chain.size(); ++k) {
    // ReadDirectory sets this to 1 only when the directory has entries, so a page read from an
    // empty directory keeps 0.
    pages[k].planar_configuration = 0;
    // A directory without entries ends the reading; the pages behind it keep all fields 0.
    if (!ReadDirectory(chain[k], pages[k])) break;
  }
}

std::vector<uint32_t> TTiffReader::ReadArray(uint64_t entry, uint32_t type, uint32_t count) const {
  std::vector<uint32_t> values;
  const uint64_t size = TypeSize(type);
  // The product is taken in 64 bits, so a count near 2^32 times 4 cannot wrap. Example: 2 SHORTs
  // (4 bytes) sit inline at entry + 8, while 3 SHORTs (6 bytes) are read from the offset held
  // there.
  const uint64_t bytes = size * count;
  const uint64_t start = bytes <= 4 ? entry + 8 : Long(entry + 8);
  if (!Has(start, bytes)) return values;
  values.reserve(count);
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t at = start + i * size;
    values.push_back(size == 1 ? static_cast<uint8_t>(data_[at]) : size == 2 ? Word(at) : Long(at));
  }
  return values;
}

int32_t TTiffReader::ReadResolution(uint64_t offset, uint32_t unit) const {
  if (!Has(offset, 8)) return 0;
  const double numerator = Long(offset);
  const double denominator = Long(offset + 4);
  if (denominator == 0) return 0;
  // Unit 3 means centimetres, scaled by 2.54: 118/1 gives 299.72 and rounds to 300 dpi. Any other
  // unit keeps the plain ratio.
  const double value = std::nearbyint(unit == 3 ? numerator * 2.54 / denominator : numerator / denominator);
  if (value >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

bool TTiffReader::ReadDirectory(uint64_t directory, TTIFFPage& page) const {
  // These values remain when their tags are absent; unit 2 below is inches.
  page.bits_per_sample = 8;
  page.samples_per_pixel = 1;
  page.predictor = 1;
  page.planar_configuration = 1;
  uint32_t unit = 2;
  bool has_x = false, has_y = false, has_rows = false;
  uint32_t x_offset = 0, y_offset = 0, rows = 0;
  uint64_t offsets_entry = 0, counts_entry = 0, colormap_entry = 0;

  const uint32_t entries = Word(directory);
  // The return comes before compression is set, so a page from an empty directory stays
  // kTiffUnsupported.
  if (entries == 0) return false;
  page.compression = kTiffUncompressed;  // the format's default when the tag is absent
  page.compression_code = 1;
  for (uint32_t i = 0; i < entries; ++i) {
    const uint64_t entry = directory + 2 + uint64_t{12} * i;
    if (!Has(entry, 12)) break;  // the rest of the directory lies outside the data
    const uint32_t tag = Word(entry);
    const uint32_t type = Word(entry + 2);
    const uint32_t count = Long(entry + 4);
    // A single SHORT fills the first two bytes of the value field; in an "MM" file, reading it as
    // a long would put it in the high half.
    const uint32_t value = (type == kTypeShort && count == 1) ? Word(entry + 8) : Long(entry + 8);
    switch (tag) {
      case 256: page.width = static_cast<int32_t>(value); break;
      case 257: page.height = static_cast<int32_t>(value); break;
      case 258: {
        if (count <= 1) {
          page.bits_per_sample = ClampToInt32(value);
        } else {
          const std::vector<uint32_t> first = ReadArray(entry, type, count);
          // Only the first BitsPerSample element is kept: 8,8,8 gives 8.
          page.bits_per_sample = first.empty() ? 0 : ClampToInt32(first[0]);
        }
        break;
      }
      case 259:
        page.compression_code = value;
        page.compression = CompressionKind(value);
        break;
      case 262:
        page.black_is_zero = value == 1;
        page.photometric = static_cast<uint8_t>(value & 0xFF);
        break;
      case 266: page.fill_order = static_cast<int32_t>(value); break;
      // Only the entry's position is kept here; the strip arrays are read after the loop, once
      // both tags are known.
      case 273: offsets_entry = entry; break;
      case 277: page.samples_per_pixel = ClampToInt32(value); break;
      case 278: has_rows = true; rows = value; break;
      case 279: counts_entry = entry; break;
      // The resolutions are offsets to rationals, read after the loop because ResolutionUnit (296)
      // comes later in the directory.
      case 282: has_x = true; x_offset = value; break;
      case 283: has_y = true; y_offset = value; break;
      case 284: page.planar_configuration = static_cast<int32_t>(value); break;
      case 292:
        // This takes effect only when Compression (259) was read earlier in the directory.
        if ((value & 1) != 0 && page.compression == kTiffGroup3) page.compression = kTiffGroup3TwoD;
        break;
      case 296: unit = value; break;
      case 317: page.predictor = static_cast<int32_t>(value); break;
      case 320: colormap_entry = entry; break;
      default: break;
    }
  }

  // Strips: offsets and byte counts of the same number, both given.
  if (offsets_entry != 0 && counts_entry != 0) {
    const uint32_t count = Long(offsets_entry + 4);
    if (count != 0 && count == Long(counts_entry + 4) && Long(offsets_entry + 8) != 0 && Long(counts_entry + 8) != 0) {
      const std::vector<uint32_t> offsets = ReadArray(offsets_entry, Word(offsets_entry + 2), count);
      const std::vector<uint32_t> sizes = ReadArray(counts_entry, Word(counts_entry + 2), count);
      if (offsets.size() == count && sizes.size() == count) {
        page.strips.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
          TTIFFStrip strip;
          // An offset past the end becomes the end, with size 0. With 1000 bytes of data, offset
          // 900 and size 300, the size is cut to 100.
          strip.offset = offsets[i] <= data_.size() ? offsets[i] : data_.size();
          strip.size = std::min<uint64_t>(sizes[i], data_.size() - strip.offset);
          page.strips.push_back(strip);
        }
      }
    }
  }

  if (has_x && has_y) {
    page.x_resolution = ReadResolution(x_offset, unit);
    page.y_resolution = ReadResolution(y_offset, unit);
  }
  // A missing, zero or negative-as-int32 RowsPerStrip makes the whole page a single strip.
  if (!has_rows || rows == 0 || rows >= 0x80000000u) rows = static_cast<uint32_t>(page.height);
  page.rows_per_strip = static_cast<int32_t>(rows);
  if (page.bits_per_sample > 32) page.bits_per_sample = 0;
  if (page.bits_per_sample == 0 && page.compression == kTiffPackBits) page.bits_per_sample = 1;

  // A colour map holds three tables of 2^BitsPerSample entries.
  if (colormap_entry != 0 && page.bits_per_sample >= 1 && page.bits_per_sample <= 8) {
    const uint32_t count = Long(colormap_entry + 4);
    // 8 bits need 3 << 8 = 768 values; any other count leaves color_map empty.
    if (count == 3u << page.bits_per_sample) {
      const std::vector<uint32_t> values = ReadArray(colormap_entry, Word(colormap_entry + 2), count);
      page.color_map.assign(values.begin(), values.end());
    }
  }
  return true;
}

Failure CheckTiffPageSize(const TTIFFPage& page) {
  const std::string size = std::to_string(page.width) + " x " + std::to_string(page.height);
  if (page.width <= 0 || page.height <= 0)
    return {FailureKind::Malformed, "TIFF page size " + size + " is not positive"};
  // The product is taken in 64 bits, since 65536 x 65536 would overflow int32.
  if (int64_t{page.width} * page.height > TTiffReader::kMaxPixels)
    return {FailureKind::TooLarge, "TIFF page too large (" + size + ")"};
  return {};
}

Failure TiffSampleLayoutRefusal(const TTIFFPage& page) {
  if (page.samples_per_pixel > 1 && page.planar_configuration == 2)
    return {FailureKind::Unsupported, "TIFF samples in separate planes are not supported"};
  if (page.samples_per_pixel == 1 && page.photometric == 3 && page.color_map.empty())
    return {FailureKind::Malformed, "TIFF palette page without a colour map"};
  return {FailureKind::Unsupported, "unsupported TIFF sample layout: " + std::to_string(page.samples_per_pixel) +
                                        " samples of " + std::to_string(page.bits_per_sample) + " bits, photometric " +
                                        std::to_string(page.photometric)};
}

const TTIFFPage* TTiffReader::FindPage(int page_number) const {
  // Both page_count and pages.size() are checked before indexing.
  if (page_number < 1 || page_number > page_count || size_t(page_number) > pages.size()) return nullptr;
  return &pages[size_t(page_number) - 1];
}

bool TTiffReader::GetPage(int page_number, TTIFFPage& page) const {
  const TTIFFPage* found = FindPage(page_number);
  if (found) page = *found;
  return found != nullptr;
}

std::string_view TTiffReader::StripBytes(const TTIFFStrip& strip) const {
  // A strip whose range does not lie in this reader's data gives an empty view.
  if (!Has(strip.offset, strip.size)) return {};
  return std::string_view(data_).substr(strip.offset, strip.size);
}

}  // namespace kestrane
