// File type recognition and the loading entry: every format is recognised by its first bytes,
// and only the formats with a reader give an image.
#include <gtest/gtest.h>

#include "engine/pdf_document.h"
#include "imaging/image_loader.h"
#include "imaging/raster/image_type.h"
#include "jpeg_samples.h"

namespace kestrane {
namespace {

using test::TempDir;

// Tests format detection and image loading on generated samples: real images come from
// test::MakeImage, while Emf and PlaceableWmf build minimal headers by hand. Detect runs
// DetectImageFormat on a stream left mid-way, so each check also shows the stream is rewound to
// position 0. The loader tests call AddImage and AddImageFromFile on a fresh TPDFDocument and
// count the images and resource names the document gains.
std::string Emf() {
  std::string header(100, '\0');
  // Byte 0 set to 1 and the signature at offset 40 within 100 bytes make the emf case; cut to 99
  // bytes, it is rejected.
  header[0] = 1;
  header.replace(40, 4, " EMF");
  return header;
}

std::string PlaceableWmf(bool good_checksum) {
  std::string header;
  // The key and then eight words, all little-endian, fill the 20 bytes that the checksum covers.
  test::PutLong(header, 0x9AC6CDD7u, false);
  for (uint32_t word : {0u, 0u, 0u, 1000u, 800u, 1440u, 0u, 0u}) test::PutWord(header, word, false);
  uint16_t sum = 0;
  // The checksum XORs the ten 16-bit little-endian words of those 20 bytes; flipping its low bit
  // gives the failing sample.
  for (size_t i = 0; i < 20; i += 2) sum ^= static_cast<uint16_t>(static_cast<uint8_t>(header[i]) | static_cast<uint8_t>(header[i + 1]) << 8);
  test::PutWord(header, good_checksum ? sum : sum ^ 1u, false);
  return header + std::string(18, '\0');  // the standard metafile header would follow
}

int Detect(const std::string& bytes) {
  TMemoryStream stream(bytes);
  // Starting mid-stream shows that the detector seeks to the start itself rather than relying on
  // the caller.
  stream.Seek(static_cast<int64_t>(bytes.size() / 2), SeekOrigin::Begin);
  const int format = DetectImageFormat(stream);
  EXPECT_EQ(stream.Position(), 0) << "the stream is left at the start";
  return format;
}

TEST(ImageType, RecognisesEveryFormatByItsFirstBytes) {
  TempDir dir;
  const struct {
    const char* name;
    std::string bytes;
    int format;
  } cases[] = {
      {"jpeg", test::MakeImage(dir, "rose:", "a.jpg"), kImageJpeg},
      {"png", test::MakeImage(dir, "rose:", "a.png"), kImagePng},
      {"gif", test::MakeImage(dir, "rose:", "a.gif"), kImageGif},
      {"gif87a", "GIF87a" + std::string(10, '\0'), kImageGif},
      {"bmp", test::MakeImage(dir, "rose:", "a.bmp"), kImageBmp},
      {"little-endian tiff", test::MakeImage(dir, "rose: -endian LSB", "a.tif"), kImageTiff},
      {"big-endian tiff", test::MakeImage(dir, "rose: -endian MSB", "b.tif"), kImageTiff},
      {"emf", Emf(), kImageEmf},
      {"placeable wmf", PlaceableWmf(true), kImagePlaceableWmf},
      {"wmf with a wrong checksum", PlaceableWmf(false), kImageUnknown},
      {"emf cut to 99 bytes", Emf().substr(0, 99), kImageUnknown},
      {"bmp with reserved words set", "BM" + std::string(4, '\0') + "\x01" + std::string(7, '\0'), kImageUnknown},
      {"bmp header cut to 13 bytes", "BM" + std::string(11, '\0'), kImageUnknown},
      {"one byte of a jpeg", "\xFF", kImageUnknown},
      {"png signature cut", std::string("\x89PNG\r\n\x1A", 7), kImageUnknown},
      {"gif88a", "GIF88a", kImageUnknown},
      {"empty", "", kImageUnknown},
      {"text", "hello, world", kImageUnknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Stops the case with a clear message when MakeImage produced nothing, rather than reporting a
    // detection mismatch.
    ASSERT_FALSE(c.format != kImageUnknown && c.bytes.empty()) << "sample not made";
    EXPECT_EQ(Detect(c.bytes), c.format);
  }
}

TEST(ImageType, EarlierTestsWin) {
  // A placeable WMF key in front of bytes that also read as a BMP header further on, and a
  // JPEG start followed by PNG and GIF signatures.
  EXPECT_EQ(Detect(PlaceableWmf(true) + "BM"), kImagePlaceableWmf);
  // Fourteen bytes starting with BM and zero reserved words are read as a BMP despite the JPEG
  // start after them, whereas the 13-byte header is rejected.
  EXPECT_EQ(Detect("BM" + std::string(12, '\0') + "\xFF\xD8"), kImageBmp);
  // II followed by a PNG signature is still classed as TIFF.
  EXPECT_EQ(Detect("II\x89PNG\r\n\x1A\n"), kImageTiff);
}

TEST(ImageLoader, OnlyFormatsWithAReaderGiveAnImage) {
  TempDir dir;
  const struct {
    const char* name;
    std::string bytes;
    bool loads;  // for the page indexes 0 and 1
    bool loads_whole = loads;  // for index -1 (a TIFF is then drawn whole)
  } cases[] = {
      {"jpeg", test::MakeImage(dir, "rose:", "a.jpg"), true},
      {"png", test::MakeImage(dir, "rose:", "a.png"), true},
      {"gif", test::MakeImage(dir, "rose:", "a.gif"), true},
      {"bmp", test::MakeImage(dir, "rose:", "a.bmp"), true},
      {"tiff", test::MakeImage(dir, "rose:", "a.tif"), true},
      {"emf", Emf(), false},
      {"wmf", PlaceableWmf(true), false},
      {"unknown", "hello", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.empty());
    TPDFDocument document;
    document.NewDocument();
    const int counter = document.name_counter;
    // Indexes 0 and 1 select a page and -1 takes a TIFF whole; each attempt reads its own stream
    // over the same bytes.
    for (int index : {0, 1, -1}) {
      TMemoryStream stream(c.bytes);
      const auto image = AddImage(document, stream, index, 1);
      EXPECT_EQ(image != nullptr, index == -1 ? c.loads_whole : c.loads);
      if (image) {
        EXPECT_EQ(image->compress_images, 1);
        EXPECT_NE(image->reference, nullptr);
      }
    }
    // A format that loads adds one image for each of indexes 0 and 1 and one for -1, three in all;
    // the others add none.
    EXPECT_EQ(document.images.size(), (c.loads ? 2u : 0u) + (c.loads_whole ? 1u : 0u));
    EXPECT_EQ(document.name_counter, counter + 3) << "every attempt draws a name";
    if (c.loads) {
      // Two images made from the same bytes still get distinct resource names.
      EXPECT_NE(document.images[0]->resource_name, document.images[1]->resource_name);
    }
  }
}

TEST(ImageLoader, AddImageFromFileTakesOnlyReadableImageFiles) {
  TempDir dir;
  ASSERT_FALSE(test::MakeImage(dir, "rose:", "rose.jpg").empty());
  ASSERT_TRUE(test::WriteFile(dir.File("broken.jpg"), std::string("\xFF\xD8\xFF\xC0\x00", 5)));
  TPDFDocument document;
  document.NewDocument();
  // The document's compress_images setting is passed on to the image, checked as 1 below.
  document.compress_images = 1;
  const auto image = AddImageFromFile(document, dir.File("rose.jpg"), 0);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 70);
  EXPECT_EQ(image->compress_images, 1);
  // A missing file, a directory, a JPEG cut off inside its frame header and an empty path all
  // return null and add nothing, so the count stays at one.
  EXPECT_EQ(AddImageFromFile(document, dir.File("missing.jpg"), 0), nullptr);
  EXPECT_EQ(AddImageFromFile(document, dir.Path(), 0), nullptr);
  EXPECT_EQ(AddImageFromFile(document, dir.File("broken.jpg"), 0), nullptr);
  EXPECT_EQ(AddImageFromFile(document, "", 0), nullptr);
  EXPECT_EQ(document.images.size(), 1u);
}

}  // namespace
}  // namespace kestrane
