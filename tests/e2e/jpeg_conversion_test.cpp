// JPEG conversions through the exports, as a host program calls them (dlopen of the built
// library), checked from outside: page sizes with pdfinfo, placement and colours by rendering
// with pdftocairo at 72 dpi, encryption with qpdf, the picture against ImageMagick's decode and
// the embedded stream against the file.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/library_exports.h"
#include "support/test_support.h"
#include "support/tool_paths.h"

namespace tool = kestrane::test::tool;

namespace {

using namespace kestrane::test;

// The 24 arguments with a host program's defaults: yellow background, centred, no border.
struct Args {
  std::string source, target;
  int tiff_page = 0;
  const char* title = "The title";
  const char* author = "The author";
  const char* subject = "The subject";
  const char* keywords = "The keywords";
  int border = 0;
  const char* paper = "";
  int width = 0, height = 0;
  const char* red = "1";
  const char* green = "1";
  const char* blue = "0";
  int position = 1, transparency = 0, compress = 0;
  int printing = 0, copying = 0, changing = 0, comments = 0;
  int encryption = 0;
  const char* master = "owner";
  const char* user = "user";

  int Run() const {
    return Conversion{.source = source,
                      .target = target,
                      .tiff_page = tiff_page,
                      .title = Maybe(title),
                      .author = Maybe(author),
                      .subject = Maybe(subject),
                      .keywords = Maybe(keywords),
                      .border = border,
                      .paper_format = Maybe(paper),
                      .width = width,
                      .height = height,
                      .red = Maybe(red),
                      .green = Maybe(green),
                      .blue = Maybe(blue),
                      .position = position,
                      .transparency = transparency,
                      .compress = compress,
                      .printing = printing,
                      .copying = copying,
                      .changing = changing,
                      .comments = comments,
                      .encryption = encryption,
                      .master_password = Maybe(master),
                      .user_password = Maybe(user)}
        .Run();
  }

 private:
  using Text = Conversion::Text;
  static Text Maybe(const char* text) { return text ? Text(text) : Text(); }
};

struct Box {
  double left = 0, top = 0, right = 0, bottom = 0;  // pixels, right and bottom exclusive
  bool found = false;
};

struct Pixels {
  std::string rgb;
  int width = 0, height = 0;
  std::array<int, 3> At(int x, int y) const {
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    return {static_cast<unsigned char>(rgb[at]), static_cast<unsigned char>(rgb[at + 1]),
            static_cast<unsigned char>(rgb[at + 2])};
  }
  // Bounding box of the blue pixels (the test image is pure blue, the background yellow).
  Box BlueBox() const {
    Box box;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const auto p = At(x, y);
        if (p[2] < 128 || p[0] > 128) continue;
        if (!box.found) box = {double(x), double(y), double(x + 1), double(y + 1), true};
        box.left = std::min(box.left, double(x));
        box.top = std::min(box.top, double(y));
        box.right = std::max(box.right, double(x + 1));
        box.bottom = std::max(box.bottom, double(y + 1));
      }
    return box;
  }
};

Pixels Render(const std::string& pdf, int page = 1, const std::string& password = "") {
  Pixels pixels;
  pixels.rgb = RenderPageRgb(pdf, page, pixels.width, pixels.height, password);
  return pixels;
}

// Page sizes (width, height) from pdfinfo's MediaBox lines.
std::vector<std::array<double, 2>> MediaBoxes(const std::string& pdf, const std::string& password = "") {
  std::string out;
  std::string command = tool::kPdfInfo + " -box -f 1 -l 1000 ";
  if (!password.empty()) command += "-upw " + ShellQuote(password) + " ";
  RunCommand(command + ShellQuote(pdf) + " 2>/dev/null", &out);
  std::vector<std::array<double, 2>> boxes;
  for (size_t at = out.find("MediaBox:"); at != std::string::npos; at = out.find("MediaBox:", at + 1)) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (std::sscanf(out.c_str() + at + 9, "%lf %lf %lf %lf", &x0, &y0, &x1, &y1) == 4)
      boxes.push_back({x1 - x0, y1 - y0});
  }
  return boxes;
}

std::string InfoField(const std::string& info, const std::string& field) {
  const size_t at = info.find(field + ":");
  if (at == std::string::npos) return {};
  size_t value = at + field.size() + 1;
  while (value < info.size() && info[value] == ' ') ++value;
  return info.substr(value, info.find('\n', value) - value);
}

class JpegConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(LoadVorlenta(), nullptr);
    target_ = dir_.File("out.pdf");
  }
  // A pure blue JPEG of the given size.
  std::string BlueJpeg(int width, int height) {
    const std::string path = dir_.File("blue" + std::to_string(width) + "x" + std::to_string(height) + ".JPG");
    if (!FileExists(path)) {
      EXPECT_EQ(RunCommand(tool::kConvert + " -size " + std::to_string(width) + "x" + std::to_string(height) +
                           " xc:'#0000ff' -quality 95 " + ShellQuote(path)),
                0);
    }
    return path;
  }
  Args Base(const std::string& source) {
    Args args;
    args.source = source;
    args.target = target_;
    return args;
  }
  void ExpectClean(const std::string& password = "") {
    std::string report;
    EXPECT_TRUE(QpdfCheckClean(target_, &report, password)) << report;
  }

  TempDir dir_;
  std::string target_;
};

// Page size and image placement without a paper name.
TEST_F(JpegConversionTest, PlacementWithoutPaper) {
  struct Case {
    const char* what;
    int image_w, image_h, border, width, height, position;
    double page_w, page_h;
    Box image;  // expected blue box; found == false: no image pixels at all
  };
  const Case cases[] = {
      {"top, b/4 below the edge", 100, 50, 10, 0, 0, 0, 120, 70, {10, 2, 110, 52, true}},
      {"centred", 100, 50, 10, 0, 0, 1, 120, 70, {10, 10, 110, 60, true}},
      {"below a full border", 100, 50, 10, 0, 0, 2, 120, 70, {10, 10, 110, 60, true}},
      {"border beyond the image halves its short side", 100, 50, 60, 0, 0, 1, 150, 100, {25, 25, 125, 75, true}},
      {"caller's area stretches the image", 100, 50, 10, 200, 80, 1, 220, 100, {10, 10, 210, 90, true}},
  };  // arguments that leave no room for the picture are refused (tests/library/result_codes_test.cpp)
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Args args = Base(BlueJpeg(c.image_w, c.image_h));
    args.border = c.border;
    args.width = c.width;
    args.height = c.height;
    args.position = c.position;
    ASSERT_EQ(args.Run(), 1);
    ExpectClean();
    const auto boxes = MediaBoxes(target_);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NEAR(boxes[0][0], c.page_w, 0.01);
    EXPECT_NEAR(boxes[0][1], c.page_h, 0.01);
    const Box found = Render(target_).BlueBox();
    EXPECT_EQ(found.found, c.image.found);
    if (!c.image.found) continue;
    EXPECT_NEAR(found.left, c.image.left, 1);
    EXPECT_NEAR(found.top, c.image.top, 1);
    EXPECT_NEAR(found.right, c.image.right, 1);
    EXPECT_NEAR(found.bottom, c.image.bottom, 1);
  }
}

// The paper table, LANDSCAPE and LEDGER, the trimmed name and an unknown name.
TEST_F(JpegConversionTest, PaperSizes) {
  struct Case {
    const char* paper;
    double page_w, page_h;
  };
  const Case cases[] = {
      {"A4", 595.2756, 841.8898},          {"  a4 ", 595.2756, 841.8898},  {"A4 LANDSCAPE", 841.8898, 595.2756},
      {"landscape a4", 841.8898, 595.2756}, {"LEDGER", 1224, 792},          {"ledger landscape", 1224, 792},
      {"TABLOID landscape", 1224, 792},     {"LETTER", 612, 792},           {"C7", 229.6063, 323.1496},
      {"ISOB10", 87.874, 124.7244},         {"DL", 311.811, 623.622},       {"A11", 612, 792},
      {"A 4", 612, 792},
  };
  const std::string jpeg = BlueJpeg(40, 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paper);
    Args args = Base(jpeg);
    args.paper = c.paper;
    args.width = 5;  // ignored in paper mode
    args.height = 5;
    ASSERT_EQ(args.Run(), 1);
    const auto boxes = MediaBoxes(target_);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NEAR(boxes[0][0], c.page_w, 0.01);
    EXPECT_NEAR(boxes[0][1], c.page_h, 0.01);
  }
  ExpectClean();
}

