// A refused image file says why: the loader answers a failure kind and a message for missing
// files, unknown formats, files a reader refuses and files that raise while being read.
#include <gtest/gtest.h>

#include "engine/pdf_document.h"
#include "imaging/image_loader.h"
#include "jpeg_samples.h"
#include "platform/utf.h"
#include "support/bmp_builder.h"

namespace kestrane {
namespace {

using test::TempDir;

std::u16string Wide(const std::string& path) {
  std::u16string wide;
  EXPECT_TRUE(platform::Utf8ToUtf16(path, wide));
  return wide;
}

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
       "PNG file could not be read"},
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
    const auto image = AddImageFromFile(document, Wide(dir.File(c.file)), 0, &why);
    EXPECT_EQ(image != nullptr, c.kind == FailureKind::None);
    EXPECT_EQ(why.kind, c.kind);
    EXPECT_EQ(why.message, c.message);
  }
}

}  // namespace
}  // namespace kestrane
