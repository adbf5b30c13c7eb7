#include "imaging/raster/tiff_image.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "codecs/decode_limits.h"
#include "engine/pdf_image.h"
#include "engine/pdf_number_text.h"
#include "engine/pdf_structure.h"
#include "engine/resource_prefixes.h"
#include "imaging/raster/image_dictionary.h"
#include "imaging/raster/image_type.h"
#include "imaging/raster/tiff_reader.h"
#include "platform/clock_random.h"
#include "platform/decimal_separator.h"

namespace kestrane {

namespace {

// More strip images than this in one CCITT page are not made.
constexpr int64_t kMaxFaxStrips = int64_t{1} << 16;

bool SizeAllowed(const TTIFFPage& page) {
  return page.width > 0 && page.height > 0 && int64_t{page.width} * page.height <= TTiffReader::kMaxPixels;
}

int64_t RowsPerStrip(const TTIFFPage& page) { return page.rows_per_strip > 0 ? page.rows_per_strip : page.height; }

// The strips that hold rows of the page (surplus strips are ignored).
size_t StripsUsed(const TTIFFPage& page) {
  if (!SizeAllowed(page)) return 0;
  const int64_t needed = (int64_t{page.height} + RowsPerStrip(page) - 1) / RowsPerStrip(page);
  return static_cast<size_t>(std::min<int64_t>(needed, static_cast<int64_t>(page.strips.size())));
}

// True when at least one used strip holds bytes.
bool HasData(const TTIFFPage& page) {
  const size_t used = StripsUsed(page);
  for (size_t i = 0; i < used; ++i)
    if (page.strips[i].size != 0) return true;
  return false;
}

// A page of an allowed size with strip data; else false with the reason.
bool HasStripData(const TTIFFPage& page, Failure* why) {
  if (Failure size = CheckTiffPageSize(page)) return Refuse(why, std::move(size));
  return HasData(page) || Refuse(why, FailureKind::Malformed, "TIFF page has no strip data");
}

Failure StripsTooLarge() { return {FailureKind::TooLarge, "TIFF strips larger than the decoding limit"}; }

Failure NoSuchPage(int page_number) {
  return {FailureKind::Malformed, "TIFF page " + std::to_string(page_number) + " does not exist"};
}

// A number for a content stream with every digit it needs to read back as the same double,
// in plain decimal notation (no exponent).
std::string ExactNumberText(double value) {
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return result.ec == std::errc() ? std::string(buffer, result.ptr) : "0";
}

uint8_t ReverseBits(uint8_t b) {
  b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// [/Indexed /DeviceRGB hival <table>] from the page's colour map (16-bit values to 8 bits).
TPDFObject* IndexedSpace(TPDFStructure& store, const TTIFFPage& page) {
  const size_t entries = page.color_map.size() / 3;
  std::string table;
  table.reserve(entries * 3);
  for (size_t i = 0; i < entries; ++i)
    for (size_t c = 0; c < 3; ++c) table += static_cast<char>(page.color_map[c * entries + i] >> 8);
  return store.NewArray({store.NewName("Indexed"), store.NewName("DeviceRGB"),
                         store.NewNumeric(static_cast<double>(entries - 1)),
                         store.NewString(std::move(table), TPDFString::kHex)});
}

// The colour space of samples with `components` per pixel; `decode` receives the decode array
// the samples need (nullptr when none).
TPDFObject* ColourSpace(TPDFStructure& store, const TTIFFPage& page, int components, int bits, TPDFArray*& decode) {
  decode = nullptr;
  if (components == 3) return store.NewName("DeviceRGB");
  if (components == 4) return store.NewName("DeviceCMYK");
  if (page.photometric == 3) return IndexedSpace(store, page);
  // One sample of grey: WhiteIsZero samples are inverted; bilevel pages always carry the array.
  if (!page.black_is_zero) decode = store.NewIntegerArray({1, 0});
  else if (bits == 1) decode = store.NewIntegerArray({0, 1});
  return store.NewName("DeviceGray");
}

// A resource name for strip `index` of the image: "RiruvAZIIm" and eight hexadecimal digits.
std::string StripResourceName(const TPDFImage& image, size_t index) {
  std::string text = PdfFloatToStr(platform::NowAsDays(), platform::MachineDecimalSeparator());
  text += static_cast<char>(platform::RandomInt(256));
  text += std::to_string(index);
  text += std::to_string(reinterpret_cast<uintptr_t>(&image));
  return image.structure->ResourceNames().NewName(kImageResourcePrefix, std::move(text));
}

// The PackBits runs of one strip with no-operation headers (128, the end-of-data code of
// RunLengthDecode) left out and a literal run cut by the end of the strip shortened to what is
// there, so that the strips can follow each other in one RunLengthDecode stream.
void AppendPackBits(std::string_view strip, std::string& out) {
  size_t at = 0;
  while (at < strip.size()) {
    const uint8_t header = static_cast<uint8_t>(strip[at++]);
    if (header == 128) continue;
    if (header > 128) {
      if (at >= strip.size()) break;
      out += static_cast<char>(header);
      out += strip[at++];
      continue;
    }
    const size_t length = std::min<size_t>(size_t{header} + 1, strip.size() - at);
    out += static_cast<char>(length - 1);
    out.append(strip.substr(at, length));
    at += length;
  }
}

}  // namespace

bool StoreTIFFBitmap(TPDFImage& image, TTiffReader& tiff, const TTIFFPage& page) {
  TTiffBitmap& bitmap = tiff.bitmap;
  if (bitmap.components == 0 || !image.structure) return false;
  TPDFStructure& store = *image.structure;
  image.image_type = TPDFImage::kTiffPage;
  image.width = bitmap.width;
  image.height = bitmap.height;
  TPDFArray* decode = nullptr;
  TPDFObject* colour_space = ColourSpace(store, page, bitmap.components, bitmap.bits_per_component, decode);
  TPDFStream* stream = store.NewStream(std::string());
  TPDFDictionary* dictionary = stream->Dictionary();
  StartImageDictionary(store, dictionary, bitmap.width, bitmap.height, colour_space, bitmap.bits_per_component);
  // The samples go to the stream without a copy; the reader's bitmap is left without them.
  stream->StoreData(std::move(bitmap.samples), image.compress_images == 1);
  bitmap.samples.clear();
  if (decode) dictionary->SetValue("Decode", decode);
  image.RegisterStream(stream);
  return true;
}

bool LoadTIFFPackBits(TPDFImage& image, const TTiffReader& tiff, const TTIFFPage& page, Failure* why) {
  if (!image.structure || !HasStripData(page, why)) return false;
  const int bits = page.bits_per_sample;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8) return Refuse(why, TiffSampleLayoutRefusal(page));
  const int samples = page.samples_per_pixel;
  if (samples > 1 && page.planar_configuration == 2) return Refuse(why, TiffSampleLayoutRefusal(page));
  int components = 0;
  if (samples == 1 && (page.photometric <= 1 || (page.photometric == 3 && !page.color_map.empty()))) components = 1;
  if (samples == 3 && page.photometric == 2) components = 3;
  if (samples == 4 && page.photometric == 5) components = 4;
  if (components == 0) return Refuse(why, TiffSampleLayoutRefusal(page));

