// The GIF decoder: hand-made files show the drawing rules (tables, interlacing, placement,
// clipping, extensions, the reading's stops); files written by ImageMagick decode to the
// pixels ImageMagick reads from them, animated ones to the composite of their frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "codecs/flate.h"
#include "engine/pdf_image.h"
#include "engine/pdf_structure.h"
#include "imaging/raster/gif_decoder.h"
#include "support/gif_builder.h"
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

using namespace std::string_literals;
using Rgb = std::array<int, 3>;

std::string Word(int v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }

std::string Table(const std::vector<Rgb>& colours) {
  std::string t;
  for (const Rgb& c : colours)
    for (int v : c) t += static_cast<char>(v);
  return t;
}

// LZW codes of the indices, least significant bit first, with a clear code before every pair
// so that the code width stays at CodeSize + 1.
std::string LzwCodes(const std::vector<int>& indices, int code_size) {
  const int width = code_size + 1;
  const int clear = 1 << code_size;
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  auto put = [&](int code) {
    bits |= static_cast<uint32_t>(code) << count;
    count += width;
    while (count >= 8) {
      out += static_cast<char>(bits & 0xFF);
      bits >>= 8;
      count -= 8;
    }
  };
  for (size_t i = 0; i < indices.size(); ++i) {
    if (i % 2 == 0) put(clear);
    put(indices[i]);
  }
  put(clear + 1);
  if (count > 0) out += static_cast<char>(bits & 0xFF);
  return out;
}

std::string SubBlocks(const std::string& data) {
  std::string out;
  for (size_t at = 0; at < data.size(); at += 255) {
    const std::string part = data.substr(at, 255);
    out += static_cast<char>(part.size()) + part;
  }
  return out + '\0';
}

struct Frame {
  int left, top, width, height;
  std::vector<int> indices;
  bool interlaced = false;
  std::vector<Rgb> local = {};  // 4 entries when present
};

std::string ImageBlock(const Frame& f) {
  const int packed = (f.local.empty() ? 0 : 0x81) | (f.interlaced ? 0x40 : 0);
  std::string s = "," + Word(f.left) + Word(f.top) + Word(f.width) + Word(f.height) + static_cast<char>(packed);
  if (!f.local.empty()) s += Table(f.local);
  return s + '\x02' + SubBlocks(LzwCodes(f.indices, 2));
}

const std::vector<Rgb> kGlobal = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}};

// A GIF89a with a 4-colour global table; `body` holds the blocks.
std::string MakeGif(int width, int height, const std::string& body, const char* version = "89a") {
  return "GIF" + std::string(version) + Word(width) + Word(height) + "\x81\0\0"s + Table(kGlobal) + body + ";";
}

std::string GraphicControl(int size = 4, int terminator = 0) {
  return "\x21\xF9"s + static_cast<char>(size) + "\x05" + Word(10) + '\x03' + static_cast<char>(terminator);
}

Rgb At(const TPDFRgbBitmap& b, int x, int y) {
  const size_t at = (static_cast<size_t>(y) * b.width + x) * 3;
  return {static_cast<uint8_t>(b.pixels[at]), static_cast<uint8_t>(b.pixels[at + 1]),
          static_cast<uint8_t>(b.pixels[at + 2])};
}

TPDFRgbBitmap Draw(const std::string& gif, TPDFGIFDecoder* keep = nullptr) {
  TPDFGIFDecoder decoder;
  decoder.LoadFromBytes(gif);
  TPDFRgbBitmap bitmap;
  decoder.DrawToBitmap(bitmap);
  if (keep) *keep = decoder;
  return bitmap;
}

const Rgb kWhite = {255, 255, 255};
const Rgb kBlack = {0, 0, 0};

