// A refused image file says why: the loader answers a failure kind and a message for missing
// files, unknown formats, files a reader refuses (the reason the reader gives) and files that
// raise while being read. The refused files are ImageMagick's "rose:" picture written in forms
// the readers do not take, or with one header field changed.
#include <gtest/gtest.h>

#include "engine/pdf_document.h"
#include "engine/pdf_image.h"
#include "engine/pdf_structure.h"
#include "imaging/image_loader.h"
#include "imaging/raster/tiff_image.h"
#include "imaging/raster/tiff_reader.h"
#include "jpeg_samples.h"
#include "support/bmp_builder.h"

namespace kestrane {
namespace {

using test::TempDir;

TEST(ImageRefusal, LoaderSaysWhyAFileGivesNoImage) {
  TempDir dir;
  const std::string rose = test::MakeImage(dir, "rose:", "rose.jpg");
  ASSERT_GT(rose.size(), 400u);
  const size_t scan = rose.find("\xFF\xDA");
  ASSERT_NE(scan, std::string::npos);
  test::BmpSpec huge;
  huge.width = 70000;
  huge.height = 70000;
  huge.pixels = std::string(16, '\0');

  // One field of a real file changed: the sample precision of the JPEG frame header, the bit
  // depth in the PNG header, the compression of the BMP info header.
  std::string precision_12 = rose;
  const size_t frame = test::FindMarker(rose, 0xC0);
  ASSERT_NE(frame, std::string::npos);
  precision_12[frame + 4] = 12;
  const std::string png = test::MakeImage(dir, "rose:", "rose.png");
  ASSERT_GT(png.size(), 100u);
  std::string depth_3 = png;
  depth_3[24] = 3;
  const std::string bmp = test::MakeImage(dir, "rose:", "BMP3:rose.bmp");
  ASSERT_GT(bmp.size(), 2000u);
  std::string bmp_compression_4 = bmp;
  bmp_compression_4[30] = 4;
  // A GIF cut behind its screen descriptor and global colour table.
  const std::string gif = test::MakeImage(dir, "rose:", "rose.gif");
  ASSERT_GT(gif.size(), 13u);
  const size_t gif_table = (static_cast<uint8_t>(gif[10]) & 0x80) ? 3u << (1 + (gif[10] & 7)) : 0;

  struct Case {
    const char* file;
    std::string bytes;  // not written when empty
    FailureKind kind;
    std::string message;
  };
  const Case cases[] = {
      {"missing.jpg", "", FailureKind::NoFile, "no such file"},
      {"text.jpg", "hello, world", FailureKind::UnknownFormat, "not an image of a known format"},
      {"cut.jpg", rose.substr(0, scan), FailureKind::Truncated, "JPEG truncated or broken before the first scan"},
      {"huge.bmp", test::BuildBmp(huge), FailureKind::TooLarge, "bitmap too large (70000 x 70000)"},
      {"broken.png", std::string("\x89PNG\r\n\x1A\n", 8) + std::string(40, 'x'), FailureKind::Malformed,
       "PNG does not start with an IHDR chunk"},
      {"precision.jpg", precision_12, FailureKind::Unsupported, "unsupported JPEG sample precision 12"},
      {"depth.png", depth_3, FailureKind::Malformed, "PNG colour type 2 with bit depth 3 is not defined"},
      {"cut.png", png.substr(0, png.size() / 2), FailureKind::Truncated, "PNG IDAT chunk cut short by the end of the file"},
      {"nothing.gif", gif.substr(0, 13 + gif_table), FailureKind::Malformed, "GIF holds no image"},
      {"rle.bmp", bmp_compression_4, FailureKind::Unsupported, "unsupported bitmap compression 4"},
      {"cut.bmp", bmp.substr(0, 2000), FailureKind::Truncated, "bitmap pixel data cut short"},
      {"deflate.tif", test::MakeImage(dir, "rose: -compress zip", "deflate.tiff"), FailureKind::Unsupported,
       "unsupported TIFF compression 8"},
      {"deep.tif", test::MakeImage(dir, "rose: -depth 16 -compress none", "deep.tiff"), FailureKind::Unsupported,
       "unsupported TIFF sample layout: 3 samples of 16 bits, photometric 2"},
      {"planes.tif", test::MakeImage(dir, "rose: -interlace plane -compress none", "planes.tiff"),
       FailureKind::Unsupported, "TIFF samples in separate planes are not supported"},
      {"rose.jpg", rose, FailureKind::None, ""},
  };
  TPDFDocument document;
  document.NewDocument();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    if (!c.bytes.empty()) {
      ASSERT_TRUE(test::WriteFile(dir.File(c.file), c.bytes));
    }
    Failure why{FailureKind::Internal, "not set"};
    const auto image = AddImageFromFile(document, dir.File(c.file), 0, &why);
    EXPECT_EQ(image != nullptr, c.kind == FailureKind::None);
    EXPECT_EQ(why.kind, c.kind);
    EXPECT_EQ(why.message, c.message);
  }
}

// The loader never asks for a page beyond the file (it takes the last one); a direct call does.
TEST(ImageRefusal, TiffPageBeyondTheFileSaysSo) {
  TempDir dir;
  TTiffReader tiff;
  tiff.LoadFromString(test::MakeImage(dir, "rose: -compress none", "rose.tiff"));
  ASSERT_EQ(tiff.page_count, 1);
  TPDFStructure store;
  TPDFImage image(&store, "Im");
  Failure why;
  EXPECT_FALSE(LoadTIFFPage(image, tiff, 3, &why));
  EXPECT_EQ(why.kind, FailureKind::Malformed);
  EXPECT_EQ(why.message, "TIFF page 3 does not exist");
  EXPECT_TRUE(LoadTIFFPage(image, tiff, 1, &why));
}

}  // namespace
}  // namespace kestrane
