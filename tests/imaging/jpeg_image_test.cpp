// JPEG pass-through: files made by ImageMagick become image XObjects holding the file's bytes,
// the drawn page renders like an independent decode, and broken headers give no image.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/pdf_document.h"
#include "engine/pdf_image.h"
#include "engine/pdf_page_tree.h"
#include "imaging/image_loader.h"
#include "imaging/raster/jpeg_data_end.h"
#include "imaging/raster/jpeg_image.h"
#include "jpeg_samples.h"
#include "support/tool_paths.h"

namespace tool = kestrane::test::tool;

namespace kestrane {
namespace {

using test::TempDir;

std::shared_ptr<TPDFImage> AddJpeg(TPDFDocument& document, const std::string& bytes) {
  TMemoryStream stream(bytes);
  return AddImage(document, stream, 0, 0);
}

TPDFStream* ImageStream(TPDFDocument& document, const TPDFImage& image) {
  return As<TPDFStream>(document.ResolveReference(image.reference->RefNumber(), image.reference->RefGeneration()));
}

std::string ValueText(const TPDFImage& image, const std::string& key) {
  TPDFObject* value = image.dictionary->GetValue(key, true);
  return value ? value->ToText() : "";
}

// Page 1 becomes the image's size and shows the image over all of it.
void DrawOnPage(TPDFDocument& document, const TPDFImage& image) {
  TPDFStructure& store = document.Store();
  TPDFDictionary* page = document.PageTree()->GetPage(1);
  page->SetValue("MediaBox", store.NewIntegerArray({0, 0, image.width, image.height}));
  auto* resources = As<TPDFDictionary>(page->GetValue("Resources", true));
  TPDFDictionary* objects = store.NewDictionary();
  objects->SetValue(image.resource_name,
                    store.NewIndRef(image.reference->RefNumber(), image.reference->RefGeneration()));
  resources->SetValue("XObject", objects);
  const std::string content = "q\n" + std::to_string(image.width) + " 0 0 " + std::to_string(image.height) +
                              " 0 0 cm\n/" + image.resource_name + " Do\nQ\n";
  document.PageTree()->ContentStreams().back()->SetData(content);
}

bool SavePdf(TPDFDocument& document, const std::string& path) {
  return document.SaveToFile(path);
}

double MeanDifference(const std::string& a, const std::string& b) {
  if (a.size() != b.size() || a.empty()) return 1e9;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(static_cast<uint8_t>(a[i]) - static_cast<uint8_t>(b[i]));
  return sum / static_cast<double>(a.size());
}

struct Variant {
  const char* name;
  const char* arguments;  // for convert; empty means the RGB file with an Exif block added
  const char* colour_space;
  int mask_kind;
  double tolerance;
};

class JpegVariantTest : public ::testing::TestWithParam<Variant> {};

TEST_P(JpegVariantTest, PassesThroughAndRendersLikeAnIndependentDecode) {
  const Variant& variant = GetParam();
  TempDir dir;
  std::string bytes;
  if (*variant.arguments) {
    bytes = test::MakeImage(dir, variant.arguments, "image.jpg");
  } else {
    bytes = test::MakeImage(dir, "rose:", "image.jpg");
    bytes.insert(test::AfterFirstSegment(bytes), test::ExifSegment(test::ExifTiff(false, 300, 300, 1, 2)));
  }
  ASSERT_FALSE(bytes.empty());
  ASSERT_TRUE(test::WriteFile(dir.File("source.jpg"), bytes));

  TPDFDocument document;
  document.NewDocument();
  const auto image = AddJpeg(document, bytes);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 70);
  EXPECT_EQ(image->height, 46);
  EXPECT_EQ(image->image_type, TPDFImage::kJpeg);
  EXPECT_FALSE(image->unreadable_reason) << "a whole file is not cut short";
  EXPECT_EQ(image->GetMaskKind(), variant.mask_kind);
  ASSERT_EQ(document.images.size(), 1u);
  EXPECT_EQ(document.images[0], image);
  EXPECT_EQ(image->resource_name.rfind("RiruvAZIIm", 0), 0u);
  EXPECT_EQ(image->resource_name.size(), 18u);

  TPDFStream* stream = ImageStream(document, *image);
  ASSERT_NE(stream, nullptr);
  EXPECT_TRUE(stream->GetRawData() == bytes) << "the stream must hold the file unchanged";
  EXPECT_EQ(ValueText(*image, "Type"), "/XObject");
  EXPECT_EQ(ValueText(*image, "Subtype"), "/Image");
  EXPECT_EQ(ValueText(*image, "Width"), "70");
  EXPECT_EQ(ValueText(*image, "Height"), "46");
  EXPECT_EQ(ValueText(*image, "ColorSpace"), std::string("/") + variant.colour_space);
  EXPECT_EQ(ValueText(*image, "Decode"),
            std::string(variant.colour_space) == "DeviceCMYK" ? "[ 1 0 1 0 1 0 1 0 ]" : "");
  EXPECT_EQ(ValueText(*image, "BitsPerComponent"), "8");
  EXPECT_EQ(ValueText(*image, "Filter"), "/DCTDecode");
  EXPECT_EQ(ValueText(*image, "Length"), std::to_string(bytes.size()));

  DrawOnPage(document, *image);
  const std::string pdf = dir.File("out.pdf");
  ASSERT_TRUE(SavePdf(document, pdf));
  std::string report;
  EXPECT_TRUE(test::QpdfCheckClean(pdf, &report)) << report;

