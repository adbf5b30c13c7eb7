// The GDI+ binding (module built beside the library, a module lacking one function, no module),
// the renderer drawing TIFFs made with ImageMagick into 24-bit bitmaps, and the whole-file TIFF
// picture with and without the module.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/pdf_document.h"
#include "engine/pdf_image.h"
#include "imaging/gdiplus/gdiplus_binding.h"
#include "imaging/gdiplus/gdiplus_raster.h"
#include "imaging/gdiplus/gdiplus_renderer.h"
#include "imaging/image_loader.h"
#include "gdiplus_paint_fixture.h"
#include "support/outside_tools.h"
#include "support/test_support.h"
#include "support/tool_paths.h"

namespace tool = kestrane::test::tool;

namespace kestrane {
namespace {

using test::DecodeImageRgb;
using test::ReadFile;
using test::RunCommand;
using test::ShellQuote;
using test::TempDir;

using test::ModuleFolder;
using test::White;

class GDIPlusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UnloadGDIPlus();
    SetGDIPlusFolderForTesting(ModuleFolder());
  }
  void TearDown() override {
    UnloadGDIPlus();
    SetGDIPlusFolderForTesting("");
  }
  std::string Make(const std::string& name, const std::string& arguments) {
    const std::string path = dir_.File(name);
    EXPECT_EQ(RunCommand(tool::kConvert + " " + arguments + " " + ShellQuote(path) + " >/dev/null 2>&1"), 0);
    return path;
  }
  // The bitmap's pixels as RGB rows without padding.
  static std::string Rgb(const TBitmap& bitmap) {
    std::string rgb;
    for (int y = 0; y < bitmap.height; ++y) {
      const uint8_t* line = bitmap.ScanLine(y);
      for (int x = 0; x < bitmap.width; ++x) rgb += {char(line[3 * x + 2]), char(line[3 * x + 1]), char(line[3 * x])};
    }
    return rgb;
  }
  static void Draw(TBitmap& bitmap, const std::string& file, bool high_quality, int mode = TGdiplusRenderer::kGDIPlus) {
    TMemoryStream stream(ReadFile(file));
    TGDIPlusSettings settings;
    settings.high_quality = high_quality;
    TGdiplusRenderer renderer;
    renderer.BeginPaint(bitmap, settings);
    EXPECT_EQ(renderer.Mode(), mode);
    renderer.DrawImageStream(stream, 0, 0, bitmap.width, bitmap.height);
  }

  TempDir dir_;
};

TEST_F(GDIPlusTest, BindingStatuses) {
  EXPECT_EQ(GDIPlusStatus(), kGDIPlusNotLoaded);
  EXPECT_EQ(LoadGDIPlus(""), kGDIPlusReady);
  for (int entry = 0; entry < kGDIPlusEntryCount; ++entry)
    EXPECT_NE(GDIPlusFunction(entry), nullptr) << GDIPlusEntryName(entry);
  EXPECT_STREQ(GDIPlusEntryName(kGdipGetImageEncoders), "GdipGetImageEncoders");

  // The same module without GdipGetImageEncoders: loaded, but not used.
  SetGDIPlusFolderForTesting(ModuleFolder() + "gdiplus-partial");
  EXPECT_EQ(LoadGDIPlus(""), kGDIPlusIncomplete);
  EXPECT_EQ(GDIPlusFunction(kGdiplusStartup), nullptr);

  // A folder without the module.
  SetGDIPlusFolderForTesting(dir_.Path());
  EXPECT_EQ(LoadGDIPlus(""), kGDIPlusNotFound);
  EXPECT_EQ(EnsureGDIPlus(""), kGDIPlusNotFound);  // retried, still missing
  UnloadGDIPlus();
  EXPECT_EQ(GDIPlusStatus(), kGDIPlusNotLoaded);

  // A settings name that is not in the folder: the retry loads the default name.
  SetGDIPlusFolderForTesting(ModuleFolder());
  EXPECT_EQ(LoadGDIPlus("missing.so"), kGDIPlusNotFound);
  EXPECT_EQ(EnsureGDIPlus("missing.so"), kGDIPlusReady);
}

// A library path is only ever a file name inside the library's own folder.
TEST_F(GDIPlusTest, LibraryPathStaysInTheFolder) {
  const struct {
    std::string path;
    std::string name;
  } cases[] = {
      {"", kDefaultGDIPlusLibrary},
      {"libother.so", "libother.so"},
      {"/usr/lib/libevil.so", kDefaultGDIPlusLibrary},
      {"../libevil.so", kDefaultGDIPlusLibrary},
      {"..", kDefaultGDIPlusLibrary},
      {"sub\\libevil.so", kDefaultGDIPlusLibrary},
      {"c:libevil.so", kDefaultGDIPlusLibrary},
      {"lib\xED\xA0\x80.so", kDefaultGDIPlusLibrary},  // not valid UTF-8 (an encoded surrogate)
  };
  for (const auto& c : cases) EXPECT_EQ(GDIPlusFileName(c.path), c.name);
}