// Paper mode keeps the aspect ratio: A4, a 1000 x 500 image, border 20.
TEST_F(JpegConversionTest, PlacementOnPaper) {
  struct Case {
    int position;
    Box image;
  };
  const Case cases[] = {
      {1, {20, 282, 575, 559.5, true}},  // (842 - 277.5 -> 564) div 2
      {0, {20, 5, 575, 282.5, true}},    // 20 div 4
      {2, {20, 20, 575, 297.5, true}},
  };
  const std::string jpeg = BlueJpeg(1000, 500);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    Args args = Base(jpeg);
    args.paper = "A4";
    args.border = 20;
    args.position = c.position;
    ASSERT_EQ(args.Run(), 1);
    ExpectClean();
    const Box found = Render(target_).BlueBox();
    ASSERT_TRUE(found.found);
    EXPECT_NEAR(found.left, c.image.left, 1);
    EXPECT_NEAR(found.top, c.image.top, 1);
    EXPECT_NEAR(found.right, c.image.right, 1);
    EXPECT_NEAR(found.bottom, c.image.bottom, 1);
  }
  // A tall image on paper is bound by the height and centred across.
  Args tall = Base(BlueJpeg(100, 400));
  tall.paper = "A5";  // 419.5 x 595.3 -> 420 x 595
  ASSERT_EQ(tall.Run(), 1);
  const Box found = Render(target_).BlueBox();
  // scale 595 / 400; width 148.75; left (420 - 148.75 -> 271) div 2 = 135
  EXPECT_NEAR(found.left, 135, 1);
  EXPECT_NEAR(found.right, 135 + 148.75, 1);
  EXPECT_NEAR(found.top, 0, 1);
  EXPECT_NEAR(found.bottom, 595, 1);
}

// A file that lacks its end marker still shows the part of its picture that is there, and the
// conversion answers 9007; bytes after the end marker (a camera's trailer, padding) change
// nothing. A file whose Huffman table libjpeg refuses, whose frame is wider than libjpeg takes,
// or whose first scan decoders cannot start (a DC table coding differences of 16 bits, a
// component whose quantisation table no segment defines) answers 9007 with the background alone.
// A file without Huffman tables is drawn with the standard ones.
TEST_F(JpegConversionTest, TruncatedAndUndecodableFiles) {
  const std::string whole = ReadFile(BlueJpeg(64, 32));
  const size_t huffman = whole.find("\xFF\xC4");
  const size_t frame = whole.find("\xFF\xC0");
  const size_t scan = whole.find("\xFF\xDA");
  ASSERT_NE(huffman, std::string::npos);
  ASSERT_NE(frame, std::string::npos);
  ASSERT_NE(scan, std::string::npos);
  std::string bad_table = whole;
  bad_table[huffman + 5] = bad_table[huffman + 6] = '\xFF';  // more than 256 codes
  std::string too_wide = whole;
  too_wide[frame + 7] = too_wide[frame + 8] = '\xFF';  // 65,535 samples per line
  ASSERT_EQ(whole[huffman + 4], '\x00') << "DC table 0 first";
  size_t dc_values = 0;
  for (size_t i = 0; i < 16; ++i) dc_values += static_cast<unsigned char>(whole[huffman + 5 + i]);
  std::string wide_differences = whole;
  wide_differences[huffman + 4 + 17 + dc_values - 1] = 16;
  std::string no_quantisation_table = whole;
  ASSERT_EQ(whole.substr(frame + 13, 3), std::string("\x02\x11\x01", 3));
  no_quantisation_table[frame + 15] = 2;  // the second component's: tables 0 and 1 are defined
  const std::string standard = dir_.File("standard.JPG");
  ASSERT_EQ(RunCommand(tool::kConvert + " -size 64x32 xc:'#0000ff' -quality 95 -define jpeg:optimize-coding=false " +
                       ShellQuote(standard)),
            0);
  std::string no_huffman_tables = ReadFile(standard);
  for (size_t at; (at = no_huffman_tables.find("\xFF\xC4")) < no_huffman_tables.find("\xFF\xDA");)
    no_huffman_tables.erase(at, 2 + (static_cast<unsigned char>(no_huffman_tables[at + 2]) << 8 |
                                     static_cast<unsigned char>(no_huffman_tables[at + 3])));
  ASSERT_LT(no_huffman_tables.size(), ReadFile(standard).size());
  enum Shown { kWhole, kTopRows, kSomething, kBackground };
  const struct {
    const char* what;
    std::string bytes;
    int result;
    Shown shown;
  } cases[] = {
      {"whole", whole, 1, kWhole},
      {"camera trailer after the end marker", whole + "\xFF\xE1trailer of a camera" + std::string(300, '\x5A'), 1, kWhole},
      {"zero padding after the end marker", whole + std::string(1000, '\0'), 1, kWhole},
      {"no end marker", whole.substr(0, whole.size() - 2), 9007, kTopRows},
      {"cut 15 bytes after the start of scan", whole.substr(0, scan + 15), 9007, kSomething},
      {"bad Huffman table", bad_table, 9007, kBackground},
      {"frame too wide", too_wide, 9007, kBackground},
      {"DC table coding differences of 16 bits", wide_differences, 9007, kBackground},
      {"component of a quantisation table no segment defines", no_quantisation_table, 9007, kBackground},
      {"no Huffman tables", no_huffman_tables, 1, kWhole},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string source = dir_.File("case.JPG");
    ASSERT_TRUE(WriteFile(source, c.bytes));
    ASSERT_EQ(Base(source).Run(), c.result);
    ExpectClean();  // a picture cut short is closed with an end marker: qpdf decodes it too
    if (c.shown == kBackground || c.shown == kWhole) {
      EXPECT_EQ(PdfRenderComplaints(target_), "");
    }
    const auto boxes = MediaBoxes(target_);
    ASSERT_EQ(boxes.size(), 1u);
    const Box found = Render(target_).BlueBox();
    if (c.shown == kBackground) {
      EXPECT_FALSE(found.found);
      EXPECT_NEAR(boxes[0][0], 612, 0.01);
      continue;
    }
    // The picture passes through: the page is its size.
    EXPECT_NEAR(boxes[0][0], 64, 0.01);
    EXPECT_NEAR(boxes[0][1], 32, 0.01);
    if (c.shown == kSomething) continue;
    // Poppler shows the rows decoded before the data ends: at least the first row of blocks.
    EXPECT_EQ(found.left, 0);
    EXPECT_EQ(found.top, 0);
    EXPECT_EQ(found.right, 64);
    EXPECT_GE(found.bottom, c.shown == kWhole ? 32 : 16);
  }
}