TEST(GifDecoder, SingleFrameTakesTheTableColours) {
  // Comment and application extensions and a graphic control before the image change nothing.
  const std::string extensions = "\x21\xFE\x05hello\x00"s + "\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"s;
  const Frame frame{0, 0, 3, 2, {0, 1, 2, 3, 2, 1}};
  for (const std::string& before : {std::string(), extensions + GraphicControl()}) {
    TPDFGIFDecoder decoder;
    const TPDFRgbBitmap b = Draw(MakeGif(3, 2, before + ImageBlock(frame)), &decoder);
    ASSERT_EQ(b.width, 3u);
    ASSERT_EQ(b.height, 2u);
    const Rgb expected[] = {kGlobal[0], kGlobal[1], kGlobal[2], kGlobal[3], kGlobal[2], kGlobal[1]};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(At(b, i % 3, i / 3), expected[i]) << i;
    ASSERT_EQ(decoder.blocks.size(), 1u);
    EXPECT_EQ(decoder.blocks[0].control.present, !before.empty());
    if (!before.empty()) {
      EXPECT_EQ(decoder.blocks[0].control.transparent_index, 3);
    }
  }
}

TEST(GifDecoder, InterlacedRowsFollowThePasses) {
  auto order = [](uint32_t height) {
    std::vector<uint32_t> rows;
    for (uint32_t k = 0; k < height; ++k) rows.push_back(TPDFGIFDecoder::InterlacedRow(k, height));
    return rows;
  };
  EXPECT_EQ(order(10), (std::vector<uint32_t>{0, 8, 4, 2, 6, 1, 3, 5, 7, 9}));
  EXPECT_EQ(order(3), (std::vector<uint32_t>{0, 2, 1}));
  EXPECT_EQ(order(1), (std::vector<uint32_t>{0}));

  // Data row k holds colour k mod 4; drawn, row r shows the colour of the data row sent to it.
  Frame frame{0, 0, 2, 10, {}, true};
  for (int k = 0; k < 10; ++k) frame.indices.insert(frame.indices.end(), {k % 4, k % 4});
  const TPDFRgbBitmap b = Draw(MakeGif(2, 10, ImageBlock(frame)));
  const std::vector<uint32_t> rows = order(10);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(At(b, 1, static_cast<int>(rows[k])), kGlobal[k % 4]) << k;
}

TEST(GifDecoder, FramesAreDrawnInOrderAtTheirPlaces) {
  const std::vector<Rgb> local = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {11, 12, 13}};
  const Frame first{0, 0, 3, 3, std::vector<int>(9, 0)};
  const Frame second{1, 1, 2, 2, {1, 2, 3, 1}};
  const Frame with_local{2, 0, 1, 1, {2}, false, local};
  const Frame beyond_table{0, 2, 1, 1, {3}, false, {}};
  const Frame clipped{2, 2, 4, 4, std::vector<int>(16, 2)};  // reaches past the screen
  // Data for 1 pixel of 4: the other pixels keep what lies beneath.
  Frame short_data{0, 3, 3, 1, {1}};

  std::string gif = MakeGif(4, 4, ImageBlock(first) + ImageBlock(second) + ImageBlock(with_local) +
                                        ImageBlock(clipped) + ImageBlock(short_data));
  TPDFRgbBitmap b = Draw(gif);
  ASSERT_EQ(b.width, 4u);
  EXPECT_EQ(At(b, 0, 0), kGlobal[0]);
  EXPECT_EQ(At(b, 1, 1), kGlobal[1]);
  EXPECT_EQ(At(b, 2, 1), kGlobal[2]);
  EXPECT_EQ(At(b, 1, 2), kGlobal[3]);
  EXPECT_EQ(At(b, 2, 0), local[2]) << "a local table comes before the global one";
  EXPECT_EQ(At(b, 3, 0), kWhite) << "no frame drew here";
  EXPECT_EQ(At(b, 2, 2), kGlobal[2]);
  EXPECT_EQ(At(b, 3, 3), kGlobal[2]);
  EXPECT_EQ(At(b, 0, 3), kGlobal[1]);
  EXPECT_EQ(At(b, 1, 3), kWhite) << "no index decoded for this pixel";

  // An index beyond a 2-entry table is black.
  std::string small = "GIF87a" + Word(1) + Word(3) + "\x80\0\0"s + Table({{9, 9, 9}, {8, 8, 8}}) +
                      ImageBlock(beyond_table) + ";";
  b = Draw(small);
  ASSERT_EQ(b.height, 3u);
  EXPECT_EQ(At(b, 0, 2), kBlack);
  EXPECT_EQ(At(b, 0, 0), kWhite);
}

