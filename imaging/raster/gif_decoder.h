// GIF files: the decoder reads the logical screen, the colour tables and every image block,
// and draws the blocks in file order, each at its place, into one RGB bitmap of the screen's
// size (white where no frame draws). Animation, disposal and transparency are not applied:
// the result is the composite of all frames. The image is stored as Flate-compressed RGB
// samples.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "codecs/decode_limits.h"
#include "engine/errors.h"
#include "engine/stream.h"

namespace kestrane {

class TPDFImage;

// The values of a graphic control extension.
struct TPDFGIFGraphicControl {
  bool present = false;
  int32_t disposal_method = 0;  // 0 to 7
  bool user_input = false;
  bool transparency = false;
  uint16_t delay = 0;  // hundredths of a second
  int32_t transparent_index = 0;
};

struct TPDFGIFImageBlock {
  uint16_t left = 0, top = 0, width = 0, height = 0;
  bool local_table_flag = false;
  bool interlaced = false;
  bool sort_flag = false;
  uint16_t local_table_size = 0;
  std::string local_color_table;  // red, green, blue triples
  uint8_t code_size = 0;          // LZW minimum code size
  std::string data;               // the data sub-blocks without their size bytes
  bool cut_short = false;         // the file ends inside the block, before its data's terminator
  TPDFGIFGraphicControl control;
};

// A 24-bit bitmap in PDF sample order: red, green, blue, rows from the top.
struct TPDFRgbBitmap {
  uint32_t width = 0;
  uint32_t height = 0;
  std::string pixels;  // width x height x 3 bytes
};

class TDeflater;

// How far the blocks drew the picture.
enum class GifDrawing : uint8_t {
  kWhole,       // every block on the screen had data for all its pixels there
  kCutShort,    // a block's data end before its last pixel on the screen, or the file ends
                // inside a block, whatever rows of it the screen shows, or inside an
                // extension block (a damaged file)
  kDecodeLimit  // the frames used up the decoder's limit of colour indices: the block that
                // reached it is drawn as far as it was decoded, the blocks after it not at all
};

class TPDFGIFDecoder {
 public:
  // `decode_limit` is the number of colour indices all frames together may decode, at most
  // kMaxDecodedSize: it bounds the work a hostile file can ask for (an animation of 1,024
  // frames of 1024 x 1024 reaches the default one).
  explicit TPDFGIFDecoder(int64_t decode_limit = kMaxDecodedSize)
      : decode_limit_(std::min(decode_limit, kMaxDecodedSize)) {}

  // Reads the file structure of the whole stream.
  void LoadFromStream(TStream& stream);
  void LoadFromBytes(const std::string& bytes);

  // Makes `bitmap` the screen's size, white, and draws every block into it. False (bitmap
  // empty) when there is nothing to draw: no valid header, a screen without pixels or of more
  // than 2^28 pixels, or no image block. `drawing`, when given, says how far the blocks drew
  // the picture (kCutShort before kDecodeLimit when both happen).
  bool DrawToBitmap(TPDFRgbBitmap& bitmap, GifDrawing* drawing = nullptr) const;
  // Why there is nothing to draw ("GIF holds no image", ...); no failure when there is.
  Failure DrawRefusal() const;
  // Why the blocks cannot make the whole picture, seen without decoding: the file ends inside
  // an image descriptor, a block's LZW code size is above 11 (codes of more than 12 bits), or
  // no block reaches the screen. No failure otherwise.
  Failure DamageRefusal() const;
  // The picture DrawToBitmap makes, row by row into the compressor: a file of one block is
  // painted a row at a time from its indices, without a whole bitmap. `drawing` as for
  // DrawToBitmap. Raises EZlibError on a compressor failure.
  bool CompressPicture(TDeflater& deflater, GifDrawing* drawing = nullptr) const;

  // The row of a frame of `height` rows that receives the k-th row of the data.
  static uint32_t InterlacedRow(uint32_t k, uint32_t height);

  std::string version;
  bool valid = false;
  uint16_t screen_width = 0, screen_height = 0;
  bool global_table_flag = false;
  uint16_t color_resolution = 0;
  bool sort_flag = false;
  uint16_t global_table_size = 0;
  uint8_t background_index = 0;
  double pixel_aspect = 1.0;
  std::string global_color_table;  // red, green, blue triples
  std::vector<TPDFGIFImageBlock> blocks;
  bool stop = false;
  bool descriptor_cut_short = false;  // the file ends inside an image descriptor
  bool extension_cut_short = false;   // the file ends inside an extension block (after its introducer)

 private:
  // What the frames of one picture share as they are decoded (defined with the code).
  struct FrameDecoding;
  // Draws one block. Answers how far it was drawn (a block off the screen is whole unless the
  // file ends inside it).
  GifDrawing DrawBlock(const TPDFGIFImageBlock& block, FrameDecoding& decoding, TPDFRgbBitmap& bitmap) const;
  // How far the picture is drawn, given how far its blocks drew it: a picture the blocks drew
  // whole is cut short when the file ends inside an extension block behind them.
  GifDrawing WithFileEnd(GifDrawing drawing) const;
  // Whether the block lies on the screen at all.
  bool OnScreen(const TPDFGIFImageBlock& block) const;
  // The number of colour indices the screen shows of a block: the rows of a frame in row order
  // end at the screen's bottom edge.
  uint64_t IndicesShown(const TPDFGIFImageBlock& block) const;
  // Decodes the colour indices of a block's data into decoding.indices: no more than
  // IndicesShown and the budget allow; the budget goes down by what was decoded. Answers
  // whether they are all IndicesShown in a block the file holds whole (kWhole), whether the
  // data ended first or the file ends inside the block (kCutShort), or whether the budget
  // ended first (kDecodeLimit).
  GifDrawing DecodeIndices(const TPDFGIFImageBlock& block, FrameDecoding& decoding) const;
  // Red, green and blue of each of the 256 colour indices of a block: the entries of its
  // colour table, black beyond them.
  using Palette = std::array<char, 256 * 3>;
  Palette PaletteOf(const TPDFGIFImageBlock& block) const;
  // Paints decoded row k of the block at `target` (its left edge on the screen row), at most
  // `visible` pixels.
  void PaintRow(const TPDFGIFImageBlock& block, const Palette& palette, const std::string& indices, uint64_t k,
                uint32_t visible, char* target) const;

  // Byte-level reading; the end of the data reads as bytes of 0 and sets past_end_.
  uint8_t ReadByte();
  uint16_t ReadWord();
  std::string ReadBytes(size_t count);
  void SkipSubBlocks();
  void ReadExtension();
  void ReadGraphicControl();
  void ReadImageDescriptor();

  int64_t decode_limit_;
  const std::string* bytes_ = nullptr;
  size_t at_ = 0;
  bool past_end_ = false;  // a read found the end of the data
  TPDFGIFGraphicControl pending_;
};

// Decodes the GIF in the stream and builds the image XObject: the composite of its frames as
// Flate-compressed DeviceRGB samples. False (nothing built, and the reason in `why` when it is
// given) when the decoder has nothing to draw or when DamageRefusal finds damage. A file that
// only lacks its trailer after a block's terminator is read in full. A picture that is not
// whole is built from what was drawn, and the image's unreadable_reason says why: a block on
// the screen has data for fewer pixels than it shows there, or the file ends inside a block's
// data or inside an extension block (a file cut short; the end inside an extension is the
// reason given when both happen); an animation's frames reach the decode limit (the rest are
// missing).
bool LoadGIF(TPDFImage& image, TStream& stream, Failure* why = nullptr);

}  // namespace kestrane