// What pdftocairo and mutool say while drawing, less libjpeg's warning that compressed data
// end early, which every picture cut inside a scan earns.
std::string ComplaintsBesidesEarlyDataEnd(const std::string& pdf) {
  const std::string all = PdfRenderComplaints(pdf, 72);
  std::string kept;
  for (size_t at = 0; at < all.size();) {
    size_t end = all.find('\n', at);
    end = end == std::string::npos ? all.size() : end + 1;
    const std::string line = all.substr(at, end - at);
    if (line.find("premature end of data segment") == std::string::npos) kept += line;
    at = end;
  }
  return kept;
}

// A progressive file cut short between or inside its later scans answers 9007 and shows the
// picture as far as its scans go: the PDF it gives passes qpdf --check and draws without
// complaints. An end marker in a comment between the scans does not make a cut file whole. A
// segment there that decoders refuse (a length that cannot hold its content, content such as a
// table slot that does not exist or a scan they cannot start, another start of image or frame
// header) ends the picture as a cut does, and in front of stray bytes before it, also where
// other segments stand between them and it; a short comment does not.
TEST_F(JpegConversionTest, ProgressiveFilesCutShort) {
  const std::string source = dir_.File("progressive.JPG");
  ASSERT_EQ(RunCommand(tool::kConvert + " -size 64x32 -seed 7 plasma:fractal -quality 90 -interlace JPEG " +
                       ShellQuote(source)),
            0);
  const std::string whole = ReadFile(source);
  int width = 0, height = 0;
  const std::string expected = DecodeImageRgb(source, width, height);
  ASSERT_EQ(width, 64);
  ASSERT_EQ(height, 32);
  // Markers are found by their bytes: inside compressed data FF is followed by 00 or a restart.
  const size_t first_scan = whole.find("\xFF\xDA");
  const size_t table = whole.find("\xFF\xC4", first_scan);  // in front of the second scan
  const size_t scan = whole.find("\xFF\xDA", first_scan + 2);
  const size_t last_scan = whole.rfind("\xFF\xDA");
  ASSERT_LT(table, scan);
  ASSERT_LT(scan, last_scan);
  std::string with_comment = whole;
  with_comment.insert(table, std::string("\xFF\xFE\x00\x06\xFF\xD9\xFF\xD9", 8));
  auto with_length = [&](size_t at, int length) {  // the segment at `at` with a length below 256
    std::string bytes = whole;
    bytes[at + 2] = 0;
    bytes[at + 3] = static_cast<char>(length);
    return bytes;
  };
  auto inserted = [&](size_t at, const std::string& segment) {
    return whole.substr(0, at) + segment + whole.substr(at);
  };
  const size_t frame = whole.find("\xFF\xC2");
  const std::string frame_header = whole.substr(frame, 2 + 17);  // three components
  // The second scan: AC coefficients 1 to 5 of component 1 coded with the AC table in front of it.
  ASSERT_EQ(whole.substr(scan + 2, 8), std::string("\x00\x08\x01\x01\x00\x01\x05\x02", 8));
  ASSERT_EQ(whole[table + 4], '\x10');
  auto changed = [&](size_t at, std::initializer_list<char> values) {
    std::string bytes = whole;
    for (char value : values) bytes[at++] = value;
    return bytes;
  };
  const std::string quantisation_table_5 = "\xFF\xDB\x00\x43\x05" + std::string(64, '\x01');
  const struct {
    const char* what;
    std::string bytes;
    int result;
    double tolerance;  // mean difference from the whole picture's decode
  } cases[] = {
      {"whole", whole, 1, 3},
      {"comment holding an end marker", with_comment, 1, 3},
      {"cut in the second scan's header", whole.substr(0, scan + 6), 9007, 20},
      {"cut in the table in front of the second scan", whole.substr(0, table + 9), 9007, 20},
      {"cut in the last scan's header", whole.substr(0, last_scan + 5), 9007, 6},
      {"cut in the second scan's data", whole.substr(0, scan + 30), 9007, 20},
      {"comment holding an end marker, cut in a later scan", with_comment.substr(0, last_scan + 8 + 20), 9007, 6},
      {"comment holding an end marker, cut in it", with_comment.substr(0, table + 7), 9007, 20},
      {"Huffman table of length 0 in front of the second scan", with_length(table, 0), 9007, 20},
      {"second scan's header of length 3", with_length(scan, 3), 9007, 20},
      {"restart interval of length 2 in front of the last scan",
       inserted(last_scan, std::string("\xFF\xDD\x00\x02\x00\x00", 6)), 9007, 6},
      {"start of image in front of the last scan", inserted(last_scan, "\xFF\xD8"), 9007, 6},
      {"frame header in front of the second scan", inserted(table, frame_header), 9007, 20},
      {"second scan of a component the frame lacks", changed(scan + 5, {9}), 9007, 20},
      {"second scan of Ss 32 and Se 5", changed(scan + 7, {32, 5}), 9007, 20},
      {"Huffman table of class 2 in front of the second scan", changed(table + 4, {0x20}), 9007, 20},
      {"quantisation table 5 in front of the second scan", inserted(table, quantisation_table_5), 9007, 20},
      {"Huffman table of length 2 in front of the second scan, its tables left as stray bytes", with_length(table, 2),
       9007, 20},
      {"the same with a comment and an application segment between the stray bytes and the scan",
       with_length(table, 2).substr(0, scan) + std::string("\xFF\xFE\x00\x06note\xFF\xE5\x00\x05" "app", 15) +
           whole.substr(scan),
       9007, 20},
      {"comment of length 2 in front of the second scan", inserted(table, std::string("\xFF\xFE\x00\x02", 4)), 1, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteFile(source, c.bytes));
    ASSERT_EQ(Base(source).Run(), c.result);
    ExpectClean();
    EXPECT_EQ(ComplaintsBesidesEarlyDataEnd(target_), "");
    const auto boxes = MediaBoxes(target_);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NEAR(boxes[0][0], 64, 0.01);
    EXPECT_NEAR(boxes[0][1], 32, 0.01);
    const Pixels rendered = Render(target_);
    ASSERT_EQ(rendered.rgb.size(), expected.size());
    double total = 0;
    for (size_t i = 0; i < expected.size(); ++i)
      total += std::abs(int(static_cast<unsigned char>(expected[i])) - int(static_cast<unsigned char>(rendered.rgb[i])));
    EXPECT_LT(total / double(expected.size()), c.tolerance);
  }
}