  int width = 0, height = 0, expected_width = 0, expected_height = 0;
  const std::string rendered = test::RenderPageRgb(pdf, 1, width, height);
  const std::string expected = test::DecodeImageRgb(dir.File("source.jpg"), expected_width, expected_height);
  ASSERT_EQ(width, 70);
  ASSERT_EQ(height, 46);
  ASSERT_EQ(expected_width, 70);
  ASSERT_EQ(expected_height, 46);
  EXPECT_LT(MeanDifference(rendered, expected), variant.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Variants, JpegVariantTest,
    ::testing::Values(Variant{"Rgb", "rose: -quality 90", "DeviceRGB", 0, 3},
                      Variant{"Grey", "rose: -colorspace Gray", "DeviceGray", 2, 3},
                      // Poppler turns CMYK into RGB with an ink model, ImageMagick with the plain
                      // formula: they differ by about 11 on average, a missing /Decode by about 77.
                      Variant{"Cmyk", "rose: -colorspace CMYK", "DeviceCMYK", 0, 20},
                      Variant{"Progressive", "rose: -interlace Plane", "DeviceRGB", 0, 3},
                      Variant{"ExifOrientation", "", "DeviceRGB", 0, 3}),
    [](const ::testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });

// ---- resolution ----

struct ResolutionCase {
  const char* name;
  int units;
  uint32_t horizontal;
  uint32_t vertical;
};

TEST(JpegResolution, JfifAndExifSegmentsGiveTheResolutionOfTheLastOne) {
  TempDir dir;
  const std::string per_inch = test::MakeImage(dir, "rose: -density 300x200 -units PixelsPerInch", "inch.jpg");
  const std::string per_cm = test::MakeImage(dir, "rose: -density 118 -units PixelsPerCentimeter", "cm.jpg");
  ASSERT_FALSE(per_inch.empty());
  ASSERT_FALSE(per_cm.empty());
  const size_t after_jfif = test::AfterFirstSegment(per_inch);
  const std::string exif = test::ExifSegment(test::ExifTiff(true, 11811, 5906, 100, 3));  // 300 x 150 dpi

  std::string jfif_then_exif = per_inch;
  jfif_then_exif.insert(after_jfif, exif);
  std::string exif_then_jfif = per_inch;
  exif_then_jfif.insert(2, exif);
  std::string exif_only = per_inch.substr(0, 2) + exif + per_inch.substr(after_jfif);

  const struct {
    const char* name;
    std::string bytes;
    ResolutionCase expected;
  } cases[] = {
      {"jfif per inch", per_inch, {"", 2, 300, 200}},
      {"jfif per centimetre", per_cm, {"", 3, 118, 118}},
      {"exif only", exif_only, {"", 2, 300, 150}},
      {"jfif then exif", jfif_then_exif, {"", 2, 300, 150}},
      {"exif then jfif", exif_then_jfif, {"", 2, 300, 200}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPDFDocument document;
    document.NewDocument();
    const auto image = AddJpeg(document, c.bytes);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->resolution_units, c.expected.units);
    EXPECT_EQ(image->horizontal_resolution, c.expected.horizontal);
    EXPECT_EQ(image->vertical_resolution, c.expected.vertical);
  }
}

// ---- broken and unusual files ----

class JpegBrokenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    good_ = test::MakeImage(dir_, "rose:", "good.jpg");
    ASSERT_FALSE(good_.empty());
    frame_ = test::FindMarker(good_, 0xC0);
    ASSERT_NE(frame_, std::string::npos);
  }
  TempDir dir_;
  std::string good_;
  size_t frame_ = 0;
};

// A file cut before the end of its first scan header gives no image. Cut later, inside the
// scan's data or just before its end marker, it passes through as it is, and readers show the
// picture as far as its data goes; the image says that it is cut short.
TEST_F(JpegBrokenTest, TruncatedFilesPassThroughOnceTheirScanHasBegun) {
  const size_t scan = test::FindMarker(good_, 0xDA);
  ASSERT_NE(scan, std::string::npos);
  const size_t scan_data = scan + 2 + (static_cast<uint8_t>(good_[scan + 2]) << 8 | static_cast<uint8_t>(good_[scan + 3]));
  ASSERT_LT(scan_data + 100, good_.size());
  TJPEGHeaderInfo info;
  for (size_t length = 0; length < good_.size(); ++length) {
    const bool usable = length >= scan_data;
    ASSERT_EQ(ParseJPEGHeader(good_.substr(0, length), info), usable) << "cut at " << length;
    EXPECT_EQ(info.width, usable ? 70 : 0);
    EXPECT_EQ(info.height, usable ? 46 : 0);
  }
  // A few of them through the whole loading path.
  for (size_t length : {size_t{3}, frame_ + 6, frame_ + 20, scan_data - 1}) {
    TPDFDocument document;
    document.NewDocument();
    EXPECT_EQ(AddJpeg(document, good_.substr(0, length)), nullptr) << "cut at " << length;
    EXPECT_TRUE(document.images.empty());
  }
  for (size_t length : {scan_data, good_.size() - 2}) {
    TPDFDocument document;
    document.NewDocument();
    const auto image = AddJpeg(document, good_.substr(0, length));
    ASSERT_NE(image, nullptr) << "cut at " << length;
    // The part that is there, closed with an end marker.
    EXPECT_TRUE(ImageStream(document, *image)->GetRawData() == good_.substr(0, length) + "\xFF\xD9");
    EXPECT_EQ(image->unreadable_reason.kind, FailureKind::Truncated);
    EXPECT_EQ(image->unreadable_reason.message, "JPEG data end without an end-of-image marker");
  }

  // Cut after two thirds of its data, the picture's top rows render like the whole file's.
  const std::string cut = good_.substr(0, scan_data + (good_.size() - scan_data) * 2 / 3);
  TPDFDocument document;
  document.NewDocument();
  const auto image = AddJpeg(document, cut);
  ASSERT_NE(image, nullptr);
  DrawOnPage(document, *image);
  const std::string pdf = dir_.File("cut.pdf");
  ASSERT_TRUE(SavePdf(document, pdf));
  // Closed with an end marker, the data decode in qpdf --check, which reports no warning.
  EXPECT_EQ(test::RunCommand(tool::kQpdf + " --check " + test::ShellQuote(pdf)), 0);
  int width = 0, height = 0, expected_width = 0, expected_height = 0;
  const std::string rendered = test::RenderPageRgb(pdf, 1, width, height);
  const std::string expected = test::DecodeImageRgb(dir_.File("good.jpg"), expected_width, expected_height);
  ASSERT_EQ(width, 70);
  ASSERT_EQ(height, 46);
  ASSERT_EQ(expected.size(), rendered.size());
  const size_t top_rows = 16 * 70 * 3;
  EXPECT_LT(MeanDifference(rendered.substr(0, top_rows), expected.substr(0, top_rows)), 3);
}

