// TIFF conversions through the exports, as a host program calls them (dlopen of the built
// library): TIFFs made at test time with ImageMagick and libtiff's tiffcp, one page and every
// page converted, the page count from GetTIFFcount, the files checked with qpdf, and every
// page rendered with pdftocairo at 72 dpi compared with ImageMagick's decode of that page.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/library_exports.h"
#include "support/test_support.h"
#include "support/tool_paths.h"

namespace tool = kestrane::test::tool;

namespace {

using namespace kestrane::test;

void* Library() { return kestrane::test::KestraneLibrary(); }

// Converts with border 0 and no paper, so that the page is the image and one pixel one point.
int Convert(const std::string& source, const std::string& target, int page, int compress = 0) {
  return Conversion{.source = source, .target = target, .tiff_page = page, .blue = "0", .compress = compress}.Run();
}

int Count(const std::string& source) {
  auto count = reinterpret_cast<CountFn>(dlsym(Library(), "GetTIFFcount"));
  return count ? count(source.c_str()) : -1;
}

struct Pixels {
  std::string rgb;
  int width = 0, height = 0;
};

// ImageMagick's decode of page `index` (0-based) as 8-bit RGB.
Pixels Decode(const std::string& tiff, int index) {
  Pixels p;
  TempDir dir;
  const std::string ppm = dir.File("page.ppm");
  if (RunCommand(tool::kConvert + " " + ShellQuote(tiff + "[" + std::to_string(index) + "]") +
                 " -alpha off -colorspace sRGB -depth 8 ppm:" + ShellQuote(ppm) + " 2>/dev/null") != 0)
    return p;
  const std::string data = ReadFile(ppm);
  int maxval = 0, consumed = 0;
  if (std::sscanf(data.c_str(), "P6 %d %d %d%n", &p.width, &p.height, &maxval, &consumed) != 3 || maxval != 255)
    return p;
  const size_t size = size_t(p.width) * size_t(p.height) * 3;
  if (data.size() < size_t(consumed) + 1 + size) return p;
  p.rgb = data.substr(size_t(consumed) + 1, size);
  return p;
}

Pixels Render(const std::string& pdf, int page) {
  Pixels p;
  p.rgb = RenderPageRgb(pdf, page, p.width, p.height);
  return p;
}

// The largest difference of one colour component between the two pictures; 256 when their
// sizes differ.
int MaxDifference(const Pixels& a, const Pixels& b) {
  if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 256;
  int worst = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i)
    worst = std::max(worst, std::abs(int(uint8_t(a.rgb[i])) - int(uint8_t(b.rgb[i]))));
  return worst;
}

int PdfPages(const std::string& pdf) {
  std::string out;
  RunCommand(tool::kPdfInfo + " " + ShellQuote(pdf) + " 2>/dev/null", &out);
  const size_t at = out.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 6);
}

class TiffConversionTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(Library(), nullptr); }
  std::string Make(const std::string& name, const std::string& commands) {
    const std::string path = dir_.File(name);
    EXPECT_EQ(RunCommand("cd " + ShellQuote(dir_.Path()) + " && " + commands + " >/dev/null 2>&1"), 0) << commands;
    return path;
  }
  // An 8-bit RGB picture with smooth and sharp detail, 37 × 23 pixels.
  std::string Base() { return Make("base.tif", kBase + " -depth 8 -compress none base.tif"); }
  void ExpectPageMatches(const std::string& pdf, int pdf_page, const std::string& tiff, int index, int tolerance) {
    std::string report;
    EXPECT_TRUE(QpdfCheckClean(pdf, &report)) << report;
    const Pixels expected = Decode(tiff, index);
    ASSERT_FALSE(expected.rgb.empty());
    EXPECT_LE(MaxDifference(Render(pdf, pdf_page), expected), tolerance);
  }

  const std::string kBase = tool::kConvert + " -size 37x23 -seed 7 plasma:fractal -fill black -draw 'rectangle 3,3 9,17' -alpha off";
  TempDir dir_;
};