// An unreadable image answers 9007; the page holds only its background.
TEST_F(JpegConversionTest, UnreadableImageLeavesOnlyTheBackground) {
  const std::string broken = dir_.File("broken.JPG");
  std::string data = ReadFile(BlueJpeg(64, 32));
  data.resize(20);  // a header cut short
  ASSERT_TRUE(WriteFile(broken, data));
  struct Case {
    const char* what;
    const char* paper;
    int border, width, height;
    double page_w, page_h;
  };
  const Case cases[] = {
      {"no size given: the page keeps its size", "", 10, 0, 0, 612, 792},
      {"caller's size", "", 10, 200, 100, 220, 120},
      {"paper", "A6", 10, 0, 0, 297.6378, 419.5276},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Args args = Base(broken);
    args.paper = c.paper;
    args.border = c.border;
    args.width = c.width;
    args.height = c.height;
    ASSERT_EQ(args.Run(), 9007);
    ExpectClean();
    const auto boxes = MediaBoxes(target_);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NEAR(boxes[0][0], c.page_w, 0.01);
    EXPECT_NEAR(boxes[0][1], c.page_h, 0.01);
    const Pixels pixels = Render(target_);
    ASSERT_GT(pixels.width, 0);
    for (int y = 0; y < pixels.height; y += 7)
      for (int x = 0; x < pixels.width; x += 7) {
        const auto p = pixels.At(x, y);
        ASSERT_TRUE(p[0] > 250 && p[1] > 250 && p[2] < 5) << x << "," << y;
      }
  }
}

