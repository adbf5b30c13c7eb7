/*
 * Keeps one TIFF file parsed so that its pages can be added one at a time: Open reads and parses
 * the file once, and each AddPage decodes one page from that parse.
 */
#include "imaging/tiff_page_source.h"

#include "engine/errors.h"
#include "engine/pdf_document.h"
#include "engine/file_functions.h"
#include "engine/file_stream.h"
#include "imaging/image_loader.h"
#include "imaging/raster/image_type.h"
#include "imaging/raster/tiff_image.h"

namespace kestrane {

bool TTiffPageSource::Open(const std::string& name) {
  open_ = false;
  const Failure failure = CatchInputFailure([&] {
    if (!FileExists(name)) return;
    std::unique_ptr<TFileStream> stream = OpenFileStream(name, kFileReadShared);
    if (!stream || !stream->IsOpen() || DetectImageFormat(*stream) != kImageTiff) return;
    // DetectImageFormat reads from the stream, so the stream is rewound before loading.
    stream->Seek(0, SeekOrigin::Begin);
    open_ = tiff_.LoadFromStream(*stream);
  });
  // A failure thrown after LoadFromStream had set open_ still leaves the source closed.
  if (failure) open_ = false;
  return open_;
}

std::shared_ptr<TPDFImage> TTiffPageSource::AddPage(TPDFDocument& document, int page_number) {
  if (!open_) return nullptr;
  std::shared_ptr<TPDFImage> image;
  const Failure failure = CatchInputFailure([&] {
    image = AddImageWith(document, document.compress_images,
                         [&](TPDFImage& page) { return ReadTiffImagePage(page, tiff_, page_number); });
  });
  // The decoded samples of the page are not needed once they are stored.
  tiff_.bitmap = TTiffBitmap();
  // Any caught input failure gives null, even when an image had been assigned.
  return failure ? nullptr : image;
}

}  // namespace kestrane
