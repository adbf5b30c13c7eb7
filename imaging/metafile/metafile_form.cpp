// The form XObject of a metafile: the picture's size in pixels, and its content played by a
// metafile player of its own, stored Flate-compressed.
#include <cmath>

#include "engine/errors.h"
#include "engine/pdf_containers.h"
#include "engine/pdf_image.h"
#include "engine/pdf_structure.h"
#include "engine/stream.h"
#include "imaging/raster/image_type.h"
#include "imaging/metafile/metafile_bitmaps.h"
#include "imaging/metafile/metafile_player.h"
#include "imaging/metafile/wmf_to_emf.h"

namespace kestrane {

namespace {

// Reads four bytes at `at` as a little-endian unsigned 32-bit value; callers check the length
// first, e.g. bytes 01 00 00 00 give 1.
uint32_t Long(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8) |
         (static_cast<uint8_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24);
}

}  // namespace

// A placeable WMF, known by its leading key, is converted to EMF. Otherwise the file must be an
// EMF whose first record is of type 1 and carries the signature at offset 40. `width` and `height`
// are the picture's size in pixels at 96 per inch.
bool ReadMetafileData(const std::string& file, std::string& emf, int& width, int& height, bool& enhanced,
                      int64_t* damaged_records) {
  if (damaged_records) *damaged_records = 0;
  if (file.size() >= 4 && Long(file, 0) == 0x9AC6CDD7u) {
    enhanced = false;
    return ConvertPlaceableWmf(file, emf, width, height, damaged_records);
  }
  if (file.size() < 88 || Long(file, 0) != 1 || Long(file, 40) != 0x464D4520u) return false;
  const uint32_t header_size = Long(file, 4);
  // The header must be at least 88 bytes long, a multiple of four and inside the file.
  if (header_size < 88 || header_size % 4 != 0 || header_size > file.size()) return false;
  // The frame's right minus left is taken in double, so the difference of two int32 values cannot
  // overflow.
  const double frame_w = double(static_cast<int32_t>(Long(file, 32))) - static_cast<int32_t>(Long(file, 24));
  const double frame_h = double(static_cast<int32_t>(Long(file, 36))) - static_cast<int32_t>(Long(file, 28));
  // The frame is in hundredths of a millimetre, 2540 to the inch; a frame 2540 wide gives 96
  // pixels and one 25400 wide gives 960.
  double w = std::round(frame_w * 96.0 / 2540.0), h = std::round(frame_h * 96.0 / 2540.0);
  if (!FitPictureSize(w, h)) return false;
  enhanced = true;
  // The whole file is kept as the EMF data; only the size is derived from it.
  emf = file;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

bool LoadMetafile(TPDFImage& image, const std::string& file) {
  std::string emf;
  int width = 0, height = 0;
  bool enhanced = true;
  int64_t damaged_records = 0;  // left out by the conversion of a WMF
  if (!ReadMetafileData(file, emf, width, height, enhanced, &damaged_records)) return false;
  TPDFStructure& store = *image.structure;
  TPDFStream* stream = store.NewStream(std::string());
  TPDFDictionary* dictionary = stream->Dictionary();
  dictionary->SetValue("Type", store.NewName("XObject"));
  dictionary->SetValue("Subtype", store.NewName("Form"));
  dictionary->SetValue("FormType", store.NewNumeric(1));
  dictionary->SetValue("BBox", store.NewIntegerArray({0, 0, 1000, 1000}));
  // The matrix scales the 1000-unit box to the unit square, so the form is placed like an image.
  dictionary->SetValue("Matrix", store.NewNumberArray({0.001, 0, 0, 0.001, 0, 0}));
  image.width = width;
  image.height = height;
  image.image_type = TPDFImage::kNothingOrForm;
  {
    // The player lives in this block only; what it created is moved into the image before it is
    // destroyed.
    TMetafilePlayer player(&store, &image.fonts, &image.images, &image.ext_gstates);
    player.enhanced_source = enhanced;
    player.Play(emf, stream);
    // A metafile cut short keeps what it drew, and says that its picture is not whole; so does
    // one with a damaged record, drawn without it.
    if (!player.end_reached || (enhanced && Long(file, 48) > file.size())) {
      image.unreadable_reason = {FailureKind::Truncated, "metafile cut short before its end"};
    } else if (damaged_records + player.damaged_records > 0) {
      image.unreadable_reason = {FailureKind::Truncated, "a metafile record is damaged"};
    }
    image.owned_fonts = std::move(player.created_fonts);
    image.owned_images = std::move(player.created_images);
    image.owned_states.assign(player.created_states.begin(), player.created_states.end());
  }
  // The stream is registered only after playback has filled it.
  image.RegisterStream(stream);
  return true;
}

// Any input failure while reading or loading makes the result false; the third parameter is
// ignored.
bool ReadMetafile(TPDFImage& image, TStream& stream, int) {
  bool loaded = false;
  const Failure failure = CatchInputFailure([&] {
    std::string data;
    loaded = ReadImageStream(stream, data) && LoadMetafile(image, data);
  });
  return !failure && loaded;
}

}  // namespace kestrane