// The picture matches an independent decode and the JPEG stream is embedded byte for byte.
TEST_F(JpegConversionTest, PictureMatchesTheFileAndPassesThrough) {
  const std::string jpeg = dir_.File("photo.JPG");
  ASSERT_EQ(RunCommand(tool::kConvert + " -size 96x64 -seed 7 plasma:fractal -quality 90 " + ShellQuote(jpeg)), 0);
  for (int compress : {0, 1}) {
    SCOPED_TRACE(compress);
    Args args = Base(jpeg);
    args.compress = compress;
    ASSERT_EQ(args.Run(), 1);
    ExpectClean();
    int w = 0, h = 0;
    const std::string expected = DecodeImageRgb(jpeg, w, h);
    const Pixels rendered = Render(target_);
    ASSERT_EQ(rendered.width, w);
    ASSERT_EQ(rendered.height, h);
    double total = 0;
    for (size_t i = 0; i < expected.size(); ++i)
      total += std::abs(int(static_cast<unsigned char>(expected[i])) - int(static_cast<unsigned char>(rendered.rgb[i])));
    EXPECT_LT(total / double(expected.size()), 3.0);

    std::string pages;
    ASSERT_EQ(RunCommand(tool::kQpdf + " --show-pages --with-images " + ShellQuote(target_), &pages), 0);
    const size_t images = pages.find("images:");
    ASSERT_NE(images, std::string::npos) << pages;
    const size_t ref = pages.find(' ', pages.find('/', images)) + 1;
    const int number = std::atoi(pages.c_str() + ref);
    ASSERT_GT(number, 0);
    std::string raw;
    ASSERT_EQ(RunCommand(tool::kQpdf + " --show-object=" + std::to_string(number) + " --raw-stream-data " +
                             ShellQuote(target_) + " 2>/dev/null",
                         &raw),
              0);
    EXPECT_TRUE(raw == ReadFile(jpeg)) << "the embedded stream differs from the file";

    // Page content is compressed exactly when asked.
    const std::string file = ReadFile(target_);
    EXPECT_EQ(file.find("/FlateDecode") != std::string::npos, compress == 1);
  }
}