  std::string runs;
  const size_t used = StripsUsed(page);
  for (size_t i = 0; i < used; ++i) {
    if (static_cast<int64_t>(runs.size() + page.strips[i].size) > kMaxDecodedSize)
      return Refuse(why, StripsTooLarge());
    AppendPackBits(tiff.StripBytes(page.strips[i]), runs);
  }
  if (runs.empty()) return Refuse(why, FailureKind::Malformed, "TIFF PackBits strips hold no runs");

  TPDFStructure& store = *image.structure;
  image.image_type = TPDFImage::kTiffPage;
  image.width = page.width;
  image.height = page.height;
  image.horizontal_resolution = static_cast<uint32_t>(std::max(page.x_resolution, 0));
  image.vertical_resolution = static_cast<uint32_t>(std::max(page.y_resolution, 0));
  image.resolution_units = 2;
  TPDFArray* decode = nullptr;
  TPDFObject* colour_space = ColourSpace(store, page, components, bits, decode);
  // The bilevel decode array is only needed for WhiteIsZero pages here.
  if (decode && page.black_is_zero) decode = nullptr;
  TPDFStream* stream = store.NewStream(std::string());
  TPDFDictionary* dictionary = stream->Dictionary();
  StartImageDictionary(store, dictionary, page.width, page.height, colour_space, bits);
  stream->StoreData(runs, true);
  dictionary->SetValue("Filter", store.NewArray({store.NewName("FlateDecode"), store.NewName("RunLengthDecode")}));
  if (decode) dictionary->SetValue("Decode", decode);
  image.RegisterStream(stream);
  return true;
}

bool LoadTIFFFax(TPDFImage& image, const TTiffReader& tiff, int page_number, Failure* why) {
  if (!image.structure) return false;
  const TTIFFPage* found = tiff.FindPage(page_number);
  if (!found) return Refuse(why, NoSuchPage(page_number));
  const TTIFFPage& page = *found;
  if (Failure size = CheckTiffPageSize(page)) return Refuse(why, std::move(size));
  const size_t used = StripsUsed(page);
  if (used == 0) return Refuse(why, FailureKind::Malformed, "TIFF page has no strip data");
  if (static_cast<int64_t>(used) > kMaxFaxStrips)
    return Refuse(why, FailureKind::TooLarge, "TIFF page has more than " + std::to_string(kMaxFaxStrips) + " strips");
  uint64_t total = 0;
  for (size_t i = 0; i < used; ++i) {
    // A strip without data cannot be decoded.
    if (page.strips[i].size == 0)
      return Refuse(why, FailureKind::Malformed, "TIFF strip " + std::to_string(i + 1) + " holds no data");
    total += page.strips[i].size;
  }
  if (static_cast<int64_t>(total) > kMaxDecodedSize) return Refuse(why, StripsTooLarge());

  TPDFStructure& store = *image.structure;
  image.image_type = TPDFImage::kTiffPage;
  image.width = page.width;
  image.height = page.height;
  const int k = page.compression == kTiffGroup4 ? -1 : page.compression == kTiffGroup3 ? 0 : 1;
  const bool form = used >= 2;

  TPDFStream* main = store.NewStream(std::string());
  TPDFDictionary* xobjects = nullptr;
  if (form) {
    TPDFDictionary* dictionary = main->Dictionary();
    dictionary->SetValue("Subtype", store.NewName("Form"));
    dictionary->SetValue("BBox", store.NewIntegerArray({0, 0, 1, 1}));
    xobjects = store.NewDictionary();
    TPDFDictionary* resources = store.NewDictionary();
    resources->SetValue("XObject", xobjects);
    dictionary->SetValue("Resources", resources);
  }

  // The form's content counts in rows: one scale maps the page's rows onto the unit square,
  // and every band is placed with whole numbers, so the bands tile the page exactly.
  std::string content = form ? "1 0 0 " + ExactNumberText(1.0 / page.height) + " 0 0 cm\n" : std::string();
  int64_t remaining = page.height;
  const int64_t rows_per_strip = RowsPerStrip(page);
  for (size_t i = 0; i < used; ++i) {
    const int64_t rows = std::min(remaining, rows_per_strip);
    std::string bytes(tiff.StripBytes(page.strips[i]));
    if (page.fill_order == 2)
      for (char& c : bytes) c = static_cast<char>(ReverseBits(static_cast<uint8_t>(c)));
    TPDFStream* strip = form ? store.NewStream(std::move(bytes)) : main;
    TPDFDictionary* dictionary = strip->Dictionary();
    dictionary->SetValue("Subtype", store.NewName("Image"));
    dictionary->SetValue("Width", store.NewNumeric(page.width));
    dictionary->SetValue("Height", store.NewNumeric(static_cast<double>(rows)));
    dictionary->SetValue("ColorSpace", store.NewName("DeviceGray"));
    dictionary->SetValue("BitsPerComponent", store.NewNumeric(1));
    dictionary->SetValue("Filter", store.NewName("CCITTFaxDecode"));
    TPDFDictionary* parms = store.NewDictionary();
    parms->SetValue("K", store.NewNumeric(k));
    parms->SetValue("Columns", store.NewNumeric(page.width));
    parms->SetValue("Rows", store.NewNumeric(static_cast<double>(rows)));
    if (page.black_is_zero) parms->SetValue("BlackIs1", store.NewBoolean(true));
    dictionary->SetValue("DecodeParms", parms);
    remaining -= rows;
    if (form) {
      image.RegisterStream(strip);
      const std::string name = StripResourceName(image, i);
      xobjects->SetValue(name, image.reference);
      // The band's rows, with the rows still below it under it.
      content += "q 1 0 0 " + std::to_string(rows) + " 0 " + std::to_string(remaining) + " cm /" + name + " Do Q\n";
    } else {
      main->SetData(std::move(bytes));
    }
  }
  if (form) main->StoreData(content, true);
  image.RegisterStream(main);
  return true;
}

bool LoadTIFFPage(TPDFImage& image, TTiffReader& tiff, int page_number, Failure* why) {
  const TTIFFPage* found = tiff.FindPage(page_number);
  if (!found) return Refuse(why, NoSuchPage(page_number));
  const TTIFFPage& page = *found;
  switch (page.compression) {
    case kTiffGroup4:
    case kTiffGroup3:
    case kTiffGroup3TwoD:
      return LoadTIFFFax(image, tiff, page_number, why);
    case kTiffPackBits:
      return LoadTIFFPackBits(image, tiff, page, why);
    case kTiffUncompressed:
      return HasStripData(page, why) && tiff.DecodeUncompressedPage(page_number, why) &&
             StoreTIFFBitmap(image, tiff, page);
    case kTiffLzw:
      return HasStripData(page, why) && tiff.DecodeLZWPage(page_number, why) && StoreTIFFBitmap(image, tiff, page);
    default:  // compression not supported: no image
      return Refuse(why, FailureKind::Unsupported,
                    "unsupported TIFF compression " + std::to_string(page.compression_code));
  }
}

bool ReadTiffImage(TPDFImage& image, TStream& stream, int index, Failure* why) {
  if (index == -1) return false;  // the whole file through GDI+ is not drawn here
  TTiffReader tiff;
  std::string data;
  if (!ReadImageBytes(stream, data, why)) return false;
  tiff.LoadFromString(std::move(data));
  return ReadTiffImagePage(image, tiff, index, why);
}

bool ReadTiffImagePage(TPDFImage& image, TTiffReader& tiff, int index, Failure* why) {
  if (index == -1) return false;
  const int count = tiff.page_count;
  const int page_number = std::clamp(index, 1, std::max(count, 1));
  static const TTIFFPage kNoPage;
  const TTIFFPage* found = tiff.FindPage(page_number);
  const TTIFFPage& page = found ? *found : kNoPage;
  image.horizontal_resolution = static_cast<uint32_t>(std::max(page.x_resolution, 0));
  image.vertical_resolution = static_cast<uint32_t>(std::max(page.y_resolution, 0));
  image.resolution_units = 2;
  if (count == 0)
    return Refuse(why, FailureKind::Malformed, tiff.valid ? "TIFF file has no image directory" : "TIFF header broken");
  return LoadTIFFPage(image, tiff, page_number, why);
}

}  // namespace kestrane