// A file of one block is compressed row by row without a whole bitmap; the rows are exactly
// the drawn bitmap's, whatever the block's place, interlacing or missing data.
TEST(GifDecoder, OneBlockPictureRowByRowEqualsTheDrawing) {
  Frame interlaced{1, 2, 3, 7, {}, true};
  for (int k = 0; k < 21; ++k) interlaced.indices.push_back(k % 4);
  Frame short_data{0, 1, 3, 4, {1, 2, 3, 0, 1}};       // rows 2 and 3 of the block get nothing
  const Frame beyond{2, 3, 5, 5, std::vector<int>(25, 2)};  // reaches past the screen
  const Frame off_screen{9, 0, 1, 1, {1}};
  for (const Frame& frame : {interlaced, short_data, beyond, off_screen}) {
    TPDFGIFDecoder decoder;
    const TPDFRgbBitmap drawn = Draw(MakeGif(5, 9, ImageBlock(frame)), &decoder);
    TDeflater deflater;
    ASSERT_TRUE(decoder.CompressPicture(deflater));
    EXPECT_EQ(InflateString(deflater.Finish()), drawn.pixels);
  }
}

TEST(GifDecoder, ReadingStopsAndRefusals) {
  const std::string one = ImageBlock({0, 0, 2, 1, {1, 1}});
  const std::string two = ImageBlock({0, 0, 2, 1, {2, 2}});
  // A malformed graphic control ends the reading; what came before is drawn.
  for (const std::string& bad : {GraphicControl(3), GraphicControl(4, 1)}) {
    TPDFGIFDecoder decoder;
    const TPDFRgbBitmap b = Draw(MakeGif(2, 1, one + bad + two), &decoder);
    EXPECT_TRUE(decoder.stop);
    EXPECT_EQ(decoder.blocks.size(), 1u);
    EXPECT_EQ(At(b, 0, 0), kGlobal[1]);
  }
  // A file cut short inside the second block keeps the first.
  const std::string full = MakeGif(2, 1, one + two);
  TPDFGIFDecoder cut;
  Draw(full.substr(0, full.size() - 4), &cut);
  EXPECT_EQ(cut.blocks.size(), 2u);

  struct Case {
    const char* what;
    std::string gif;
  };
  const Case nothing[] = {
      {"unknown version", MakeGif(2, 1, one, "88a")},
      {"not a GIF", "JIF89a" + MakeGif(2, 1, one).substr(6)},
      {"empty screen", MakeGif(0, 1, one)},
      {"screen beyond 2^28 pixels", MakeGif(65535, 65535, one)},
      {"no image block", MakeGif(2, 1, "")},
      {"cut after the screen", MakeGif(2, 1, one).substr(0, 13)},
      {"empty", ""},
  };
  for (const Case& c : nothing) {
    SCOPED_TRACE(c.what);
    TPDFGIFDecoder decoder;
    decoder.LoadFromBytes(c.gif);
    TPDFRgbBitmap bitmap;
    EXPECT_FALSE(decoder.DrawToBitmap(bitmap));
    EXPECT_TRUE(bitmap.pixels.empty());
  }
  // A huge frame over a small screen and garbage data: bounded work, no crash.
  std::string garbage = "," + Word(0) + Word(0) + Word(65535) + Word(65535) + "\0\x08"s;
  for (int i = 0; i < 40; ++i) garbage += "\xFF" + std::string(255, static_cast<char>(i * 71 + 3));
  garbage += '\0';
  const TPDFRgbBitmap b = Draw(MakeGif(5, 5, garbage));
  EXPECT_EQ(b.pixels.size(), 75u);
}