TEST_F(JpegBrokenTest, UnreadableFramesAndBrokenSegmentsGiveNoImage) {
  const size_t quantisation = test::FindMarker(good_, 0xDB);
  ASSERT_NE(quantisation, std::string::npos);
  const size_t huffman = test::FindMarker(good_, 0xC4);
  ASSERT_NE(huffman, std::string::npos);
  auto with = [&](size_t at, std::initializer_list<uint8_t> bytes) {
    std::string changed = good_;
    for (uint8_t b : bytes) changed[at++] = static_cast<char>(b);
    return changed;
  };
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"lossless frame", with(frame_ + 1, {0xC3})},
      {"12-bit samples", with(frame_ + 4, {12})},
      {"16-bit samples", with(frame_ + 4, {16})},
      {"no lines", with(frame_ + 5, {0, 0})},
      {"no samples per line", with(frame_ + 7, {0, 0})},
      {"two components", with(frame_ + 9, {2})},
      {"no components", with(frame_ + 9, {0})},
      {"arithmetic frame", with(frame_ + 1, {0xC9})},
      {"segment past the end", with(quantisation + 2, {0xFF, 0xFF})},
      {"segment length 0", with(quantisation + 2, {0, 0})},
      {"segment length 1", with(quantisation + 2, {0, 1})},
      {"frame length too short", with(frame_ + 2, {0, 7})},
      {"no marker after start", with(2, {0x00})},
      {"end marker before the frame", with(quantisation, {0xFF, 0xD9})},
      // Tables and frames that libjpeg's header reader refuses, and so every PDF reader.
      {"Huffman table of more than 256 codes", with(huffman + 5, {0xFF, 0xFF})},
      {"Huffman table index 4", with(huffman + 4, {0x04})},
      {"quantisation table index 4", with(quantisation + 4, {0x04})},
      {"65,501 samples per line", with(frame_ + 7, {0xFF, 0xDD})},
      {"65,535 lines", with(frame_ + 5, {0xFF, 0xFF})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TJPEGHeaderInfo info;
    EXPECT_FALSE(ParseJPEGHeader(c.bytes, info));
    EXPECT_EQ(info.width, 0);
    TPDFDocument document;
    document.NewDocument();
    EXPECT_EQ(AddJpeg(document, c.bytes), nullptr);
  }
  // 65,500 in both directions is the largest frame readers take.
  TJPEGHeaderInfo info;
  EXPECT_TRUE(ParseJPEGHeader(with(frame_ + 5, {0xFF, 0xDC, 0xFF, 0xDC}), info));
  EXPECT_EQ(info.width, 65500);
  EXPECT_EQ(info.height, 65500);
}

// libjpeg's header reader takes tables that decoders refuse only when they start the first scan:
// a Huffman table the scan codes with that is not defined (a progressive frame has no standard
// tables to fall back on), that codes more codes than fit or leaves no code of all ones, or a DC
// table coding a difference of more than 15 bits; a frame component whose quantisation table no
// segment defines; interleaved components of more than 10 blocks. Such a picture is refused.
// Decoders of a sequential frame fill Huffman slots 0 and 1 left empty with the standard tables;
// a broken table that the scan does not use, a table defined behind the frame header, 16-bit
// quantisation values and a scan naming a later frame component first are all taken.
TEST_F(JpegBrokenTest, FirstScansDecodersCannotStartGiveNoImage) {
  // ImageMagick's rose: quantisation tables 0 and 1, the frame (components 1, 2 and 3 of one block
  // each, the second and third with quantisation table 1), DC and AC tables 0 and 1 in segments of
  // their own, and one scan of all three components with DC and AC tables 0, 1 and 1.
  const size_t dc_table = test::FindMarker(good_, 0xC4);
  const size_t quantisation = test::FindMarker(good_, 0xDB);
  const size_t scan = test::FindMarker(good_, 0xDA);
  ASSERT_EQ(good_.substr(frame_ + 10, 9), std::string("\x01\x11\x00\x02\x11\x01\x03\x11\x01", 9));
  ASSERT_EQ(good_.substr(scan + 4, 7), std::string("\x03\x01\x00\x02\x11\x03\x11", 7));
  ASSERT_EQ(good_[dc_table + 4], '\x00');
  size_t dc_values = 0;
  for (size_t i = 0; i < 16; ++i) dc_values += static_cast<uint8_t>(good_[dc_table + 5 + i]);
  const size_t last_dc_value = dc_table + 4 + 17 + dc_values - 1;
  auto with = [&](std::string bytes, size_t at, std::initializer_list<uint8_t> values) {
    for (uint8_t b : values) bytes[at++] = static_cast<char>(b);
    return bytes;
  };
  auto in_front_of_scan = [&](const std::string& segment) {
    return good_.substr(0, scan) + segment + good_.substr(scan);
  };
  // A Huffman table segment of class and index `index` with codes of lengths 1 and 2.
  auto huffman_table = [](uint8_t index, uint8_t one_bit, uint8_t two_bits, const std::string& values) {
    std::string counts(16, '\0');
    counts[0] = static_cast<char>(one_bit);
    counts[1] = static_cast<char>(two_bits);
    std::string segment = "\xFF\xC4";
    test::PutWord(segment, static_cast<uint32_t>(2 + 1 + 16 + values.size()), true);
    return segment + static_cast<char>(index) + counts + values;
  };
  const std::string ac_table_3 = huffman_table(0x13, 1, 0, "\x01");
  // The file's quantisation table 0 with 16-bit values.
  std::string wide_quantisation("\xFF\xDB\x00\x83\x10", 5);
  for (size_t i = 0; i < 64; ++i) wide_quantisation += std::string(1, '\0') + good_[quantisation + 5 + i];
  const std::string wide = good_.substr(0, quantisation) + wide_quantisation + good_.substr(quantisation + 69);

  // Files whose Huffman tables are the standard ones, made without them.
  const std::string standard = test::MakeImage(dir_, "rose: -define jpeg:optimize-coding=false", "standard.jpg");
  const std::string progressive =
      test::MakeImage(dir_, "rose: -define jpeg:optimize-coding=false -interlace JPEG", "progressive.jpg");
  auto without_huffman_tables = [](std::string bytes) {
    for (size_t at; (at = test::FindMarker(bytes, 0xC4)) != std::string::npos;)
      bytes.erase(at, 2 + (static_cast<uint8_t>(bytes[at + 2]) << 8 | static_cast<uint8_t>(bytes[at + 3])));
    return bytes;
  };
  ASSERT_NE(test::FindMarker(standard, 0xC4), std::string::npos);
  ASSERT_NE(test::FindMarker(progressive, 0xC4), std::string::npos);

  const std::string refused = "JPEG first scan refused by decoders when they start";
  const struct {
    const char* name;
    std::string bytes;
    const char* reason;  // nullptr: the header is usable
  } cases[] = {
      {"DC table coding differences of 16 bits", with(good_, last_dc_value, {16}), refused.c_str()},
      {"AC table of more codes than fit, used by the scan", in_front_of_scan(huffman_table(0x10, 2, 0, "\x01\x02")),
       refused.c_str()},
      {"AC table leaving no code of all ones, used by the scan",
       in_front_of_scan(huffman_table(0x10, 1, 2, "\x01\x02\x03")), refused.c_str()},
      {"scan coding with DC table 2, never defined", with(good_, scan + 6, {0x20}), refused.c_str()},
      {"frame component of quantisation table 2, never defined", with(good_, frame_ + 15, {2}), refused.c_str()},
      {"frame component of quantisation table 4", with(good_, frame_ + 15, {4}), refused.c_str()},
      {"components of twelve blocks in one scan", with(good_, frame_ + 11, {0x22, 0x00, 0x02, 0x22, 0x01, 0x03, 0x22}),
       refused.c_str()},
      {"progressive file without Huffman tables", without_huffman_tables(progressive), refused.c_str()},
      // Refused by libjpeg's header reader.
      {"scan naming the third component second", with(good_, scan + 7, {3, 0x11, 2}),
       "JPEG tables refused by the decoder"},
      // Taken.
      {"DC table coding differences of 15 bits", with(good_, last_dc_value, {15}), nullptr},
      {"broken tables that the scan does not use",
       in_front_of_scan(huffman_table(0x03, 0, 1, "\x10") + huffman_table(0x13, 2, 0, "\x01\x02")), nullptr},
      {"scan coding with AC table 3, defined in front of it",
       with(in_front_of_scan(ac_table_3), scan + ac_table_3.size() + 6, {0x03}), nullptr},
      {"quantisation table 0 of 16-bit values", wide, nullptr},
      {"first frame component of quantisation table 1", with(good_, frame_ + 12, {1}), nullptr},
      {"scan of the third and the second component", with(good_, scan + 2, {0, 10, 2, 3, 0x11, 2, 0x11, 0, 0x3F, 0}),
       nullptr},
      {"standard Huffman tables", standard, nullptr},
      {"no Huffman tables: decoders use the standard ones", without_huffman_tables(standard), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TJPEGHeaderInfo info;
    Failure why;
    EXPECT_EQ(ParseJPEGHeader(c.bytes, info, &why), c.reason == nullptr);
    EXPECT_EQ(why.message, c.reason ? c.reason : "");
    TPDFDocument document;
    document.NewDocument();
    EXPECT_EQ(AddJpeg(document, c.bytes) != nullptr, c.reason == nullptr);
  }
}

TEST_F(JpegBrokenTest, LosslessAndDeepFramesAreRecognisedBeforeBeingRefused) {
  TJPEGHeaderInfo info;
  std::string lossless = good_;
  lossless[frame_ + 1] = '\xC3';
  EXPECT_FALSE(ParseJPEGHeader(lossless, info));
  EXPECT_EQ(info.frame_marker, 0xC3);
  std::string deep = good_;
  deep[frame_ + 4] = 12;
  EXPECT_FALSE(ParseJPEGHeader(deep, info));
  EXPECT_EQ(info.frame_marker, 0xC0);
  EXPECT_EQ(info.precision, 12);
}

TEST_F(JpegBrokenTest, FillBytesRestartMarkersAndTrailingBytesAreAccepted) {
  std::string padded = good_;
  padded.insert(frame_, "\xFF\xFF\xFF\xD0", 4);  // fill bytes, then a marker without a segment
  padded += "trailing bytes";
  TPDFDocument document;
  document.NewDocument();
  const auto image = AddJpeg(document, padded);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 70);
  EXPECT_TRUE(ImageStream(document, *image)->GetRawData() == padded);
  EXPECT_FALSE(image->unreadable_reason);

  TJPEGHeaderInfo info;
  EXPECT_FALSE(ParseJPEGHeader(std::string("\xFF\xD8\xFF", 3), info));
  EXPECT_FALSE(ParseJPEGHeader(std::string("\xFF\xD8\xFF\xD0", 4), info));
}