// Each way a page becomes an image, rendered against ImageMagick's decode of the same file.
TEST_F(TiffConversionTest, SinglePagesRenderAsTheirSource) {
  Base();
  const std::string gray = kBase + " -colorspace gray -depth 8 -compress none gray.tif";
  const std::string bilevel = kBase + " -colorspace gray -threshold 50% -depth 1 -compress none bw.tif";
  const std::string white_is_zero = bilevel + " && " + tool::kConvert + " bw.tif -define quantum:polarity=min-is-white "
                                              "-compress none bww.tif";
  struct Case {
    const char* name;
    std::string commands;
    int tolerance;
  };
  // A CCITT page of several strips is a form drawing one image per band; the band positions
  // are written with four decimals, so the rows at a band edge may blend by a step or two.
  const int kBands = 2;
  const Case cases[] = {
      {"rgb.tif", "cp base.tif rgb.tif", 0},
      {"rgb_lzw.tif", tool::kTiffcp + " -c lzw base.tif rgb_lzw.tif", 0},
      {"rgb_lzw_pred.tif", tool::kTiffcp + " -c lzw:2 -r 5 base.tif rgb_lzw_pred.tif", 0},
      {"rgb_strips.tif", tool::kTiffcp + " -c none -r 4 base.tif rgb_strips.tif", 0},
      {"rgb_packbits.tif", tool::kTiffcp + " -c packbits -r 6 base.tif rgb_packbits.tif", 0},
      {"rgba.tif", kBase + " -depth 8 -alpha set -compress none rgba.tif", 0},
      {"gray.tif", gray, 0},
      {"gray_lzw_pred.tif", gray + " && " + tool::kTiffcp + " -c lzw:2 -r 3 gray.tif gray_lzw_pred.tif", 0},
      {"gray_packbits.tif", gray + " && " + tool::kTiffcp + " -c packbits gray.tif gray_packbits.tif", 0},
      {"palette.tif", kBase + " -type palette -depth 8 -compress none palette.tif", 0},
      {"palette_lzw.tif", kBase + " -type palette -depth 8 -compress lzw palette_lzw.tif", 0},
      {"bw.tif", bilevel, 0},
      {"bw_lzw.tif", bilevel + " && " + tool::kTiffcp + " -c lzw bw.tif bw_lzw.tif", 0},
      {"bw_packbits.tif", bilevel + " && " + tool::kTiffcp + " -c packbits -r 5 bw.tif bw_packbits.tif", 0},
      {"bw_g4.tif", bilevel + " && " + tool::kTiffcp + " -c g4 bw.tif bw_g4.tif", 0},
      {"bw_g4_strips.tif", bilevel + " && " + tool::kTiffcp + " -c g4 -r 5 bw.tif bw_g4_strips.tif", kBands},
      {"bw_fax.tif", kBase + " -colorspace gray -threshold 50% -depth 1 -compress fax bw_fax.tif", 0},
      {"bw_g3_2d.tif", bilevel + " && " + tool::kTiffcp + " -c g3:2d -r 8 bw.tif bw_g3_2d.tif", kBands},
      {"bw_g3_lsb.tif", bilevel + " && " + tool::kTiffcp + " -c g3 -f lsb2msb bw.tif bw_g3_lsb.tif", 0},
      {"bw_g4_lsb.tif", bilevel + " && " + tool::kTiffcp + " -c g4 -f lsb2msb -r 10 bw.tif bw_g4_lsb.tif", kBands},
      {"bww.tif", white_is_zero, 0},
      {"bww_g4.tif", white_is_zero + " && " + tool::kTiffcp + " -c g4 -r 9 bww.tif bww_g4.tif", kBands},
      {"bww_g3_lsb.tif", white_is_zero + " && " + tool::kTiffcp + " -c g3:2d -f lsb2msb bww.tif bww_g3_lsb.tif", 0},
      {"bww_packbits.tif", white_is_zero + " && " + tool::kTiffcp + " -c packbits bww.tif bww_packbits.tif", 0},
      {"bww_lzw.tif", white_is_zero + " && " + tool::kTiffcp + " -c lzw bww.tif bww_lzw.tif", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string tiff = Make(c.name, c.commands);
    const std::string pdf = dir_.File(std::string(c.name) + ".pdf");
    ASSERT_EQ(Count(tiff), 1);
    ASSERT_EQ(Convert(tiff, pdf, 1), 1);
    ExpectPageMatches(pdf, 1, tiff, 0, c.tolerance);
  }
  // Decoded samples are the same when Flate-compressed.
  const std::string pdf = dir_.File("compressed.pdf");
  ASSERT_EQ(Convert(dir_.File("rgb_lzw_pred.tif"), pdf, 1, 1), 1);
  ExpectPageMatches(pdf, 1, dir_.File("rgb_lzw_pred.tif"), 0, 0);
}

// CMYK pages keep their samples in file order under /DeviceCMYK (the two readers turn CMYK
// into RGB differently, so the samples are compared instead of the pictures).
TEST_F(TiffConversionTest, CmykSamplesPassUnchanged) {
  const std::string tiff = Make("cmyk.tif", kBase + " -depth 8 -colorspace cmyk -compress lzw cmyk.tif && " +
                                            tool::kConvert + " cmyk.tif -depth 8 cmyk:cmyk.raw");
  const std::string raw = ReadFile(dir_.File("cmyk.raw"));
  ASSERT_EQ(raw.size(), 37u * 23u * 4u);
  const std::string pdf = dir_.File("cmyk.pdf");
  ASSERT_EQ(Convert(tiff, pdf, 1), 1);
  std::string report;
  EXPECT_TRUE(QpdfCheckClean(pdf, &report)) << report;
  const std::string bytes = ReadFile(pdf);
  EXPECT_NE(bytes.find("/DeviceCMYK"), std::string::npos);
  EXPECT_NE(bytes.find(raw), std::string::npos);
}

// Pages that cannot be read give a written PDF without the image (result 9007).
TEST_F(TiffConversionTest, UnsupportedPagesGiveNoImage) {
  Base();
  const struct {
    const char* name;
    std::string commands;
  } cases[] = {
      {"deflate.tif", tool::kTiffcp + " -c zip base.tif deflate.tif"},
      {"rgb16.tif", kBase + " -depth 16 -compress none rgb16.tif"},
      {"planar.tif", tool::kTiffcp + " -p separate base.tif planar.tif"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string tiff = Make(c.name, c.commands);
    const std::string pdf = dir_.File(std::string(c.name) + ".pdf");
    EXPECT_EQ(Count(tiff), 1);
    EXPECT_EQ(Convert(tiff, pdf, 1), 9007);
    std::string report;
    EXPECT_TRUE(QpdfCheckClean(pdf, &report)) << report;
  }
}

// A three-page file: each page alone, every page, the count, and a page beyond the count.
TEST_F(TiffConversionTest, MultiPageFile) {
  Base();
  const std::string tiff =
      Make("multi.tif", tool::kConvert + " base.tif -colorspace gray -threshold 50% -depth 1 -compress group4 "
                        "p2.tif && " + tool::kConvert + " -size 37x23 gradient:red-blue -depth 8 p3.tif && " +
                        tool::kConvert + " base.tif p2.tif p3.tif -compress lzw multi.tif");
  ASSERT_EQ(Count(tiff), 3);
  for (int page = 1; page <= 3; ++page) {
    SCOPED_TRACE(page);
    const std::string pdf = dir_.File("page" + std::to_string(page) + ".pdf");
    ASSERT_EQ(Convert(tiff, pdf, page), 1);
    EXPECT_EQ(PdfPages(pdf), 1);
    ExpectPageMatches(pdf, 1, tiff, page - 1, 0);
  }
  const std::string all = dir_.File("all.pdf");
  ASSERT_EQ(Convert(tiff, all, 99999), 1);
  EXPECT_EQ(PdfPages(all), 3);
  for (int page = 1; page <= 3; ++page) ExpectPageMatches(all, page, tiff, page - 1, 0);

  EXPECT_EQ(Convert(tiff, dir_.File("beyond.pdf"), 4), 9005);
  EXPECT_FALSE(kestrane::test::FileExists(dir_.File("beyond.pdf")));

  // Page 0, a page above 9,000 other than every-page, and a negative page other than -1 read
  // as page 1.
  for (int page : {0, 9500, -5}) {
    SCOPED_TRACE(page);
    const std::string pdf = dir_.File("as-page1-" + std::to_string(page) + ".pdf");
    ASSERT_EQ(Convert(tiff, pdf, page), 1);
    EXPECT_EQ(PdfPages(pdf), 1);
    ExpectPageMatches(pdf, 1, tiff, 0, 0);
  }
}

// Little-endian directory surgery on a file written by libtiff.
struct TiffBytes {
  std::string data;
  uint32_t Get(size_t at, int size) const {
    uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = v << 8 | uint8_t(data[at + size_t(i)]);
    return v;
  }
  void Put(size_t at, int size, uint32_t v) {
    for (int i = 0; i < size; ++i) data[at + size_t(i)] = char(v >> (8 * i));
  }
  std::vector<size_t> Directories() const {
    std::vector<size_t> dirs;
    for (size_t at = Get(4, 4); at != 0 && dirs.size() < 100; at = Get(at + 2 + 12 * Get(at, 2), 4)) dirs.push_back(at);
    return dirs;
  }
  size_t Entry(size_t dir, uint32_t tag) const {
    for (uint32_t i = 0; i < Get(dir, 2); ++i)
      if (Get(dir + 2 + 12 * i, 2) == tag) return dir + 2 + 12 * i;
    return 0;
  }
};

// A last strip that holds fewer rows than it should: the missing rows show white whatever the
// photometric interpretation, and the rows that are there show as the source.
TEST_F(TiffConversionTest, ShortStripsShowWhite) {
  const std::string grey = kBase + " -colorspace gray -depth 8";
  const std::string bilevel = kBase + " -colorspace gray -threshold 50% -depth 1";
  const struct {
    const char* name;
    std::string commands;
    uint32_t row_bytes;
  } cases[] = {
      {"grey_white_is_zero.tif", grey + " -define quantum:polarity=min-is-white -compress none t.tif", 37},
      {"grey_black_is_zero.tif", grey + " -compress none t.tif", 37},
      {"bilevel_white_is_zero.tif", bilevel + " -define quantum:polarity=min-is-white -compress none t.tif", 5},
      {"bilevel_black_is_zero.tif", bilevel + " -compress none t.tif", 5},
      {"rgb.tif", kBase + " -depth 8 -compress none t.tif", 37 * 3},
  };
  const int kKeptRows = 3;  // of the last strip's 7 (strips of 8 rows over 23)
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string whole = Make(c.name, c.commands + " && " + tool::kTiffcp + " -c none -r 8 t.tif " + c.name);
    TiffBytes cut{ReadFile(whole)};
    const size_t dir = cut.Directories().at(0);
    const size_t counts = cut.Entry(dir, 279);
    ASSERT_EQ(cut.Get(counts + 4, 4), 3u);
    const int size = cut.Get(counts + 2, 2) == 3 ? 2 : 4;  // SHORT or LONG byte counts
    const size_t last = cut.Get(counts + 8, 4) + 2 * size_t(size);
    ASSERT_EQ(cut.Get(last, size), 7 * c.row_bytes);
    cut.Put(last, size, kKeptRows * c.row_bytes);
    const std::string tiff = dir_.File(std::string("short_") + c.name);
    ASSERT_TRUE(WriteFile(tiff, cut.data));
    const std::string pdf = tiff + ".pdf";
    ASSERT_EQ(Convert(tiff, pdf, 1), 1);
    std::string report;
    EXPECT_TRUE(QpdfCheckClean(pdf, &report)) << report;
    Pixels expected = Decode(whole, 0);
    ASSERT_EQ(expected.rgb.size(), 37u * 23u * 3u);
    std::fill(expected.rgb.begin() + (16 + kKeptRows) * 37 * 3, expected.rgb.end(), '\xFF');
    EXPECT_EQ(MaxDifference(Render(pdf, 1), expected), 0);
  }
}

// Broken files made from a real one give a count of 0 or no image, never a crash or a hang.
TEST_F(TiffConversionTest, BrokenFilesAreRefused) {
  Base();
  const std::string source = Make("three.tif", tool::kConvert + " base.tif base.tif base.tif -compress none three.tif");
  TiffBytes original{ReadFile(source)};
  ASSERT_EQ(original.data.compare(0, 2, "II"), 0);
  const std::vector<size_t> dirs = original.Directories();
  ASSERT_EQ(dirs.size(), 3u);
  const size_t last_next = dirs[2] + 2 + 12 * original.Get(dirs[2], 2);

  struct Case {
    const char* what;
    void (*mutate)(TiffBytes&, const std::vector<size_t>&, size_t);
    int count;  // GetTIFFcount
    int page1;  // result of converting page 1
  } cases[] = {
      {"loop back to the first directory", [](TiffBytes& t, auto& d, size_t next) { t.Put(next, 4, uint32_t(d[0])); },
       3, 1},
      {"directory pointing at itself", [](TiffBytes& t, auto& d, size_t) { t.Put(d[0] + 2 + 12 * t.Get(d[0], 2), 4, uint32_t(d[0])); },
       1, 1},
      {"first directory past the end", [](TiffBytes& t, auto&, size_t) { t.Put(4, 4, 0xFFFFFFF0u); }, 0, 9007},
      {"next directory past the end", [](TiffBytes& t, auto&, size_t next) { t.Put(next, 4, 0x7FFFFFFFu); }, 3, 1},
      {"not 42", [](TiffBytes& t, auto&, size_t) { t.Put(2, 2, 43); }, 0, 9007},
      {"huge entry count", [](TiffBytes& t, auto& d, size_t) { t.Put(d[2], 2, 0xFFFF); }, 3, 1},
      {"strip offset past the end", [](TiffBytes& t, auto& d, size_t) { t.Put(t.Entry(d[0], 273) + 8, 4, 0xFFFFFF00u); },
       3, 9007},
      {"zero-sized strip", [](TiffBytes& t, auto& d, size_t) { t.Put(t.Entry(d[0], 279) + 8, 4, 0); }, 3, 9007},
      {"huge strip count", [](TiffBytes& t, auto& d, size_t) {
         t.Put(t.Entry(d[0], 273) + 4, 4, 0x40000000u);
         t.Put(t.Entry(d[0], 279) + 4, 4, 0x40000000u);
       }, 3, 9007},
      {"huge strip byte count", [](TiffBytes& t, auto& d, size_t) { t.Put(t.Entry(d[0], 279) + 8, 4, 0xFFFFFFF0u); },
       3, 1},
      {"huge width", [](TiffBytes& t, auto& d, size_t) { t.Put(t.Entry(d[0], 256) + 8, 2, 0xFFFF); t.Put(t.Entry(d[0], 256) + 2, 2, 4); t.Put(t.Entry(d[0], 256) + 8, 4, 0x7FFFFFFFu); },
       3, 9007},
      {"width and height beyond 2^28 pixels", [](TiffBytes& t, auto& d, size_t) {
         t.Put(t.Entry(d[0], 256) + 2, 2, 4);
         t.Put(t.Entry(d[0], 256) + 8, 4, 1u << 15);
         t.Put(t.Entry(d[0], 257) + 2, 2, 4);
         t.Put(t.Entry(d[0], 257) + 8, 4, 1u << 14);
       }, 3, 9007},
      {"no compression tag (uncompressed by default)",
       [](TiffBytes& t, auto& d, size_t) { t.Put(t.Entry(d[0], 259), 2, 65000); }, 3, 1},
      {"rows per strip 0", [](TiffBytes& t, auto& d, size_t) { t.Put(t.Entry(d[0], 278) + 8, 4, 0); }, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TiffBytes broken = original;
    c.mutate(broken, dirs, last_next);
    const std::string tiff = dir_.File("broken.tif");
    ASSERT_TRUE(WriteFile(tiff, broken.data));
    EXPECT_EQ(Count(tiff), c.count);
    const std::string pdf = dir_.File("broken.pdf");
    EXPECT_EQ(Convert(tiff, pdf, 1), c.page1);
    std::string report;
    EXPECT_TRUE(QpdfCheckClean(pdf, &report)) << report;
    if (c.count > 0) {
      EXPECT_EQ(Convert(tiff, pdf, 99999), c.page1);
      EXPECT_EQ(PdfPages(pdf), c.count);
    }
  }
}

}  // namespace