// A same-size draw gives ImageMagick's decode exactly, in either quality; scaling up by two
// repeats pixels with nearest neighbour and blends them with the high-quality setting.
TEST_F(GDIPlusTest, DrawsTiffIntoBitmap) {
  const std::string plasma = "-size 13x7 -seed 3 plasma:fractal -alpha off -depth 8";
  const struct {
    const char* name;
    std::string arguments;
  } cases[] = {
      {"rgb.tif", plasma + " -compress zip"},
      {"bw.tif", plasma + " -colorspace gray -threshold 50% -depth 1 -compress group4"},
      {"palette.tif", plasma + " -type palette -compress lzw"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = Make(c.name, c.arguments);
    int width = 0, height = 0;
    const std::string expected = DecodeImageRgb(file, width, height);
    ASSERT_EQ(width, 13);
    for (bool high : {false, true}) {
      TBitmap bitmap = White(13, 7);
      Draw(bitmap, file, high);
      EXPECT_EQ(Rgb(bitmap), expected);
    }
  }

  const std::string pair = Make("pair.tif", "-size 1x1 xc:#FF0000 xc:#0000FF +append -depth 8 -compress none");
  TBitmap nearest = White(4, 1);
  Draw(nearest, pair, false);
  EXPECT_EQ(Rgb(nearest), std::string("\xFF\0\0\xFF\0\0\0\0\xFF\0\0\xFF", 12));
  TBitmap smooth = White(4, 1);
  Draw(smooth, pair, true);
  const std::string rgb = Rgb(smooth);
  EXPECT_EQ(rgb.substr(0, 3), std::string("\xFF\0\0", 3));
  EXPECT_EQ(rgb.substr(9, 3), std::string("\0\0\xFF", 3));
  EXPECT_GT(uint8_t(rgb[3]), uint8_t(rgb[5]));  // second pixel: mostly red, some blue
  EXPECT_GT(uint8_t(rgb[5]), 0);
}

// The module decodes a strip or a row of tiles at a time; a picture stored in one strip is
// decoded whole. Drawn band by band (as the whole-file picture is), scaled up, down and
// shifted, in either quality, and into a turned parallelogram, pictures in strips, tiles and
// planes, upright or stored bottom-up, equal the same picture stored in one strip drawn at once.
TEST_F(GDIPlusTest, StripsAndTilesDrawLikeOneStrip) {
  const std::string plasma = "-size 40x30 -seed 4 plasma:fractal -alpha off -depth 8 ";
  const std::string one_strip = "-compress none -define tiff:rows-per-strip=30";
  const struct {
    const char* name;
    std::string layout;
  } layouts[] = {
      {"rows1.tif", "-compress lzw -define tiff:rows-per-strip=1"},
      {"rows4.tif", "-compress zip -define tiff:rows-per-strip=4"},
      {"tiles.tif", "-compress zip -define tiff:tile-geometry=16x16"},
      {"tile_planes.tif", "-compress lzw -define tiff:tile-geometry=16x16 -interlace plane"},
  };
  const struct {
    double left, top, width, height;
  } rects[] = {{0, 0, 40, 30}, {-3.5, 2.25, 57, 41}, {1, 1.5, 17, 13}, {5, -10, 40, 60}};
  constexpr int kBandRows = 7;
  for (const std::string orientation : {"", " -orient bottom-left"}) {
    const std::string reference = Make("one" + std::to_string(orientation.size()) + ".tif",
                                       plasma + one_strip + orientation);
    for (const auto& layout : layouts) {
      SCOPED_TRACE(layout.name + orientation);
      const std::string file = Make(std::to_string(orientation.size()) + layout.name, plasma + layout.layout + orientation);
      for (bool high : {false, true}) {
        TGDIPlusSettings settings;
        settings.high_quality = high;
        for (const auto& r : rects) {
          TBitmap whole = White(50, 40);
          TMemoryStream whole_stream(ReadFile(reference));
          TGdiplusRenderer whole_renderer;
          whole_renderer.BeginPaint(whole, settings);
          whole_renderer.DrawImageStream(whole_stream, r.left, r.top, r.width, r.height);

          std::string banded;
          TBitmap band = White(50, kBandRows);
          TMemoryStream stream(ReadFile(file));
          TGdiplusRenderer renderer;
          renderer.BeginPaint(band, settings);
          ASSERT_TRUE(renderer.LoadImageStream(stream));
          for (int top = 0; top < 40; top += kBandRows) {
            band.bits.assign(band.bits.size(), '\xFF');
            EXPECT_TRUE(renderer.DrawLoadedImage(r.left, r.top - top, r.width, r.height));
            banded += Rgb(band).substr(0, size_t(std::min(kBandRows, 40 - top)) * 50 * 3);
          }
          EXPECT_TRUE(banded == Rgb(whole)) << high << " " << r.left << " " << r.top << " " << r.width;
        }
        TBitmap turned_reference = White(50, 40), turned = White(50, 40);
        for (auto [bitmap, path] : {std::pair{&turned_reference, reference}, std::pair{&turned, file}}) {
          TMemoryStream stream(ReadFile(path));
          TGdiplusRenderer renderer;
          renderer.BeginPaint(*bitmap, settings);
          renderer.DrawGraphic(stream, 45, 2, 49, 38, 3.5, 6);
        }
        EXPECT_TRUE(Rgb(turned) == Rgb(turned_reference)) << "turned, " << high;
      }
    }
  }
}

// Without the module, or for a stream that is not an image, the bitmap stays white.
TEST_F(GDIPlusTest, NothingDrawnWithoutModuleOrImage) {
  const std::string file = Make("red.tif", "-size 3x2 xc:red -depth 8 -compress none");
  const std::string white(3 * 2 * 3, '\xFF');
  TBitmap bitmap = White(3, 2);
  SetGDIPlusFolderForTesting(dir_.Path());
  Draw(bitmap, file, true, TGdiplusRenderer::kPlain);
  EXPECT_EQ(Rgb(bitmap), white);

  UnloadGDIPlus();
  SetGDIPlusFolderForTesting(ModuleFolder());
  std::string junk = ReadFile(file);
  junk.resize(20);
  ASSERT_TRUE(test::WriteFile(dir_.File("junk.tif"), junk));
  Draw(bitmap, dir_.File("junk.tif"), true);
  EXPECT_EQ(Rgb(bitmap), white);
}

// Broken files (cut short, bytes changed) and rectangles reaching outside the bitmap neither
// crash nor write outside it.
TEST_F(GDIPlusTest, HostileFilesAndRectangles) {
  const std::string plasma = "-size 17x9 -seed 2 plasma:fractal -alpha off -depth 8 ";
  std::vector<std::string> broken;
  // One strip, and strips of two rows decoded as they are drawn.
  for (const std::string& good : {ReadFile(Make("zip.tif", plasma + "-compress zip")),
                                  ReadFile(Make("strips.tif", plasma + "-compress lzw -define tiff:rows-per-strip=2"))}) {
    ASSERT_GT(good.size(), 100u);
    for (size_t cut : {size_t{8}, size_t{16}, good.size() / 2, good.size() - 1}) broken.push_back(good.substr(0, cut));
    for (size_t at = 0; at < good.size(); at += good.size() / 23 + 1) {
      std::string changed = good;
      changed[at] = static_cast<char>(changed[at] ^ 0xA5);
      broken.push_back(changed);
    }
  }
  for (const std::string& bytes : broken) {
    TBitmap bitmap = White(17, 9);
    TMemoryStream stream(bytes);
    TGdiplusRenderer renderer;
    renderer.BeginPaint(bitmap, TGDIPlusSettings{});
    renderer.DrawImageStream(stream, 0, 0, 17, 9);
    EXPECT_EQ(bitmap.bits.size(), size_t(bitmap.RowBytes() * 9));
  }

  const std::string red = Make("red.tif", "-size 3x2 xc:red -depth 8 -compress none");
  const struct {
    double left, top, width, height;
    int painted;  // red pixels expected in the 4 x 3 bitmap
  } rects[] = {
      {-2, -1, 20, 10, 12}, {2, 1, 100, 100, 4}, {-50, -50, 10, 10, 0}, {1, 1, 0, 5, 0}, {1, 1, -3, 5, 0},
  };
  for (const auto& r : rects) {
    TBitmap bitmap = White(4, 3);
    TMemoryStream stream(ReadFile(red));
    TGdiplusRenderer renderer;
    renderer.BeginPaint(bitmap, TGDIPlusSettings{});
    renderer.DrawImageStream(stream, r.left, r.top, r.width, r.height);
    const std::string rgb = Rgb(bitmap);
    int painted = 0;
    for (size_t i = 0; i < rgb.size(); i += 3) painted += rgb.compare(i, 3, "\xFF\0\0", 3) == 0;
    EXPECT_EQ(painted, r.painted) << r.left << " " << r.top << " " << r.width << " " << r.height;
  }
}

TEST_F(GDIPlusTest, StreamAdapterLendsCopies) {
  TMemoryStream stream(std::string("0123456789"));
  TImageBytesStreamAdapter adapter(stream);
  uint32_t count = 0;
  EXPECT_EQ(adapter.CountBytes(&count), GpOk);
  EXPECT_EQ(count, 10u);
  const void* first = nullptr;
  const void* second = nullptr;
  ASSERT_EQ(adapter.LockBytes(4, 3, &first), GpOk);
  EXPECT_EQ(std::string(static_cast<const char*>(first), 4), "3456");
  ASSERT_EQ(adapter.LockBytes(10, 0, &second), GpOk);
  EXPECT_EQ(adapter.KeptBuffers(), 2u);
  // A range beyond the stream is refused instead of lending unread bytes.
  const void* beyond = &count;
  EXPECT_NE(adapter.LockBytes(4, 7, &beyond), GpOk);
  EXPECT_EQ(beyond, nullptr);
  EXPECT_EQ(adapter.UnlockBytes(first), GpOk);
  EXPECT_EQ(adapter.UnlockBytes(first), GpOk);  // no longer kept: still success
  EXPECT_EQ(adapter.KeptBuffers(), 1u);
}

TEST_F(GDIPlusTest, ColoursAsArgb) {
  TGdiplusRenderer renderer;
  EXPECT_EQ(renderer.Mode(), TGdiplusRenderer::kNotPainting);
  renderer.stroke_color = 0x00332211;  // red 11, green 22, blue 33
  renderer.fill_color = 0x00CCBBAA;
  renderer.stroke_alpha = 0.5;
  EXPECT_EQ(renderer.StrokeARGB(), 0x80112233u);
  EXPECT_EQ(renderer.FillARGB(), 0xFFAABBCCu);
}

// The whole-file picture: page 1's size, drawn by the module or white without it, always
// Flate-compressed RGB; a file without a page of a positive size gives no image.
TEST_F(GDIPlusTest, WholeTiffPicture) {
  const std::string file = Make("two.tif", "-size 5x4 xc:#204080 -size 9x9 xc:#FF0000 -depth 8 -compress none");
  for (bool module : {true, false}) {
    SCOPED_TRACE(module);
    UnloadGDIPlus();
    SetGDIPlusFolderForTesting(module ? ModuleFolder() : dir_.Path());
    TPDFDocument document;
    TPDFImage image(&document.Store(), "Im1");
    image.compress_images = 0;
    TMemoryStream stream(ReadFile(file));
    ASSERT_TRUE(LoadTIFFThroughGDIPlus(image, stream, ConversionGDIPlusSettings()));
    EXPECT_EQ(image.width, 5);
    EXPECT_EQ(image.height, 4);
    EXPECT_EQ(image.compress_images, 0);
    EXPECT_EQ(image.image_type, TPDFImage::kBitmapSamples);
    EXPECT_EQ(image.resolution_units, 0);
    EXPECT_NE(image.reference, nullptr);
    EXPECT_FALSE(image.unreadable_reason);  // white without the module, by design
  }
  TPDFDocument document;
  TPDFImage image(&document.Store(), "Im2");
  TMemoryStream empty(std::string("II*\0\0\0\0\0", 8));
  EXPECT_FALSE(LoadTIFFThroughGDIPlus(image, empty, ConversionGDIPlusSettings()));
}

// A picture the module cannot decode, in a band drawn after the first, builds no image and the
// loader says why; a good picture has no reason.
TEST_F(GDIPlusTest, UndecodableWholeTiffPictureSaysWhy) {
  const std::string file = Make("strips.tif", "-size 20x150 -seed 3 plasma:fractal -alpha off -depth 8 "
                                              "-compress lzw -define tiff:rows-per-strip=10");
  TPDFDocument good_document;
  Failure why;
  EXPECT_NE(AddImageFromFile(good_document, file, -1, &why), nullptr);
  EXPECT_FALSE(why);

  size_t offset = 0, length = 0;
  ASSERT_TRUE(test::FindTiffStrip(file, 9, offset, length));  // rows 90 to 99
  std::string bytes = ReadFile(file);
  bytes.replace(offset, length, length, '\xFF');
  ASSERT_TRUE(test::WriteFile(file, bytes));
  TPDFDocument document;
  EXPECT_EQ(AddImageFromFile(document, file, -1, &why), nullptr);
  EXPECT_TRUE(document.images.empty());
  EXPECT_EQ(why.kind, FailureKind::Malformed);
  EXPECT_EQ(why.message, "TIFF picture could not be drawn");
}

}  // namespace
}  // namespace kestrane