// Background colour and transparency, by rendering.
TEST_F(JpegConversionTest, BackgroundAndTransparency) {
  struct Case {
    const char* red;
    const char* green;
    const char* blue;
    int transparency;
    std::array<int, 3> background, image;
  };
  const Case cases[] = {
      {"0", "0.5", "1", 0, {0, 128, 255}, {0, 0, 255}},
      {"", "", "", 0, {255, 255, 255}, {0, 0, 255}},
      {"1", "1", "0", 50, {255, 255, 128}, {128, 128, 191}},
      {"1", "1", "0", 150, {255, 255, 0}, {0, 0, 255}},  // outside 0..100: opaque
      {"1", "1", "0", 100, {255, 255, 255}, {255, 255, 255}},
  };
  const std::string jpeg = BlueJpeg(40, 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.transparency) + " " + c.green);
    Args args = Base(jpeg);
    args.red = c.red;
    args.green = c.green;
    args.blue = c.blue;
    args.transparency = c.transparency;
    args.border = 10;
    ASSERT_EQ(args.Run(), 1);
    ExpectClean();
    const Pixels pixels = Render(target_);
    ASSERT_EQ(pixels.width, 60);
    const auto background = pixels.At(3, 3);
    const auto image = pixels.At(30, 20);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(background[i], c.background[i], 4);
      EXPECT_NEAR(image[i], c.image[i], 4);
    }
  }
}

// The three encryption modes as qpdf sees them, with the user password.
TEST_F(JpegConversionTest, EncryptionModes) {
  struct Case {
    int mode;
    const char* revision;
    size_t key_bytes;
    const char* method;
    const char* version;
  };
  const Case cases[] = {
      {1, "R = 2", 5, "", "1.3"},
      {2, "R = 3", 16, "", "1.4"},
      {3, "R = 4", 16, "stream encryption method: AESv2", "1.6"},
  };
  const std::string jpeg = BlueJpeg(40, 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Args args = Base(jpeg);
    args.encryption = c.mode;
    args.compress = 1;
    args.printing = 1;  // denied
    args.copying = 5;   // denied, any value but 0
    args.master = "Owner pass";
    args.user = c.mode == 2 ? "us\xC3\xA9r" : "user pass";  // UTF-8 becomes Windows-1252
    ASSERT_EQ(args.Run(), 1);
    ExpectClean(args.user);
    std::string report;
    ASSERT_EQ(RunCommand(tool::kQpdf + " --show-encryption --password=" + ShellQuote(args.user) + " " + ShellQuote(target_),
                         &report),
              0)
        << report;
    EXPECT_NE(report.find(c.revision), std::string::npos) << report;
    EXPECT_NE(report.find("Supplied password is user password"), std::string::npos) << report;
    EXPECT_NE(report.find("print low resolution: not allowed"), std::string::npos) << report;
    EXPECT_NE(report.find("extract for any purpose: not allowed"), std::string::npos) << report;
    EXPECT_NE(report.find("modify annotations: allowed"), std::string::npos) << report;
    EXPECT_NE(report.find(c.method), std::string::npos) << report;
    std::string key;
    ASSERT_EQ(RunCommand(tool::kQpdf + " --show-encryption-key --show-encryption --password=" + ShellQuote(args.user) + " " +
                             ShellQuote(target_) + " | sed -n 's/^Encryption key = //p'",
                         &key),
              0);
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) key.pop_back();
    EXPECT_EQ(key.size(), c.key_bytes * 2) << key;
    // Poppler takes the password bytes as given: ask it with the ASCII owner password.
    std::string info;
    RunCommand(tool::kPdfInfo + " -opw " + ShellQuote(args.master) + " " + ShellQuote(target_), &info);
    EXPECT_EQ(InfoField(info, "PDF version"), c.version);
    EXPECT_EQ(InfoField(info, "Title"), "The title");
    EXPECT_EQ(InfoField(info, "Encrypted").rfind("yes", 0), 0u) << info;
    // The page renders with the user password.
    if (c.mode != 2) {
      const Pixels pixels = Render(target_, 1, args.user);
      ASSERT_EQ(pixels.width, 40);
      EXPECT_NEAR(pixels.At(20, 10)[2], 255, 4);
    }
    EXPECT_TRUE(QpdfCheckClean(target_, nullptr, args.master));
  }
}