// The end marker is looked for behind the first scan's start: what trails it (a camera's
// trailer, padding of zero or FF bytes) does not hide it, and an end marker in a segment before
// the scan (here a comment holding a thumbnail's end) does not stand in for it.
TEST_F(JpegBrokenTest, EndOfImageMarkerBehindTheScan) {
  const std::string thumbnail_end = std::string("\xFF\xFE\x00\x06", 4) + "\xFF\xD9\xFF\xD9";
  std::string with_comment = good_;
  with_comment.insert(frame_, thumbnail_end);
  const std::string cut = good_.substr(0, good_.size() - 2);
  const struct {
    const char* what;
    std::string bytes;
    bool whole;
  } cases[] = {
      {"whole", good_, true},
      {"trailer", good_ + "Exif trailer: \xFF\x00\xFF\xD8 of another picture", true},
      {"zero padding", good_ + std::string(4096, '\0'), true},
      {"FF padding", good_ + std::string(512, '\xFF'), true},
      {"long trailer", good_ + std::string(100000, 'x'), true},
      {"no end marker", cut, false},
      {"end marker cut in half", good_.substr(0, good_.size() - 1), false},
      {"no end marker, zero padding", cut + std::string(4096, '\0'), false},
      {"no end marker, FF padding", cut + std::string(512, '\xFF'), false},
      {"no end marker, long padding", cut + std::string(100000, '\0'), false},
      {"comment with an end marker, then no end marker", with_comment.substr(0, with_comment.size() - 2), false},
      {"comment with an end marker, whole", with_comment, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TJPEGHeaderInfo info;
    ASSERT_TRUE(ParseJPEGHeader(c.bytes, info));
    ASSERT_GT(info.scan_data, size_t(frame_));
    EXPECT_EQ(JPEGHasEndOfImage(c.bytes, info), c.whole);
    TPDFDocument document;
    document.NewDocument();
    const auto image = AddJpeg(document, c.bytes);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(bool(image->unreadable_reason), !c.whole);
  }
}

// ImageMagick's progressive rose, and where its first scan, the Huffman table in front of its
// second scan and that scan begin. Markers are found by their bytes: inside compressed data an
// FF byte is followed by 00 or a restart code, never by DA or C4.
// A file, and how many of its bytes are kept in front of the end marker added (kWholeFile: the
// file passes whole).
struct DataEndCase {
  const char* what;
  std::string bytes;
  size_t kept;
};
constexpr size_t kWholeFile = std::string::npos;

struct ProgressiveRose {
  std::string whole;
  size_t first_scan = 0, table = 0, scan = 0;

  // The file with `segments` put in front of the table.
  std::string With(const std::string& segments) const {
    std::string bytes = whole;
    bytes.insert(table, segments);
    return bytes;
  }
};

bool MakeProgressiveRose(TempDir& dir, ProgressiveRose& rose) {
  rose.whole = test::MakeImage(dir, "rose: -interlace JPEG", "progressive.jpg");
  rose.first_scan = rose.whole.find("\xFF\xDA");
  rose.table = rose.whole.find("\xFF\xC4", rose.first_scan);
  rose.scan = rose.whole.find("\xFF\xDA", rose.first_scan + 2);
  return !rose.whole.empty() && rose.scan != std::string::npos && rose.table < rose.scan;
}

// The image of `bytes` passes the file through as it is (`kept` npos, no reason given) or its
// first `kept` bytes closed with an end marker (the reason of the kind given); its stream
// decodes in qpdf --check without a warning.
void ExpectPassedThrough(TempDir& dir, const std::string& bytes, size_t kept, FailureKind reason) {
  TPDFDocument document;
  document.NewDocument();
  const auto image = AddJpeg(document, bytes);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->unreadable_reason.kind, kept == std::string::npos ? FailureKind::None : reason);
  const std::string expected = kept == std::string::npos ? bytes : bytes.substr(0, kept) + "\xFF\xD9";
  EXPECT_TRUE(ImageStream(document, *image)->GetRawData() == expected);
  DrawOnPage(document, *image);
  const std::string pdf = dir.File("progressive.pdf");
  ASSERT_TRUE(SavePdf(document, pdf));
  std::string report;
  EXPECT_TRUE(test::QpdfCheckClean(pdf, &report)) << report;
}

