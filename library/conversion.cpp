// The two passes of a conversion. The first pass makes a one-page PDF with the version and
// the information entries in memory; the second pass loads it, adds the image pages with their
// size, background, transparency and placement, applies compression, permissions and
// encryption and writes the target once, through a temporary file renamed over it. Whatever
// fails, and wherever the process is killed, the target's folder holds either its old content
// or the whole new document, and no other file.
#include "library/conversion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/file_functions.h"
#include "engine/pdf_image.h"
#include "engine/stream.h"
#include "firstpass/first_pass_writer.h"
#include "kestrane.h"
#include "library/engine_facade.h"
#include "library/page_room.h"
#include "library/password_encoding.h"
#include "platform/atomic_file_writer.h"
#include "platform/file_system.h"

namespace kestrane {

namespace {

constexpr const char* kProducerText = "Kestrane";

// Whether a file can be put in place of the target: its name names a file (valid UTF-8), its
// folder takes a temporary file and the target, when it exists, is not read-only. The probe
// leaves nothing behind.
bool CanReplaceTarget(const std::string& target) {
  if (!IsUsableFileName(target)) return false;
  platform::AtomicFileWriter probe;
  return probe.Open(target);
}

// The PDF version each encryption mode needs.
const char* VersionForEncryption(int mode) {
  switch (mode) {
    case kAesWith128Bits: return "1.6";
    case kRc4With128Bits: return "1.4";
    case kRc4With40Bits: return "1.3";
    default: return nullptr;
  }
}

// The first pass's document, kept in memory; empty when it could not be made.
std::string RunFirstPass(const ConversionState& s) {
  using Writer = TFirstPassWriter;
  Writer writer;
  if (s.compress == kCompressOn) {
    writer.CompressFonts(1);
    writer.CompressImages(1);
  }
  writer.SetOrigin(Writer::kOriginTopLeft);
  writer.SetMeasurementUnits(Writer::kUnitPoints);
  if (const char* version = VersionForEncryption(s.encryption_mode)) writer.SetInformation(Writer::kVersionKey, version);
  writer.SetInformation(Writer::kAuthorKey, s.author);
  writer.SetInformation(Writer::kTitleKey, s.title);
  writer.SetInformation(Writer::kSubjectKey, s.subject);
  writer.SetInformation(Writer::kKeywordsKey, s.keywords);
  writer.SetInformation(Writer::kCreatorKey, kProductName);
  writer.SetInformation(Writer::kProducerKey, kProducerText);
  if (s.compress == kCompressOn) writer.CompressContent();
  return writer.SaveToString();
}

// The sizes that stay from one page to the next: border, image area.
struct Layout {
  int64_t border = 0;
  int64_t width = 0;
  int64_t height = 0;
};

// Whether the page of the image area with the border round it has room (PageHasRoom). The
// picture's own size (width 0) may be larger than the largest page side without a border.
bool ImageAreaHasRoom(const ConversionState& s, const Layout& layout) {
  const bool own_size = s.width == 0;
  return PageHasRoom(layout.width, layout.height, layout.border,
                     own_size ? std::max(kLargestPageSide, layout.width) : kLargestPageSide,
                     own_size ? std::max(kLargestPageSide, layout.height) : kLargestPageSide);
}

// Sizes, fills and draws the selected page. `image` is the page's image, nullptr when it could
// not be read: the page then holds only its background. False when the page size the arguments
// give with this picture leaves no page or picture area, or a side above the largest: nothing
// is drawn then.
bool PlacePage(TEngineFacade& facade, const ConversionState& s, TPDFImage* image, Layout& layout) {
  if (image)
    facade.SelectImage(image);
  else
    facade.ClearImageSelection();
  facade.SetTransparency(s.transparency);
  const int64_t image_width = facade.ImageWidth();
  const int64_t image_height = facade.ImageHeight();
  const bool paper_mode = !s.paper_format.empty();
  int64_t& b = layout.border;
  double scale = 0;

  if (!paper_mode) {
    // Without an image the border stays as it is and a page with no area of its own keeps
    // its current size.
    if (image && (image_width <= b || image_height <= b)) b = std::min(image_width, image_height) / 2;
    if (layout.width == 0) {
      layout.width = image_width;
      layout.height = image_height;
    }
    if (image || layout.width != 0) {
      if (!ImageAreaHasRoom(s, layout)) return false;
      facade.SetPageDimensions(static_cast<double>(layout.width + 2 * b),
                               static_cast<double>(layout.height + 2 * b));
    }
  } else {
    // The same paper as the argument check; a name the table does not hold keeps the page's
    // current size.
    const ConversionPaper paper = ResolvePaper(s.paper_format);
    if (paper.in_table) facade.SetPageDimensions(paper.width, paper.height);
    layout.width = RoundHalfEven(facade.PageWidth()) - 2 * b;
    layout.height = RoundHalfEven(facade.PageHeight()) - 2 * b;
    if (image_width > 0 && image_height > 0) {
      scale = static_cast<double>(layout.width) / static_cast<double>(image_width);
      const double vertical = static_cast<double>(layout.height) / static_cast<double>(image_height);
      if (vertical < scale) scale = vertical;
    }
  }

  // The background fills the page; when the computed size could not be given to the page (an
  // unreadable image, a size that is not positive) it fills the page as it stands.
  facade.SetFillColor(s.red, s.green, s.blue);
  double box_width = static_cast<double>(layout.width + 2 * b);
  double box_height = static_cast<double>(layout.height + 2 * b);
  if (box_width <= 0 || box_height <= 0 || (!image && !paper_mode && layout.width == 0)) {
    box_width = facade.PageWidth();
    box_height = facade.PageHeight();
  }
  facade.DrawBox(0, 0, box_width, box_height, TEngineFacade::kBoxFilled);
  if (!image) return true;

  facade.SelectImage(image);
  int64_t top_offset = 0;
  if (b >= 1) top_offset = s.position == kPositionTop ? b / 4 : b;
  if (paper_mode) {
    if (scale <= 0 || !std::isfinite(scale)) return true;
    int64_t left = b, top = b;
    const double page_width = facade.PageWidth();
    const double page_height = facade.PageHeight();
    const long double scaled_width = static_cast<long double>(image_width) * scale;
    const long double scaled_height = static_cast<long double>(image_height) * scale;
    if (s.position == kPositionCentred && page_height > scaled_height + 2 * b)
      top = RoundHalfEven(static_cast<double>(RoundHalfEven(page_height) - scaled_height)) / 2;
    if (page_width > scaled_width + 2 * b)
      left = RoundHalfEven(static_cast<double>(RoundHalfEven(page_width) - scaled_width)) / 2;
    facade.DrawScaledImage(static_cast<double>(left), static_cast<double>(s.position == kPositionCentred ? top : top_offset), scale);
  } else {
    const double top = static_cast<double>(s.position == kPositionCentred ? b : top_offset);
    facade.DrawImage(static_cast<double>(b), top, static_cast<double>(layout.width),
                     static_cast<double>(layout.height));
  }
  return true;
}

}  // namespace

int RunConversion(const ConversionState& s) {
  // A target that cannot be written (no room for a file in its folder, or read-only) stops
  // the conversion before any work; nothing is left in the folder.
  if (!CanReplaceTarget(s.target_path)) return KESTRANE_WRITE_FAILED;
  // First pass, in memory.
  const std::string first_pass = RunFirstPass(s);
  if (first_pass.empty()) return KESTRANE_WRITE_FAILED;

  // Second pass.
  TEngineFacade facade;
  {
    TMemoryStream stream(first_pass);
    facade.LoadFromStream(stream);  // on failure the facade's blank document goes on
  }
  if (s.compress == kCompressOn) {
    facade.CompressFonts(1);
    facade.CompressImages(1);
  }
  facade.SetOrigin(TEngineFacade::kOriginTopLeft);
  facade.SetMeasurementUnits(TEngineFacade::kUnitPoints);

  Layout layout;
  layout.border = s.border;
  layout.width = s.width;
  layout.height = s.height;
  bool every_image_read = true;
  bool has_room = true;
  // Every-page mode on a file that counts no page reads page 1, which fails as it does when
  // page 1 is asked for.
  if (s.tiff_page == kEveryPage && s.tiff_page_count >= 1) {
    // The file is read and parsed once for all its pages when it holds a TIFF file.
    const bool read_once = facade.OpenTiffPages(s.source_path) == 1;
    for (int page = 1; page <= s.tiff_page_count && has_room; ++page) {
      if (page > 1) {
        facade.NewPage();
        facade.SelectPage(page);
      }
      TPDFImage* image = read_once ? facade.AddTiffPage(page) : facade.AddImageFromFile(s.source_path, page);
      every_image_read = every_image_read && image != nullptr && !image->unreadable_reason;
      has_room = PlacePage(facade, s, image, layout);
    }
    facade.CloseTiffPages();
  } else {
    const int page = s.tiff_page == kEveryPage ? 1 : s.tiff_page;
    TPDFImage* image = facade.AddImageFromFile(s.source_path, s.is_tiff ? page : 0);
    // A picture that could not be decoded is drawn white, and answered as unreadable.
    every_image_read = image != nullptr && !image->unreadable_reason;
    has_room = PlacePage(facade, s, image, layout);
  }
  // A page that the arguments leave without room for this picture: nothing is written.
  if (!has_room) return KESTRANE_NO_ROOM;

  if (s.compress == kCompressOn) facade.CompressContent();
  const uint32_t permissions = TEngineFacade::Permissions(s.print_granted, s.copy_granted, s.change_granted,
                                                          s.comment_granted, 0, 0, 0, 1);
  // The open action goes in before encryption: selecting a page of a document encrypted in
  // memory would find its content unreadable and start a new, unencrypted content stream.
  facade.SetOpenActionDestination(1, TEngineFacade::kZoomFitPage);
  if (s.encryption_mode != kNoEncryption &&
      !facade.Encrypt(PasswordBytes(s.master_password), PasswordBytes(s.user_password), s.encryption_mode - 1,
                      permissions))
    return KESTRANE_ENCRYPT_FAILED;
  if (!facade.SaveToFile(s.target_path)) return KESTRANE_WRITE_FAILED;
  return every_image_read ? KESTRANE_OK : KESTRANE_IMAGE_UNREADABLE;
}

}  // namespace kestrane