// A file damaged in its blocks or cut inside a descriptor gives no image and says why; one cut
// inside image data gives the picture drawn so far and says why it is not whole; one that only
// lacks its trailer after whole image data is read.
TEST(GifDecoder, DamagedBlocksSayWhy) {
  const Frame frame{0, 0, 3, 2, {0, 1, 2, 3, 2, 1}};
  const std::string whole = MakeGif(3, 2, ImageBlock(frame));
  const size_t descriptor = whole.find(',');
  const size_t data = descriptor + 10;  // the code size byte
  std::string big_code_size = whole;
  big_code_size[data] = 12;
  std::string packed_with_local_table = whole;  // a local table of 256 entries reads past the end
  packed_with_local_table[descriptor + 9] = '\x87';
  const struct {
    const char* what;
    std::string gif;
    const char* reason;  // nullptr: the image is built whole
    bool drawn = false;  // the image is built all the same, and the reason is its unreadable_reason
  } cases[] = {
      {"whole", whole, nullptr},
      {"no trailer", whole.substr(0, whole.size() - 1), nullptr},
      {"no terminator and no trailer", whole.substr(0, whole.size() - 2), "GIF image data end before the last pixel",
       true},
      {"cut inside the descriptor", whole.substr(0, descriptor + 5), "GIF file ends inside an image descriptor"},
      {"cut before the code size", whole.substr(0, data), "GIF file ends inside an image descriptor"},
      {"cut after the code size", whole.substr(0, data + 1), "GIF image data end before the last pixel", true},
      {"cut inside the data", whole.substr(0, data + 3), "GIF image data end before the last pixel", true},
      {"descriptor of a second frame cut short", whole.substr(0, whole.size() - 1) + ImageBlock(frame).substr(0, 7),
       "GIF file ends inside an image descriptor"},
      {"packed field announces a local table", packed_with_local_table, "GIF file ends inside an image descriptor"},
      {"code size 12", big_code_size, "GIF LZW code size 12 is not valid"},
      {"frame beside the screen", MakeGif(3, 2, ImageBlock({3, 0, 3, 2, frame.indices})),
       "GIF image blocks draw no pixel on the screen"},
      {"frame of no rows", MakeGif(3, 2, ImageBlock({0, 0, 3, 0, {}})), "GIF image blocks draw no pixel on the screen"},
      {"data for 5 pixels of 6", MakeGif(3, 2, ImageBlock({0, 0, 3, 2, {0, 1, 2, 3, 2}})),
       "GIF image data end before the last pixel", true},
      {"second frame short of data", MakeGif(3, 2, ImageBlock(frame) + ImageBlock({1, 1, 2, 1, {1}})),
       "GIF image data end before the last pixel", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TPDFStructure store;
    TPDFImage image(&store, "Im");
    TMemoryStream stream(c.gif);
    Failure why;
    const bool built = c.reason == nullptr || c.drawn;
    EXPECT_EQ(LoadGIF(image, stream, &why), built);
    EXPECT_EQ((built ? image.unreadable_reason : why).message, c.reason ? c.reason : "");
    EXPECT_EQ(image.reference == nullptr, !built);
  }
  // Rows below the screen need no data: a frame in row order is whole with the rows it shows.
  const std::string tall = MakeGif(3, 1, ImageBlock({0, 0, 3, 2, {0, 1, 2}}));
  TPDFStructure store;
  TPDFImage image(&store, "Im");
  TMemoryStream stream(tall);
  EXPECT_TRUE(LoadGIF(image, stream));
}

// A frame is whole once the rows the screen shows are decoded, but a file that ends inside the
// rows below them has lost the frames after it: the picture drawn so far, and not whole. Screen
// 8 x 4, global table white and red, a white frame of 8 x 64 and a red one over the screen.
TEST(GifDecoder, FileEndingBelowTheScreenIsCutShort) {
  const std::string header = "GIF89a" + Word(8) + Word(4) + "\x80\0\0"s + Table({{255, 255, 255}, {255, 0, 0}});
  const std::string tall = ImageBlock({0, 0, 8, 64, std::vector<int>(512, 0)});
  const std::string gif = header + tall + ImageBlock({0, 0, 8, 4, std::vector<int>(32, 1)}) + ";";
  // The 32 indices the screen shows take 18 bytes (codes of 3 bits, a clear code every pair).
  const size_t data = header.size() + 11;  // the first sub-block's size byte
  ASSERT_EQ(static_cast<uint8_t>(gif[data]), 255);
  const std::string cut = gif.substr(0, data + 1 + 30);
  const struct {
    const char* what;
    std::string gif;
    GifDrawing drawing;
    Rgb colour;  // of every pixel
  } cases[] = {{"whole", gif, GifDrawing::kWhole, {255, 0, 0}}, {"cut", cut, GifDrawing::kCutShort, kWhite}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TPDFGIFDecoder decoder;
    decoder.LoadFromBytes(c.gif);
    TPDFRgbBitmap bitmap;
    GifDrawing drawing = GifDrawing::kWhole;
    ASSERT_TRUE(decoder.DrawToBitmap(bitmap, &drawing));
    EXPECT_EQ(drawing, c.drawing);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(At(bitmap, i % 8, i / 8), c.colour) << i;
  }
  TPDFStructure store;
  TPDFImage image(&store, "Im");
  TMemoryStream stream(cut);
  ASSERT_TRUE(LoadGIF(image, stream));
  EXPECT_EQ(image.unreadable_reason.kind, FailureKind::Truncated);
  EXPECT_EQ(image.unreadable_reason.message, "GIF image data end before the last pixel");
}

// Every cut through the blocks of a file: inside a descriptor or local colour table the file
// gives no image; inside image data, its sub-block sizes or before their terminator, whatever
// the screen shows of the frame, the picture drawn so far and not whole; inside an extension
// block (its label, a size, the fields of a graphic control, a sub-block's bytes, before its
// terminator) the picture of the frames before it and not whole; exactly after a block's
// terminator, a whole picture of the frames before it (a file that only lacks what follows).
TEST(GifDecoder, EveryCutInsideABlockIsNotWhole) {
  const std::vector<Rgb> local = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {11, 12, 13}};
  const std::string graphic_control = GraphicControl();  // its delay holds a byte of 0
  const std::string application = "\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"s;
  const std::string comment = "\x21\xFE"s + SubBlocks(std::string(300, 'c'));  // two sub-blocks
  const std::string plain_text = "\x21\x01\x0C"s + std::string(12, '\0') + SubBlocks("text");
  const std::string unknown = "\x21\x42"s + SubBlocks("abc");
  const struct {
    std::string bytes;
    bool frame;
  } blocks[] = {
      {ImageBlock({0, 0, 3, 200, std::vector<int>(600, 1)}), true},  // rows below the screen, two sub-blocks
      {graphic_control, false},
      {application, false},
      {comment, false},
      {plain_text, false},
      {unknown, false},
      {ImageBlock({1, 1, 2, 2, {0, 1, 2, 3}, true, local}), true},  // interlaced, a local table
      {graphic_control, false},
      {ImageBlock({5, 0, 2, 2, {2, 2, 2, 2}}), true},  // beside the screen
  };
  std::string gif = MakeGif(3, 2, "");
  gif.pop_back();  // the trailer
  struct Span {
    size_t start, data, end;  // block, first byte after a descriptor's code size, after the terminator
    bool frame;
  };
  std::vector<Span> spans;
  for (const auto& block : blocks) {
    const std::string& b = block.bytes;
    const size_t header = !block.frame ? 0 : (static_cast<uint8_t>(b[9]) & 0x80) != 0 ? 11 + local.size() * 3 : 11;
    spans.push_back({gif.size(), gif.size() + header, gif.size() + b.size(), block.frame});
    gif += b;
  }
  gif += ';';
  ASSERT_GT(blocks[0].bytes.size(), 300u);
  for (size_t cut = spans.front().start + 1; cut <= gif.size(); ++cut) {
    SCOPED_TRACE(cut);
    const auto inside =
        std::find_if(spans.begin(), spans.end(), [&](const Span& s) { return cut > s.start && cut < s.end; });
    const bool whole = inside == spans.end();
    const bool refused = !whole && cut < inside->data;
    const bool extension = !whole && !inside->frame;
    TPDFGIFDecoder decoder;
    decoder.LoadFromBytes(gif.substr(0, cut));
    TPDFRgbBitmap bitmap;
    GifDrawing drawing = GifDrawing::kWhole;
    ASSERT_TRUE(decoder.DrawToBitmap(bitmap, &drawing));
    EXPECT_EQ(drawing, whole ? GifDrawing::kWhole : GifDrawing::kCutShort);
    if (extension) {
      EXPECT_EQ(bitmap.pixels, Draw(gif.substr(0, inside->start)).pixels) << "not the frames before the extension";
    }
    TPDFStructure store;
    TPDFImage image(&store, "Im");
    TMemoryStream stream(gif.substr(0, cut));
    Failure why;
    EXPECT_EQ(LoadGIF(image, stream, &why), !refused);
    EXPECT_EQ((refused ? why : image.unreadable_reason).message,
              whole       ? ""
              : refused   ? "GIF file ends inside an image descriptor"
              : extension ? "GIF file ends inside an extension block"
                          : "GIF image data end before the last pixel");
  }
}