// The walk over `bytes` stops in front of a segment that decoders refuse, `kept` bytes in
// (npos: it reaches the end marker), and the image holds what it keeps.
void ExpectEndInFrontOfRefusal(TempDir& dir, const std::string& bytes, size_t kept) {
  const bool damaged = kept != std::string::npos;
  TJPEGHeaderInfo info;
  ASSERT_TRUE(ParseJPEGHeader(bytes, info));
  const TJPEGDataEnd end = FindJPEGDataEnd(bytes, info.scan_data, info.decoder);
  EXPECT_EQ(end.has_end_of_image, !damaged);
  EXPECT_EQ(end.damaged, damaged);
  EXPECT_EQ(end.complete_size, damaged ? kept : bytes.size());
  ExpectPassedThrough(dir, bytes, kept, FailureKind::Malformed);
}

// A progressive file is a series of scans with tables between them. Cut inside one of those
// segments (a later scan's header, a table), it is closed in front of that segment, as an end
// marker inside it would leave readers a broken segment, and in front of stray bytes between the
// segments before it, of which readers would warn (also when the file ends inside them); cut
// inside compressed data it keeps them. An end marker inside a segment between the scans is not the image's end.
TEST(JpegProgressive, CutFilesAreClosedBehindTheirLastWholeSegment) {
  TempDir dir;
  ProgressiveRose rose;
  ASSERT_TRUE(MakeProgressiveRose(dir, rose));
  const std::string& whole = rose.whole;
  const size_t table = rose.table, scan = rose.scan;
  const size_t scan_data = scan + 2 + (static_cast<uint8_t>(whole[scan + 2]) << 8 | static_cast<uint8_t>(whole[scan + 3]));
  ASSERT_LT(scan_data + 40, whole.size());
  const auto with = [&](const std::string& segments) { return rose.With(segments); };
  const std::string comment_end = std::string("\xFF\xFE\x00\x06\xFF\xD9\xFF\xD9", 8);
  const std::string application_end = std::string("\xFF\xE5\x00\x04\xFF\xD9", 6);
  const std::string restart_and_lines = std::string("\xFF\xDD\x00\x04\x00\x00\xFF\xDC\x00\x04\x00\x2E", 12);
  const std::string short_comment = std::string("\xFF\xFE\x00\x01", 4);  // decoders skip its length field
  const DataEndCase cases[] = {
      {"whole", whole, kWholeFile},
      {"end marker right behind the first scan", whole.substr(0, table) + "\xFF\xD9", kWholeFile},
      {"comment holding an end marker", with(comment_end), kWholeFile},
      {"restart interval and number of lines between scans", with(restart_and_lines), kWholeFile},
      {"comment of length 1", with(short_comment), kWholeFile},
      {"fill bytes in front of a table", with("\xFF\xFF"), kWholeFile},
      {"cut in a later scan's header", whole.substr(0, scan + 7), scan},
      {"cut in a later scan's length field", whole.substr(0, scan + 3), scan},
      {"cut behind a later scan's marker", whole.substr(0, scan + 2), scan},
      {"cut behind a later scan's fill byte", whole.substr(0, scan + 1), scan + 1},
      {"cut in a table between scans", whole.substr(0, table + 10), table},
      {"cut in a table's length field", whole.substr(0, table + 3), table},
      {"cut in a table behind fill bytes", with("\xFF\xFF").substr(0, table + 8), table},
      {"table running past the end", with("\xFF\xC4\xFF\xFF"), table},
      {"cut in a restart interval", with(restart_and_lines).substr(0, table + 5), table},
      {"cut in a table behind a comment and stray bytes", with(short_comment + "stray").substr(0, table + 4 + 5 + 3),
       table + 4},
      {"cut in stray bytes behind a comment", with(short_comment + "stray").substr(0, table + 4 + 3), table + 4},
      {"cut behind a comment that follows stray bytes",
       with(short_comment + "stray" + short_comment).substr(0, table + 4 + 5 + 4), table + 4},
      {"cut behind a table", whole.substr(0, scan), scan},
      {"cut behind a later scan's header", whole.substr(0, scan_data), scan_data},
      {"cut in a later scan's data", whole.substr(0, scan_data + 40), scan_data + 40},
      {"comment holding an end marker, cut in a later scan", with(comment_end).substr(0, scan_data + 48), scan_data + 48},
      {"comment holding an end marker, cut behind it", with(comment_end).substr(0, table + 6), table},
      {"application block holding an end marker, cut in a later scan",
       with(application_end).substr(0, scan_data + 46), scan_data + 46},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TJPEGHeaderInfo info;
    ASSERT_TRUE(ParseJPEGHeader(c.bytes, info));
    EXPECT_EQ(info.frame_marker, 0xC2);
    EXPECT_EQ(JPEGHasEndOfImage(c.bytes, info), c.kept == kWholeFile);
    ExpectPassedThrough(dir, c.bytes, c.kept, FailureKind::Truncated);
  }
}

