/*
 * Detects an image's format and runs the reader for that format code from a table. Errors raised
 * during reading become a Failure, which also carries any reason the reader gives.
 * LoadImageFromStream is its bool form. AddImageWith creates an image with a new resource name and
 * the chosen compression, and adds it to document.images only when the load succeeds and gives a
 * reference. AddImageFromFile opens the file for shared reading and reports a missing or
 * unopenable file as NoFile. It also turns any failure raised while loading into the reported
 * reason.
 */
#include "imaging/image_loader.h"

#include <cstdint>
#include <functional>
#include <iterator>

#include "engine/errors.h"
#include "engine/pdf_document.h"
#include "engine/pdf_number_text.h"
#include "engine/resource_prefixes.h"
#include "engine/file_functions.h"
#include "engine/file_stream.h"
#include "imaging/raster/bmp_reader.h"
#include "imaging/gdiplus/gdiplus_raster.h"
#include "imaging/raster/gif_decoder.h"
#include "imaging/raster/image_type.h"
#include "imaging/raster/jpeg_image.h"
#include "imaging/metafile/metafile_player.h"
#include "imaging/raster/png_reader.h"
#include "imaging/refusal_reason.h"
#include "imaging/raster/tiff_image.h"
#include "platform/clock_random.h"
#include "platform/decimal_separator.h"

namespace kestrane {

namespace {

// The index is ignored; the whole stream is read into memory before decoding.
bool ReadJpeg(TPDFImage& image, TStream& stream, int, Failure* why) {
  std::string data;
  if (!ReadImageBytes(stream, data, why)) return false;
  return LoadJPEG(image, std::move(data), why);
}

// Index is the PNG reader's mode.
bool ReadPng(TPDFImage& image, TStream& stream, int index, Failure* why) {
  TPNGReader reader;
  if (Failure refused = reader.LoadFromStream(stream, index)) return Refuse(why, std::move(refused));
  return LoadPNG(image, std::move(reader));
}

bool ReadGif(TPDFImage& image, TStream& stream, int, Failure* why) { return LoadGIF(image, stream, why); }

// The metafile reader gives no reason, so its refusals fall back to RefusalReason in
// LoadImageWithReason.
bool ReadMetafileFile(TPDFImage& image, TStream& stream, int index, Failure*) {
  return ReadMetafile(image, stream, index);
}

// Index -1 draws the whole file through GDI+ into a picture of its first page's size; any other
// index is the page to read.
bool ReadTiff(TPDFImage& image, TStream& stream, int index, Failure* why) {
  // Only index -1 uses GDI+, with every renderer switch on.
  if (index == -1) return LoadTIFFThroughGDIPlus(image, stream, ConversionGDIPlusSettings(), why);
  return ReadTiffImage(image, stream, index, why);
}

// One entry per format code. The readers of BMP, TIFF, PNG, the metafiles and GIF take their
// places here; the GDI+ rendering of a metafile for index -1 belongs to its reader.
constexpr TImageReader kReaders[] = {
    nullptr,   // unknown
    ReadJpeg,  // JPEG
    ReadBmp,   // BMP
    ReadTiff,  // TIFF
    ReadPng,   // PNG
    ReadMetafileFile,  // placeable WMF
    ReadMetafileFile,  // EMF
    ReadGif,   // GIF
};

}  // namespace

TImageReader ImageReaderFor(int format) {
  // A negative or too-large code gives null, as does code 0 (unknown). The table has eight
  // entries, so 8 is already out of range.
  if (format < 0 || format >= static_cast<int>(std::size(kReaders))) return nullptr;
  return kReaders[format];
}

bool LoadImageFromStream(TPDFImage& image, TStream& stream, int index) {
  // True exactly when LoadImageWithReason returns an empty Failure.
  return !LoadImageWithReason(image, stream, index);
}

Failure LoadImageWithReason(TPDFImage& image, TStream& stream, int index) {
  const int format = DetectImageFormat(stream);
  const TImageReader reader = ImageReaderFor(format);
  if (!reader) return {FailureKind::UnknownFormat, "not an image of a known format"};
  // The stream is rewound because detection may have read from it.
  stream.Seek(0, SeekOrigin::Begin);
  bool loaded = false;
  Failure refused;
  if (Failure raised = CatchInputFailure([&] { loaded = reader(image, stream, index, &refused); })) return raised;
  // A failure raised while reading comes first. Success needs both true from the reader and a
  // reference on the image; otherwise the reader's own reason is returned, or else the format's
  // default reason.
  if (loaded && image.reference != nullptr) return {};
  if (refused) return refused;
  return RefusalReason(format);
}

std::string NewImageResourceName(TPDFDocument& document) {
  // The counter is raised first, so two calls within the same clock reading still give different
  // text before the store makes the name.
  ++document.name_counter;
  std::string text = PdfFloatToStr(platform::NowAsDays(), platform::MachineDecimalSeparator());
  text += static_cast<char>(platform::RandomInt(256));
  text += std::to_string(document.name_counter);
  text += std::to_string(reinterpret_cast<uintptr_t>(&document));
  return document.Store().ResourceNames().NewName(kImageResourcePrefix, std::move(text));
}

std::shared_ptr<TPDFImage> AddImageWith(TPDFDocument& document, int compress,
                                        const std::function<bool(TPDFImage&)>& load) {
  auto image = std::make_shared<TPDFImage>(&document.Store(), NewImageResourceName(document));
  image->compress_images = compress;
  // On failure the image is not added to the document and is released when the pointer drops.
  if (!load(*image) || image->reference == nullptr) return nullptr;
  document.images.push_back(image);
  return image;
}

// The compression passed in is used, and the reason for a failure is discarded.
std::shared_ptr<TPDFImage> AddImage(TPDFDocument& document, TStream& stream, int index, int compress) {
  return AddImageWith(document, compress,
                      [&](TPDFImage& image) { return LoadImageFromStream(image, stream, index); });
}

std::shared_ptr<TPDFImage> AddImageFromFile(TPDFDocument& document, const std::string& name, int index,
                                            Failure* why) {
  std::shared_ptr<TPDFImage> image;
  Failure refused;
  const Failure raised = CatchInputFailure([&] {
    if (!FileExists(name)) {
      refused = {FailureKind::NoFile, "no such file"};
      return;
    }
    std::unique_ptr<TFileStream> stream = OpenFileStream(name, kFileReadShared);
    if (!stream || !stream->IsOpen()) {
      refused = {FailureKind::NoFile, "the file cannot be opened"};
      return;
    }
    // The document's own compression setting is used, and the load's reason is kept for the
    // caller.
    image = AddImageWith(document, document.compress_images, [&](TPDFImage& loading) {
      refused = LoadImageWithReason(loading, *stream, index);
      return !refused;
    });
  });
  // A failure raised anywhere, even after loading, discards the image and becomes the reported
  // reason.
  if (raised) {
    image = nullptr;
    refused = raised;
  }
  // On success the reported reason is the image's unreadable_reason, which may be empty.
  if (image) refused = image->unreadable_reason;
  if (why) *why = refused;
  return image;
}

}  // namespace kestrane