// All frames together decode at most the decoder's limit of colour indices: the frames within
// it make the picture, the frame that reaches it is drawn as far as it was decoded and later
// frames not at all. Data that end early are damage whether or not the limit comes after them.
TEST(GifDecoder, DecodeLimitEndsTheDrawing) {
  const Frame red{0, 0, 3, 2, std::vector<int>(6, 0)};
  const Frame green{0, 0, 3, 2, std::vector<int>(6, 1)};
  const Frame blue{0, 0, 3, 2, std::vector<int>(6, 2)};
  const Frame short_data{0, 0, 3, 2, std::vector<int>(5, 3)};  // 5 indices of 6
  const Frame beside{3, 0, 3, 2, std::vector<int>(6, 2)};      // off the 3 x 2 screen
  constexpr int W = -1;                                        // white: nothing drawn there
  const struct {
    const char* what;
    int64_t limit;
    std::vector<Frame> frames;
    GifDrawing drawing;
    std::vector<int> pixels;  // colours of the global table, rows from the top
  } cases[] = {
      {"every frame within the limit", 12, {red, green}, GifDrawing::kWhole, {1, 1, 1, 1, 1, 1}},
      {"limit reached between frames", 12, {red, green, blue}, GifDrawing::kDecodeLimit, {1, 1, 1, 1, 1, 1}},
      {"limit reached inside a frame", 8, {red, green, blue}, GifDrawing::kDecodeLimit, {1, 1, 0, 0, 0, 0}},
      {"one frame beyond the limit", 4, {green}, GifDrawing::kDecodeLimit, {1, 1, 1, 1, W, W}},
      {"limit used up, then a frame off the screen", 6, {red, beside}, GifDrawing::kWhole, {0, 0, 0, 0, 0, 0}},
      {"damage before the limit", 12, {short_data, green, blue}, GifDrawing::kCutShort, {2, 1, 1, 1, 1, 1}},
      {"damage after the limit is not decoded", 6, {red, short_data}, GifDrawing::kDecodeLimit, {0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string body;
    for (const Frame& frame : c.frames) body += ImageBlock(frame);
    TPDFGIFDecoder decoder(c.limit);
    decoder.LoadFromBytes(MakeGif(3, 2, body));
    TPDFRgbBitmap bitmap;
    GifDrawing drawing = GifDrawing::kCutShort;
    ASSERT_TRUE(decoder.DrawToBitmap(bitmap, &drawing));
    EXPECT_EQ(drawing, c.drawing);
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(At(bitmap, i % 3, i / 3), c.pixels[i] == W ? kWhite : kGlobal[c.pixels[i]]) << i;
    // The row-by-row picture of a single block keeps to the same limit.
    TDeflater deflater;
    drawing = GifDrawing::kCutShort;
    ASSERT_TRUE(decoder.CompressPicture(deflater, &drawing));
    EXPECT_EQ(drawing, c.drawing);
    EXPECT_EQ(InflateString(deflater.Finish()), bitmap.pixels);
  }
}

// The limit is 2^30 colour indices, 1,024 frames of 1024 x 1024 (on a screen of their left
// edge, to paint little): one frame more still builds the image, with the reason it is not whole.
TEST(GifDecoder, AnimationPastTheDecodeLimitIsBuiltAndSaysSo) {
  for (const int frames : {1024, 1025}) {
    SCOPED_TRACE(frames);
    TPDFStructure store;
    TPDFImage image(&store, "Im");
    TMemoryStream stream(test::OneColourFramesGif(2, 1024, std::vector<int>(frames, 1)));
    Failure why;
    ASSERT_TRUE(LoadGIF(image, stream, &why));
    EXPECT_FALSE(why);
    EXPECT_NE(image.reference, nullptr);
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 1024);
    EXPECT_EQ(image.unreadable_reason.kind, frames == 1024 ? FailureKind::None : FailureKind::TooLarge);
    EXPECT_EQ(image.unreadable_reason.message,
              frames == 1024 ? "" : "GIF frames past the decode limit of 2^30 colour indices are not drawn");
  }
}

TEST(GifDecoder, ImageObjectIsCompressedRgb) {
  TPDFStructure store;
  TPDFImage image(&store, "Im");
  TMemoryStream stream(MakeGif(3, 2, ImageBlock({0, 0, 3, 2, {0, 1, 2, 3, 2, 1}})));
  ASSERT_TRUE(LoadGIF(image, stream));
  EXPECT_EQ(image.image_type, TPDFImage::kBitmapSamples);
  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.dictionary->GetValue("ColorSpace", false)->ToText(), "/DeviceRGB");
  EXPECT_EQ(image.dictionary->GetValue("Filter", false)->ToText(), "/FlateDecode");
  EXPECT_EQ(image.compress_images, 0) << "the caller's switch is left alone";
  TPDFImage none(&store, "Im2");
  TMemoryStream empty(MakeGif(3, 2, ""));
  EXPECT_FALSE(LoadGIF(none, empty));
  EXPECT_EQ(none.reference, nullptr);
}