// Behind the first scan, decoders refuse a segment whose length cannot hold its content (a scan
// header of other than 6 bytes and 2 per component, a restart interval of other than 4 bytes,
// Huffman or quantisation tables too short for one table, arithmetic conditioning values of an
// odd length), and a start of image or a frame header. The file is closed in front of such a
// segment, as in front of a segment cut short, and the image says it is damaged. Segments that
// decoders take as they are (comments and application blocks of any length, empty tables, a
// table between scans) leave the file whole.
TEST(JpegProgressive, SegmentsDecodersRefuseEndTheDataInFrontOfThem) {
  TempDir dir;
  ProgressiveRose rose;
  ASSERT_TRUE(MakeProgressiveRose(dir, rose));
  const std::string& whole = rose.whole;
  const size_t first_scan = rose.first_scan, table = rose.table, scan = rose.scan;
  ASSERT_EQ(whole.substr(scan + 2, 3), std::string("\x00\x08\x01", 3)) << "a scan of one component";
  const size_t frame = whole.find("\xFF\xC2");
  const size_t quantisation = whole.find("\xFF\xDB\x00\x43");  // one table of 8-bit values
  ASSERT_LT(frame, first_scan);
  ASSERT_LT(quantisation, first_scan);
  const std::string frame_header = whole.substr(frame, 2 + 17);  // three components
  const std::string quantisation_table = whole.substr(quantisation, 2 + 67);
  std::string baseline_frame = frame_header;
  baseline_frame[1] = '\xC0';

  // The segment at `at` with `length` in its length field.
  auto with_length = [](std::string bytes, size_t at, uint32_t length) {
    bytes[at + 2] = static_cast<char>(length >> 8);
    bytes[at + 3] = static_cast<char>(length & 0xFF);
    return bytes;
  };
  // Segments put in front of the table, or `segment` with `length` in its length field.
  const auto with = [&](const std::string& segment) { return rose.With(segment); };
  auto with_segment = [&](const std::string& segment, uint32_t length) {
    return with(with_length(segment, 0, length));
  };
  // The Huffman table segment in front of the second scan: its length, one count more, and the
  // segment holding its table twice.
  const size_t table_length = static_cast<uint8_t>(whole[table + 2]) << 8 | static_cast<uint8_t>(whole[table + 3]);
  std::string more_values = whole;
  more_values[table + 5 + 1] = static_cast<char>(more_values[table + 5 + 1] + 1);
  const std::string table_segment = whole.substr(table, 2 + table_length);
  std::string two_tables = whole;
  two_tables.replace(table, table_segment.size(),
                     with_length(table_segment + table_segment.substr(4), 0, uint32_t(2 * table_length - 2)));
  std::string wide_quantisation_table = with_length(quantisation_table, 0, 2 + 1 + 128);
  wide_quantisation_table[4] = '\x10';
  wide_quantisation_table += std::string(64, '\x01');
  const std::string restart_interval("\xFF\xDD\x00\x04\x00\x00", 6);
  const std::string conditioning("\xFF\xCC\x00\x04\x00\x10\x01\x01", 8);
  const std::string comment(
      "\xFF\xFE\x00\x04"
      "ab",
      6);
  const DataEndCase cases[] = {
      {"Huffman table of length 0", with_length(whole, table, 0), table},
      {"Huffman table of length 1", with_length(whole, table, 1), table},
      {"Huffman table of length 3", with_length(whole, table, 3), table},
      {"Huffman table one byte short of its code counts", with_length(whole, table, 18), table},
      {"Huffman table one byte short of its values", with_length(whole, table, table_length - 1), table},
      {"Huffman table one byte longer than its values", with_length(whole, table, table_length + 1), table},
      {"Huffman table counting one value more", more_values, table},
      {"scan header of length 0", with_length(whole, scan, 0), scan},
      {"scan header of length 1", with_length(whole, scan, 1), scan},
      {"scan header of length 2", with_length(whole, scan, 2), scan},
      {"scan header of length 3", with_length(whole, scan, 3), scan},
      {"scan header one byte short", with_length(whole, scan, 7), scan},
      {"scan header one byte long", with_length(whole, scan, 9), scan},
      {"scan header of no components", with_length(whole, scan, 6).replace(scan + 4, 1, 1, '\0'), scan},
      {"scan header of five components", with_length(whole, scan, 16).replace(scan + 4, 1, 1, '\5'), scan},
      {"quantisation table of length 0", with_segment(quantisation_table, 0), table},
      {"quantisation table of length 1", with_segment(quantisation_table, 1), table},
      {"quantisation table of length 3", with_segment(quantisation_table, 3), table},
      {"quantisation table one value short", with_segment(quantisation_table, 66), table},
      {"quantisation table one byte long", with(with_length(quantisation_table, 0, 68) + "\x01"), table},
      {"restart interval of length 0", with_segment(restart_interval, 0), table},
      {"restart interval of length 1", with_segment(restart_interval, 1), table},
      {"restart interval of length 2", with_segment(restart_interval, 2), table},
      {"restart interval of length 3", with_segment(restart_interval, 3), table},
      {"restart interval of length 5", with_segment(restart_interval, 5), table},
      {"arithmetic conditioning of length 0", with_segment(conditioning, 0), table},
      {"arithmetic conditioning of length 1", with_segment(conditioning, 1), table},
      {"arithmetic conditioning of length 3", with_segment(conditioning, 3), table},
      {"restart interval of length 2 behind a comment", with(comment + with_length(restart_interval, 0, 2)),
       table + comment.size()},
      {"Huffman table of length 0 behind a comment and stray bytes",
       with(comment + "stray" + std::string("\xFF\xC4\x00\x00", 4)), table + comment.size()},
      {"Huffman table of length 0 behind a comment, a restart marker and stray bytes",
       with(comment + "\xFF\xD0stray" + std::string("\xFF\xC4\x00\x00", 4)), table + comment.size() + 2},
      {"start of image", with("\xFF\xD8"), table},
      {"start of image behind fill bytes", with("\xFF\xFF\xD8"), table},
      {"the frame header again", with(frame_header), table},
      {"a baseline frame header", with(baseline_frame), table},
      // Codes decoders do not know, with a length as segments have, and one in compressed data.
      {"reserved marker 35", with(std::string("\xFF\x35\x00\x04\x00\x00", 6)), table},
      {"extension frame header C8", with(std::string("\xFF\xC8\x00\x04\x00\x00", 6)), table},
      {"hierarchical progression DE", with(std::string("\xFF\xDE\x00\x04\x00\x00", 6)), table},
      {"extension marker F0", with(std::string("\xFF\xF0\x00\x04\x00\x00", 6)), table},
      {"reserved marker in the first scan's data", whole.substr(0, table - 2) + "\xFF\x35" + whole.substr(table),
       table - 2},
      {"comment of length 0", with(std::string("\xFF\xFE\x00\x00", 4)), kWholeFile},
      {"comment of length 2", with(std::string("\xFF\xFE\x00\x02", 4)), kWholeFile},
      {"application block",
       with(std::string("\xFF\xE5\x00\x06"
                        "abcd",
                        8)),
       kWholeFile},
      {"number of lines of length 0", with(std::string("\xFF\xDC\x00\x00", 4)), kWholeFile},
      {"empty Huffman table segment", with(std::string("\xFF\xC4\x00\x02", 4)), kWholeFile},
      {"empty quantisation table segment", with(std::string("\xFF\xDB\x00\x02", 4)), kWholeFile},
      {"empty arithmetic conditioning segment", with(std::string("\xFF\xCC\x00\x02", 4)), kWholeFile},
      {"quantisation table", with(quantisation_table), kWholeFile},
      {"quantisation table of 16-bit values", with(wide_quantisation_table), kWholeFile},
      {"two Huffman tables in one segment", two_tables, kWholeFile},
      {"restart interval", with(restart_interval), kWholeFile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectEndInFrontOfRefusal(dir, c.bytes, c.kept);
  }
}

// Behind the first scan, decoders also refuse what a segment of a fitting length holds: Huffman
// tables of a class above 1 or an index above 3, quantisation tables of an index above 3,
// arithmetic conditioning of an index above 31 or a DC lower bound above the upper one; and a
// scan they cannot start: one naming a component the frame lacks, twice, or before a component
// that comes earlier in the frame, progression values a progressive frame does not allow, or a
// Huffman table it codes with that no segment defined or that does not make a code (more codes
// than fit, none left of all ones). The data end in front of the segment or scan, and in front of
// stray bytes left between the segments before it since the last scan's data. Decoders take tables a scan does not
// code with, whatever they hold, and tables named by scans that code with none.
TEST(JpegProgressive, ContentDecodersRefuseEndsTheDataInFrontOfIt) {
  TempDir dir;
  ProgressiveRose rose;
  ASSERT_TRUE(MakeProgressiveRose(dir, rose));
  const std::string& whole = rose.whole;
  const size_t table = rose.table, scan = rose.scan;
  // The second scan: AC coefficients 1 to 5 of component 1, Al 2, coded with AC table 0 that
  // the table in front of it defines; later a DC refinement of all three components.
  ASSERT_EQ(whole.substr(table + 4, 1), std::string(1, '\x10'));
  ASSERT_EQ(whole.substr(scan + 2, 8), std::string("\x00\x08\x01\x01\x00\x01\x05\x02", 8));
  const size_t refinement = whole.find(std::string("\xFF\xDA\x00\x0C\x03\x01\x00\x02\x00\x03\x00\x00\x00\x10", 14));
  ASSERT_NE(refinement, std::string::npos);
  auto with = [](std::string bytes, size_t at, std::initializer_list<uint8_t> values) {
    for (uint8_t b : values) bytes[at++] = static_cast<char>(b);
    return bytes;
  };
  auto in_front_of_scan = [&](const std::string& segment) {
    return whole.substr(0, scan) + segment + whole.substr(scan);
  };
  const auto in_front_of_table = [&](const std::string& segment) { return rose.With(segment); };
  // A segment of `code` holding `body`.
  auto segment = [](uint8_t code, const std::string& body) {
    std::string bytes = "\xFF";
    bytes += static_cast<char>(code);
    test::PutWord(bytes, static_cast<uint32_t>(2 + body.size()), true);
    return bytes + body;
  };
  // A Huffman table of class and index `index` with codes of lengths 1 and 2.
  auto huffman_table = [&](uint8_t index, uint8_t one_bit, uint8_t two_bits, const std::string& values) {
    std::string counts(16, '\0');
    counts[0] = static_cast<char>(one_bit);
    counts[1] = static_cast<char>(two_bits);
    return segment(0xC4, static_cast<char>(index) + counts + values);
  };
  const std::string too_many_codes = huffman_table(0x10, 2, 0, "\x01\x02");
  const std::string no_code_of_ones = huffman_table(0x10, 1, 2, "\x01\x02\x03");
  const std::string ones(64, '\x01');
  std::string empty_table_then_stray = whole;  // the table's length says 2: its tables are stray bytes
  empty_table_then_stray[table + 2] = 0;
  empty_table_then_stray[table + 3] = 2;
  // The same, with a comment and an application segment between the stray bytes and the scan.
  const std::string stray_then_segments =
      empty_table_then_stray.substr(0, scan) + segment(0xFE, "note") + segment(0xE5, "app") +
      empty_table_then_stray.substr(scan);
  const DataEndCase cases[] = {
      {"scan of component 9, which the frame lacks", with(whole, scan + 5, {9}), scan},
      {"scan naming component 1 twice", with(whole, refinement + 7, {1}), refinement},
      {"scan naming component 2 before component 1", with(whole, refinement + 5, {2, 0, 1}), refinement},
      {"AC scan of Ss 32 and Se 5", with(whole, scan + 7, {32, 5}), scan},
      {"AC scan up to coefficient 64", with(whole, scan + 8, {64}), scan},
      {"AC scan of three components", with(whole, refinement + 11, {1, 1}), refinement},
      {"DC scan up to coefficient 1", with(whole, refinement + 12, {1}), refinement},
      {"refinement of Ah 2 and Al 0", with(whole, refinement + 13, {0x20}), refinement},
      {"Al 14", with(whole, scan + 9, {0x0E}), scan},
      {"Huffman table of class 2", with(whole, table + 4, {0x20}), table},
      {"Huffman table of class 3", with(whole, table + 4, {0x30}), table},
      {"AC Huffman table 4", with(whole, table + 4, {0x14}), table},
      {"quantisation table 5", in_front_of_table(segment(0xDB, "\x05" + ones)), table},
      {"arithmetic conditioning of index 32", in_front_of_table(segment(0xCC, "\x20\x05")), table},
      {"arithmetic DC conditioning of lower bound 2 and upper bound 1",
       in_front_of_table(segment(0xCC, std::string("\x00\x12", 2))), table},
      {"scan coding with AC table 2, never defined", with(whole, scan + 6, {0x02}), scan},
      {"scan coding with AC table 0 of more codes than fit", in_front_of_scan(too_many_codes),
       scan + too_many_codes.size()},
      {"scan coding with AC table 0 leaving no code of all ones", in_front_of_scan(no_code_of_ones),
       scan + no_code_of_ones.size()},
      {"scan whose table was left as stray bytes behind an empty table segment", empty_table_then_stray, table + 4},
      {"the same scan behind a comment and an application segment that follow the stray bytes",
       stray_then_segments, table + 4},
      {"DC scans naming tables never defined, which they do not code with",
       with(whole, refinement + 6, {0x33, 2, 0x33, 3, 0x33}), kWholeFile},
      {"AC scan naming DC table 3, never defined", with(whole, scan + 6, {0x30}), kWholeFile},
      {"Al 13", with(whole, scan + 9, {0x0D}), kWholeFile},
      {"broken tables no scan codes with",
       in_front_of_table(huffman_table(0x03, 0, 1, "\x10") + huffman_table(0x13, 2, 0, "\x01\x02")), kWholeFile},
      {"DC table 0 coding differences of 16 bits, with no first DC scan behind it",
       in_front_of_table(huffman_table(0x00, 0, 1, "\x10")), kWholeFile},
      {"quantisation table 3", in_front_of_table(segment(0xDB, "\x03" + ones)), kWholeFile},
      {"arithmetic conditioning of index 31 and of equal DC bounds",
       in_front_of_table(segment(0xCC, std::string("\x1F\x05\x00\x11", 4))), kWholeFile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectEndInFrontOfRefusal(dir, c.bytes, c.kept);
  }
}

// Decoders take a component's quantisation table when its first scan starts, and code with a
// scan's Huffman tables when it starts: tables may come between the scans for the scans behind
// them. A component whose quantisation table is not defined by its first scan ends the data in
// front of that scan. Decoders of a sequential frame use the standard tables for Huffman slots 0
// and 1 that no segment defined (cjpeg writes the standard tables of slot 1 in front of the
// scans that use them); other slots have no standard tables.
TEST(JpegScans, TablesMayArriveUpToTheScanThatUsesThem) {
  TempDir dir;
  // One scan per component; and progressive, with the DC coefficients of component 1 alone
  // first, then those of components 2 and 3, then the AC coefficients of each.
  const std::string sequential = test::MakeScannedRose(dir, "0;\n1;\n2;\n", "sequential.jpg");
  const std::string progressive = test::MakeScannedRose(
      dir, "0: 0 0 0 0;\n1 2: 0 0 0 0;\n0: 1 63 0 0;\n1: 1 63 0 0;\n2: 1 63 0 0;\n", "progressive.jpg");
  ASSERT_FALSE(sequential.empty());
  ASSERT_FALSE(progressive.empty());
  // Quantisation table 1 (of components 2 and 3) as its own segment, in front of the frame.
  const size_t table_1 = sequential.find(std::string("\xFF\xDB\x00\x43\x01", 5));
  ASSERT_LT(table_1, test::FindMarker(sequential, 0xC0));
  ASSERT_EQ(progressive.substr(table_1, 5), sequential.substr(table_1, 5));
  const std::string quantisation_1 = sequential.substr(table_1, 69);
  auto without_table_1 = [&](const std::string& bytes) {
    return bytes.substr(0, table_1) + bytes.substr(table_1 + 69);
  };
  // The second scan, and what lies between the first scan's data and it.
  auto second_scan = [](const std::string& bytes) { return bytes.find("\xFF\xDA", bytes.find("\xFF\xDA") + 2); };
  auto behind_first_scan = [](const std::string& bytes) { return bytes.find("\xFF\xC4", bytes.find("\xFF\xDA")); };
  auto with_table_1_at = [&](const std::string& bytes, size_t at) {
    const std::string moved = without_table_1(bytes);
    return moved.substr(0, at - 69) + quantisation_1 + moved.substr(at - 69);
  };
  const std::string sequential_without = without_table_1(sequential);
  const std::string progressive_without = without_table_1(progressive);
  const size_t slot_1_tables = behind_first_scan(sequential);
  ASSERT_EQ(sequential.substr(slot_1_tables, 5), std::string("\xFF\xC4\x00\x1F\x01", 5));
  const std::string standard_slot_1 = sequential.substr(0, slot_1_tables) + sequential.substr(second_scan(sequential));
  std::string dc_table_2 = sequential;
  ASSERT_EQ(dc_table_2.substr(second_scan(sequential) + 4, 3), std::string("\x01\x02\x11", 3));
  dc_table_2[second_scan(sequential) + 6] = '\x21';
  const DataEndCase cases[] = {
      {"sequential", sequential, kWholeFile},
      {"sequential, quantisation table 1 in front of the second scan",
       with_table_1_at(sequential, second_scan(sequential)), kWholeFile},
      {"sequential without quantisation table 1", sequential_without, second_scan(sequential_without)},
      {"sequential, Huffman tables 1 left to the standard ones", standard_slot_1, kWholeFile},
      {"sequential, second scan coding with DC table 2", dc_table_2, second_scan(sequential)},
      {"progressive", progressive, kWholeFile},
      {"progressive, quantisation table 1 behind the first scan",
       with_table_1_at(progressive, behind_first_scan(progressive)), kWholeFile},
      {"progressive without quantisation table 1", progressive_without, second_scan(progressive_without)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectEndInFrontOfRefusal(dir, c.bytes, c.kept);
  }
}

TEST_F(JpegBrokenTest, RandomByteDamageNeverCrashes) {
  // Bytes of the header changed one at a time: any answer is fine, but a usable header still
  // describes a frame the writer accepts.
  const size_t end = std::min(good_.size(), frame_ + 40);
  for (size_t at = 2; at < end; ++at) {
    for (uint8_t value : {0x00, 0x01, 0x7F, 0xC3, 0xD9, 0xFF}) {
      std::string damaged = good_;
      damaged[at] = static_cast<char>(value);
      TJPEGHeaderInfo info;
      if (ParseJPEGHeader(damaged, info)) {
        EXPECT_GT(info.width, 0);
        EXPECT_GT(info.height, 0);
        EXPECT_EQ(info.precision, 8);
      }
    }
  }
}

}  // namespace
}  // namespace kestrane