// Information entries and the normalisations visible in the output.
TEST_F(JpegConversionTest, InformationAndNormalisations) {
  const std::string jpeg = BlueJpeg(40, 20);
  Args args = Base(jpeg);
  args.title = "Caf\xC3\xA9";
  args.author = "\xE2\x82\xAC uro";  // euro sign: in Windows-1252
  args.subject = "\xCE\xA9mega";     // Greek: UTF-16
  args.keywords = "   ";
  args.position = 7;      // centred
  args.encryption = 9;    // none
  args.border = 8;
  ASSERT_EQ(args.Run(), 1);
  ExpectClean();
  std::string info;
  ASSERT_EQ(RunCommand(tool::kPdfInfo + " " + ShellQuote(target_), &info), 0);
  EXPECT_EQ(InfoField(info, "Title"), "Caf\xC3\xA9");
  EXPECT_EQ(InfoField(info, "Author"), "\xE2\x82\xAC uro");
  EXPECT_EQ(InfoField(info, "Subject"), "\xCE\xA9mega");
  EXPECT_EQ(InfoField(info, "Keywords"), "blue40x20 JPG");
  EXPECT_EQ(InfoField(info, "Creator"), "Kestrane");
  EXPECT_FALSE(InfoField(info, "Producer").empty());
  EXPECT_EQ(InfoField(info, "Encrypted"), "no");
  EXPECT_EQ(InfoField(info, "PDF version"), "1.4");
  EXPECT_FALSE(InfoField(info, "CreationDate").empty());
  EXPECT_FALSE(InfoField(info, "ModDate").empty());
  const Box found = Render(target_).BlueBox();
  EXPECT_NEAR(found.top, 8, 1);  // position 7 is centred: a full border above

  // Defaults: blank title, null author, blank target.
  Args defaults = Base(jpeg);
  defaults.title = " ";
  defaults.author = nullptr;
  defaults.target = "   ";
  ASSERT_EQ(defaults.Run(), 1);
  const std::string default_target = jpeg + ".pdf";
  ASSERT_TRUE(FileExists(default_target));
  RunCommand(tool::kPdfInfo + " " + ShellQuote(default_target), &info);
  EXPECT_EQ(InfoField(info, "Title"), "blue40x20");
  EXPECT_EQ(InfoField(info, "Author"), "Kestrane");

  // The document opens on page 1 fitted in the window.
  std::string catalog;
  RunCommand(tool::kQpdf + " --qdf --object-streams=disable " + ShellQuote(target_) + " -", &catalog);
  EXPECT_NE(catalog.find("/Fit"), std::string::npos);
  EXPECT_NE(catalog.find("/OpenAction"), std::string::npos);
}

// Saving failures: the first pass cannot write (no such folder), and the final file cannot
// replace what sits at the target (a folder). Nothing at the target changes.
TEST_F(JpegConversionTest, FailedSavesAnswer9008) {
  const std::string jpeg = BlueJpeg(40, 20);
  Args missing = Base(jpeg);
  missing.target = dir_.File("no/such/folder/out.pdf");
  EXPECT_EQ(missing.Run(), 9008);

  const std::string folder = dir_.File("taken.pdf");
  ASSERT_EQ(RunCommand("mkdir " + ShellQuote(folder) + " && touch " + ShellQuote(folder + "/keep")), 0);
  Args taken = Base(jpeg);
  taken.target = folder;
  EXPECT_EQ(taken.Run(), 9008);
  EXPECT_TRUE(FileExists(folder + "/keep"));
  std::string listing;
  RunCommand("ls -A " + ShellQuote(dir_.Path()), &listing);
  EXPECT_EQ(listing.find("kestrane"), std::string::npos) << "temporary files left behind: " << listing;

  // An existing target is replaced whole, keeping its permission bits.
  ASSERT_TRUE(WriteFile(target_, "old"));
  ASSERT_EQ(RunCommand("chmod 640 " + ShellQuote(target_)), 0);
  ASSERT_EQ(Base(jpeg).Run(), 1);
  ExpectClean();
  std::string mode;
  RunCommand("stat -c %a " + ShellQuote(target_), &mode);
  EXPECT_EQ(mode.substr(0, 3), "640");
}

// A target with characters outside ASCII is written under the name given.
TEST_F(JpegConversionTest, NonAsciiTarget) {
  Args args = Base(BlueJpeg(40, 20));
  args.target = dir_.File("r\xC3\xA9sum\xC3\xA9 \xE2\x82\xAC.pdf");
  ASSERT_EQ(args.Run(), 1);
  target_ = args.target;
  ExpectClean();
  const auto boxes = MediaBoxes(target_);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NEAR(boxes[0][0], 40, 0.01);
}

}  // namespace