// ---- files written by ImageMagick ----

TEST(GifDecoder, MatchesImageMagick) {
  TempDir dir;
  struct Case {
    const char* name;
    const char* make;
    const char* reference;  // options that make ImageMagick give the expected picture
  };
  const Case cases[] = {
      {"single", "-seed 3 -size 29x17 plasma: -colors 200", ""},
      {"interlaced", "-seed 4 -size 29x17 plasma: -colors 60 -interlace GIF", ""},
      {"local tables", "-seed 5 -size 29x17 plasma: \\( -seed 6 -size 9x7 plasma: -repage +3+4 \\) "
                       "\\( -seed 7 -size 30x5 plasma: -repage +10+14 \\) -set dispose none",
       " -coalesce -delete 0--2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string gif = dir.File("image.gif");
    const std::string ppm = dir.File("expected.ppm");
    ASSERT_EQ(RunCommand(tool::kConvert + " " + std::string(c.make) + " " + ShellQuote(gif)), 0);
    ASSERT_EQ(RunCommand(tool::kConvert + " " + ShellQuote(gif) + c.reference + " -depth 8 " + ShellQuote(ppm)), 0);
    int w = 0, h = 0;
    const std::string expected = DecodeImageRgb(ppm, w, h);
    TPDFGIFDecoder decoder;
    const TPDFRgbBitmap b = Draw(ReadFile(gif), &decoder);
    ASSERT_EQ(static_cast<int>(b.width), w);
    ASSERT_EQ(static_cast<int>(b.height), h);
    EXPECT_TRUE(b.pixels == expected) << "pixels differ from ImageMagick's decode";
    if (std::string(c.name) == "interlaced") {
      EXPECT_TRUE(decoder.blocks.at(0).interlaced);
    }
    if (std::string(c.name) == "local tables") {
      EXPECT_EQ(decoder.blocks.size(), 3u);
    }
  }
}

// A transparent colour is not applied: the pixel shows its table entry.
TEST(GifDecoder, TransparentIndexShowsItsColour) {
  TempDir dir;
  const std::string gif = dir.File("t.gif");
  ASSERT_EQ(RunCommand(tool::kConvert + " -size 6x4 xc:'#336699' -fill '#ff0000' -draw 'point 1,1' "
                       "-fill '#00ff00' -draw 'point 4,2' -transparent '#ff0000' " + ShellQuote(gif)),
            0);
  TPDFGIFDecoder decoder;
  const TPDFRgbBitmap b = Draw(ReadFile(gif), &decoder);
  ASSERT_EQ(decoder.blocks.size(), 1u);
  const TPDFGIFGraphicControl& control = decoder.blocks[0].control;
  ASSERT_TRUE(control.present && control.transparency);
  const std::string& table =
      decoder.blocks[0].local_table_flag ? decoder.blocks[0].local_color_table : decoder.global_color_table;
  const size_t at = static_cast<size_t>(control.transparent_index) * 3;
  EXPECT_EQ(At(b, 1, 1), (Rgb{static_cast<uint8_t>(table[at]), static_cast<uint8_t>(table[at + 1]),
                              static_cast<uint8_t>(table[at + 2])}));
  EXPECT_EQ(At(b, 4, 2), (Rgb{0, 255, 0}));
  EXPECT_EQ(At(b, 0, 0), (Rgb{0x33, 0x66, 0x99}));
}

}  // namespace
}  // namespace kestrane
