/*
 * Parses a GIF held in memory into its screen fields, colour tables and image blocks, then turns
 * the blocks into RGB samples. LoadFromBytes walks the bytes once through ReadByte, ReadWord and
 * ReadBytes, which share the cursor at_ and the past_end_ flag. Each graphic control extension
 * waits in pending_ until the next image descriptor takes it. Drawing comes after loading:
 * DrawRefusal and DamageRefusal are asked first, then DrawToBitmap or CompressPicture decode each
 * block's indices through one FrameDecoding, whose budget all frames draw from, and paint them
 * through the block's palette. LoadGIF chains these steps and stores the compressed samples as an
 * image stream.
 */
#include "imaging/raster/gif_decoder.h"

#include <algorithm>

#include "codecs/decode_limits.h"
#include "codecs/flate.h"
#include "codecs/lzw.h"
#include "engine/pdf_image.h"
#include "engine/pdf_structure.h"
#include "imaging/raster/bitmap.h"
#include "imaging/raster/image_dictionary.h"
#include "imaging/raster/image_type.h"

namespace kestrane {

namespace {

constexpr uint8_t kExtensionIntroducer = 0x21;  // "!"
constexpr uint8_t kImageSeparator = 0x2C;       // ","
constexpr uint8_t kTrailer = 0x3B;              // ";"
constexpr uint8_t kGraphicControlLabel = 0xF9;
// Codes grow to at most 12 bits, so a code size above 11 cannot be decoded.
constexpr uint8_t kMaxCodeSize = 11;

// Why a picture whose frames reached the (default) decode limit is not whole.
static_assert(kMaxDecodedSize == int64_t{1} << 30, "the text names the limit");
// The static_assert above ties this text to the limit's value, so a changed limit fails to compile
// until the text follows it.
constexpr const char* kPastDecodeLimit = "GIF frames past the decode limit of 2^30 colour indices are not drawn";

}  // namespace

// The decompressor and the buffer of indices serve every frame and keep their memory from one
// frame to the next: memory taken anew for each frame of a long animation costs more than its
// decoding.
struct TPDFGIFDecoder::FrameDecoding {
  // The budget starts at the decoder's limit and falls by each frame's decoded count.
  explicit FrameDecoding(int64_t limit) : budget(limit) {}
  TPDFLZWDecompressor lzw;
  std::string indices;
  int64_t budget;  // the colour indices all frames may still decode
};

void TPDFGIFDecoder::LoadFromStream(TStream& stream) {
  std::string bytes;
  // A stream that cannot be read whole is loaded as no bytes, which leaves valid false, so
  // DrawRefusal reports a broken header.
  if (!ReadImageStream(stream, bytes)) bytes.clear();
  LoadFromBytes(bytes);
}

// Past the end, at_ stays put and 0 comes back; callers look at past_end_ rather than the value,
// since 0 is also an ordinary byte.
uint8_t TPDFGIFDecoder::ReadByte() {
  if (at_ >= bytes_->size()) {
    past_end_ = true;
    return 0;
  }
  return static_cast<uint8_t>((*bytes_)[at_++]);
}

uint16_t TPDFGIFDecoder::ReadWord() {
  // at_ never exceeds the size, so the subtraction cannot wrap; a lone last byte is consumed as
  // well, so the next read also finds the end.
  if (bytes_->size() - at_ < 2) {
    at_ = bytes_->size();
    past_end_ = true;
    return 0;
  }
  const uint16_t low = ReadByte();
  return static_cast<uint16_t>(low | ReadByte() << 8);
}

std::string TPDFGIFDecoder::ReadBytes(size_t count) {
  // Fewer bytes than asked come back when the data run out: 768 asked with 500 left gives 500 and
  // sets past_end_.
  const size_t n = std::min(count, bytes_->size() - at_);
  if (n < count) past_end_ = true;
  std::string part = bytes_->substr(at_, n);
  at_ += n;
  return part;
}

// Each sub-block is a size byte and that many bytes; a size of 0 ends the chain, and the end of
// the data reads as that 0, so the loop always stops.
void TPDFGIFDecoder::SkipSubBlocks() {
  for (;;) {
    const uint8_t size = ReadByte();
    if (size == 0) return;
    const size_t skipped = std::min<size_t>(size, bytes_->size() - at_);
    if (skipped < size) past_end_ = true;
    at_ += skipped;
  }
}

void TPDFGIFDecoder::LoadFromBytes(const std::string& bytes) {
  *this = TPDFGIFDecoder(decode_limit_);
  // bytes_ points at the caller's string only for the length of this call and is cleared before
  // returning.
  bytes_ = &bytes;
  at_ = 0;
  const std::string header = ReadBytes(6);
  // Any three bytes after GIF become the version, but only 87a and 89a make the file valid; a file
  // shorter than three bytes leaves version empty.
  if (header.size() >= 3 && header.compare(0, 3, "GIF") == 0) version = header.substr(3);
  valid = version == "87a" || version == "89a";
  if (valid) {
    screen_width = ReadWord();
    screen_height = ReadWord();
    const uint8_t packed = ReadByte();
    background_index = ReadByte();
    const uint8_t aspect = ReadByte();
    // Example: packed 0xF7 sets the table flag, gives colour resolution 2^(7+1) = 256 and a global
    // table of 256 entries, so 768 bytes are read.
    global_table_flag = (packed & 0x80) != 0;
    color_resolution = static_cast<uint16_t>(1u << (((packed >> 4) & 7) + 1));
    sort_flag = (packed & 0x08) != 0;
    global_table_size = static_cast<uint16_t>(1u << ((packed & 7) + 1));
    // An aspect byte of 0 gives 1.0; otherwise 49 gives (49 + 15) / 64 = 1.0.
    pixel_aspect = aspect == 0 ? 1.0 : (aspect + 15) / 64.0;
    if (global_table_flag) global_color_table = ReadBytes(3 * size_t{global_table_size});
    pending_ = TPDFGIFGraphicControl();
    // stop is set only by a malformed graphic control extension; the end of the data reads as the
    // trailer, so a file without its trailer still leaves the loop normally.
    while (!stop) {
      const uint8_t type = at_ < bytes.size() ? ReadByte() : kTrailer;
      if (type == kTrailer) break;
      if (type == kExtensionIntroducer) ReadExtension();
      else if (type == kImageSeparator) ReadImageDescriptor();
      // any other byte is passed over
    }
  }
  bytes_ = nullptr;
  at_ = 0;
}

void TPDFGIFDecoder::ReadExtension() {
  // Cleared so that only an end met inside this extension marks extension_cut_short.
  past_end_ = false;
  if (ReadByte() == kGraphicControlLabel) ReadGraphicControl();
  else SkipSubBlocks();  // plain text, comment, application and unknown extensions
  if (past_end_) extension_cut_short = true;
}

void TPDFGIFDecoder::ReadGraphicControl() {
  // A graphic control block must declare 4 bytes; any other size stops parsing, keeping the blocks
  // read so far.
  if (ReadByte() != 4) {
    stop = true;
    return;
  }
  const uint8_t packed = ReadByte();
  TPDFGIFGraphicControl control;
  control.present = true;
  // Bits 2 to 4 give the disposal method, bit 1 user input and bit 0 transparency.
  control.disposal_method = (packed >> 2) & 7;
  control.user_input = (packed & 2) != 0;
  control.transparency = (packed & 1) != 0;
  control.delay = ReadWord();
  control.transparent_index = ReadByte();
  // The byte after the four must be the terminator 0; anything else stops parsing, but this
  // control is still kept for a following block.
  stop = ReadByte() != 0;
  pending_ = control;
}

void TPDFGIFDecoder::ReadImageDescriptor() {
  // The block is appended before it is read, so a descriptor cut short still leaves a block behind
  // for DamageRefusal to refuse.
  TPDFGIFImageBlock& block = blocks.emplace_back();
  past_end_ = false;
  block.left = ReadWord();
  block.top = ReadWord();
  block.width = ReadWord();
  block.height = ReadWord();
  const uint8_t packed = ReadByte();
  block.local_table_flag = (packed & 0x80) != 0;
  block.interlaced = (packed & 0x40) != 0;
  block.sort_flag = (packed & 0x20) != 0;
  // Size is 2^(n+1) from the low three bits: 3 gives 16 entries, 48 bytes.
  block.local_table_size = static_cast<uint16_t>(1u << ((packed & 7) + 1));
  if (block.local_table_flag) block.local_color_table = ReadBytes(3 * size_t{block.local_table_size});
  block.code_size = ReadByte();
  // An end met before the code size byte marks the descriptor cut short; the data loop below then
  // reads that end as its terminator.
  if (past_end_) descriptor_cut_short = true;
  for (;;) {
    const uint8_t size = ReadByte();
    if (size == 0) break;
    block.data += ReadBytes(size);
  }
  // Covers an end anywhere in the block, descriptor or data, since past_end_ was cleared at its
  // start.
  block.cut_short = past_end_;
  // The pending control belongs to this block only; the next block gets none unless another
  // extension comes before it.
  block.control = pending_;
  pending_ = TPDFGIFGraphicControl();
}

// Walks the four passes, taking each pass's row count off k. For height 10 the passes hold rows 0
// and 8; 4; 2 and 6; then 1, 3, 5, 7, 9; so k = 3 skips 2 and 1 rows and lands on row 2.
uint32_t TPDFGIFDecoder::InterlacedRow(uint32_t k, uint32_t height) {
  static constexpr uint32_t kStart[] = {0, 4, 2, 1};
  static constexpr uint32_t kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    // A pass holds ceil((height - start) / step) rows, or none when the frame is too short for the
    // pass to begin.
    const uint32_t rows = height > kStart[pass] ? (height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
    if (k < rows) return kStart[pass] + k * kStep[pass];
    k -= rows;
  }
  return height;  // beyond the frame
}

bool TPDFGIFDecoder::DrawToBitmap(TPDFRgbBitmap& bitmap, GifDrawing* drawing) const {
  // Emptied first so that a refusal leaves the bitmap empty.
  bitmap = TPDFRgbBitmap();
  const uint64_t pixels = uint64_t{screen_width} * screen_height;
  if (DrawRefusal()) return false;
  bitmap.width = screen_width;
  bitmap.height = screen_height;
  // Three 0xFF bytes per pixel, so pixels that no block covers stay white.
  bitmap.pixels.assign(static_cast<size_t>(pixels * 3), '\xFF');
  FrameDecoding decoding(decode_limit_);
  GifDrawing result = GifDrawing::kWhole;
  // Blocks are drawn in file order, each over what earlier ones painted, all drawing on one
  // budget.
  for (const TPDFGIFImageBlock& block : blocks) {
    const GifDrawing drawn = DrawBlock(block, decoding, bitmap);
    if (drawn == GifDrawing::kDecodeLimit) {
      // No later frame is decoded; damage found before the limit still counts.
      if (result == GifDrawing::kWhole) result = drawn;
      break;
    }
    // A cut-short result stays: a later whole block does not clear it, and a later limit does not
    // replace it.
    if (drawn == GifDrawing::kCutShort) result = drawn;
  }
  if (drawing) *drawing = WithFileEnd(result);
  return true;
}

GifDrawing TPDFGIFDecoder::WithFileEnd(GifDrawing drawing) const {
  return drawing == GifDrawing::kWhole && extension_cut_short ? GifDrawing::kCutShort : drawing;
}

bool TPDFGIFDecoder::OnScreen(const TPDFGIFImageBlock& block) const {
  return block.width != 0 && block.height != 0 && block.left < screen_width && block.top < screen_height;
}

uint64_t TPDFGIFDecoder::IndicesShown(const TPDFGIFImageBlock& block) const {
  // A frame in row order needs no rows below the screen.
  const uint64_t rows = block.interlaced ? block.height : std::min<uint64_t>(block.height, screen_height - block.top);
  return uint64_t{block.width} * rows;
}

GifDrawing TPDFGIFDecoder::DecodeIndices(const TPDFGIFImageBlock& block, FrameDecoding& decoding) const {
  const uint64_t shown = IndicesShown(block);
  const int64_t cap =
      static_cast<int64_t>(std::min<uint64_t>(shown, static_cast<uint64_t>(std::max<int64_t>(decoding.budget, 0))));
  decoding.indices.clear();
  // With no budget left, a block that shows anything reports the limit.
  if (cap <= 0) return shown == 0 ? GifDrawing::kWhole : GifDrawing::kDecodeLimit;
  TPDFLZWDecompressor& lzw = decoding.lzw;
  // These settings are set for every frame because the decompressor is shared; the first code
  // width is the code size plus one, so 8 gives 9-bit codes.
  lzw.most_significant_first = false;
  lzw.early_change = false;
  lzw.codes_past_end = false;  // a frame cut short decodes no pixel from bits it does not hold
  lzw.first_width = block.code_size + 1;
  // Room for what the screen can show at most is taken at once (a hostile block may declare
  // far more rows than the screen has; those grow only as their data decode).
  lzw.expected_output = std::min<int64_t>(cap, int64_t{screen_width} * screen_height);
  lzw.DecompressInto(block.data, decoding.indices, cap);
  // Example: shown 100 and budget 60 give cap 60; 60 decoded reports the limit, 40 decoded reports
  // the data cut short.
  const uint64_t decoded = decoding.indices.size();
  decoding.budget -= static_cast<int64_t>(decoded);
  // Rows below the screen are not decoded, but a file that ends in them has lost what follows.
  if (decoded == shown) return block.cut_short ? GifDrawing::kCutShort : GifDrawing::kWhole;
  // Indices up to a budget smaller than the block are the limit's doing, not the data's.
  return decoded < static_cast<uint64_t>(cap) ? GifDrawing::kCutShort : GifDrawing::kDecodeLimit;
}

TPDFGIFDecoder::Palette TPDFGIFDecoder::PaletteOf(const TPDFGIFImageBlock& block) const {
  const std::string& table = block.local_table_flag ? block.local_color_table : global_color_table;
  Palette palette{};  // no such colour: black
  // Only whole triples are copied, at most 256: a table of 8 bytes gives two colours and leaves
  // indices 2 to 255 black.
  std::copy_n(table.begin(), std::min(table.size() / 3 * 3, palette.size()), palette.begin());
  return palette;
}

void TPDFGIFDecoder::PaintRow(const TPDFGIFImageBlock& block, const Palette& palette, const std::string& indices,
                              uint64_t k, uint32_t visible, char* target) const {
  const uint64_t first = k * block.width;
  // The last decoded row may be partial: with width 10 and 25 indices, row 2 paints 5 pixels.
  // first stays below indices.size() because k counts only rows holding indices.
  const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(visible, indices.size() - first));
  const char* index = indices.data() + first;
  for (uint32_t x = 0; x < count; ++x, target += 3) {
    // The palette has an entry for every byte value, so any index stays inside it.
    const char* colour = palette.data() + static_cast<uint8_t>(index[x]) * size_t{3};
    target[0] = colour[0];
    target[1] = colour[1];
    target[2] = colour[2];
  }
}

GifDrawing TPDFGIFDecoder::DrawBlock(const TPDFGIFImageBlock& block, FrameDecoding& decoding,
                                     TPDFRgbBitmap& bitmap) const {
  // Passing OnScreen also ensures a nonzero width for the division below and a left edge inside
  // the bitmap.
  if (!OnScreen(block)) return block.cut_short ? GifDrawing::kCutShort : GifDrawing::kWhole;
  const GifDrawing drawing = DecodeIndices(block, decoding);
  const std::string& indices = decoding.indices;
  const Palette palette = PaletteOf(block);
  // Clips at the right edge: left 90 and width 20 on a 100-wide screen paint 10 pixels a row.
  const uint32_t visible = std::min<uint32_t>(block.width, bitmap.width - block.left);
  // Rows for which the data hold no indices keep what lies beneath them.
  const uint64_t rows_decoded = (indices.size() + block.width - 1) / block.width;
  for (uint64_t k = 0; k < rows_decoded; ++k) {
    const uint32_t row =
        block.interlaced ? InterlacedRow(static_cast<uint32_t>(k), block.height) : static_cast<uint32_t>(k);
    const uint64_t y = uint64_t{block.top} + row;
    // Interlaced rows may lie below the screen, since all of their rows are decoded; those are
    // skipped.
    if (y >= bitmap.height) continue;
    PaintRow(block, palette, indices, k, visible, bitmap.pixels.data() + (y * bitmap.width + block.left) * 3);
  }
  return drawing;
}

bool TPDFGIFDecoder::CompressPicture(TDeflater& deflater, GifDrawing* drawing) const {
  if (DrawRefusal()) return false;
  if (blocks.size() > 1) {  // frames drawn over each other need the whole screen
    TPDFRgbBitmap bitmap;
    if (!DrawToBitmap(bitmap, drawing)) return false;
    deflater.Add(bitmap.pixels);
    return true;
  }
  // One block: each screen row is white with the block's decoded row painted over it.
  const TPDFGIFImageBlock& block = blocks.front();
  // Fresh state with the full budget, since only this one block is decoded.
  FrameDecoding decoding(decode_limit_);
  const std::string& indices = decoding.indices;
  // Maps each block row to the data row painted there, undoing interlacing so screen rows come out
  // top to bottom with one row of memory.
  std::vector<int64_t> decoded_row;  // per row of the block, the decoded row painted there (-1: none)
  uint32_t visible = 0;
  // A block off the screen is never decoded: every row stays white and only its truncation counts.
  GifDrawing block_drawing = block.cut_short ? GifDrawing::kCutShort : GifDrawing::kWhole;
  if (OnScreen(block)) {
    block_drawing = DecodeIndices(block, decoding);
    visible = std::min<uint32_t>(block.width, screen_width - block.left);
    decoded_row.assign(block.height, -1);
    const uint64_t rows_decoded = (indices.size() + block.width - 1) / block.width;
    for (uint64_t k = 0; k < rows_decoded; ++k) {
      const uint32_t row =
          block.interlaced ? InterlacedRow(static_cast<uint32_t>(k), block.height) : static_cast<uint32_t>(k);
      if (row < block.height) decoded_row[row] = static_cast<int64_t>(k);
    }
  }
  const Palette palette = PaletteOf(block);
  std::string row(size_t{screen_width} * 3, '\xFF');
  for (uint32_t y = 0; y < screen_height; ++y) {
    // The buffer is reused, so each line is refilled with white before painting.
    std::fill(row.begin(), row.end(), '\xFF');
    // Above the block the subtraction wraps, but the y >= block.top test comes first and keeps it
    // unused.
    const uint64_t block_row = uint64_t{y} - block.top;
    if (y >= block.top && block_row < decoded_row.size() && decoded_row[block_row] >= 0)
      PaintRow(block, palette, indices, static_cast<uint64_t>(decoded_row[block_row]), visible,
               row.data() + size_t{block.left} * 3);
    deflater.Add(row);
  }
  if (drawing) *drawing = WithFileEnd(block_drawing);
  return true;
}

Failure TPDFGIFDecoder::DamageRefusal() const {
  // Checks run in order, so a truncated descriptor is reported before a bad code size or an
  // off-screen picture.
  if (descriptor_cut_short) return {FailureKind::Truncated, "GIF file ends inside an image descriptor"};
  for (const TPDFGIFImageBlock& block : blocks)
    if (block.code_size > kMaxCodeSize)
      return {FailureKind::Malformed, "GIF LZW code size " + std::to_string(block.code_size) + " is not valid"};
  // One block on the screen is enough, even when the others lie outside it.
  if (std::none_of(blocks.begin(), blocks.end(), [&](const TPDFGIFImageBlock& block) { return OnScreen(block); }))
    return {FailureKind::Malformed, "GIF image blocks draw no pixel on the screen"};
  return {};
}

Failure TPDFGIFDecoder::DrawRefusal() const {
  if (!valid) return {FailureKind::Malformed, "GIF header broken (no version 87a or 89a)"};
  // Taken in 64 bits, so 65535 x 65535 cannot overflow before the size test.
  const uint64_t pixels = uint64_t{screen_width} * screen_height;
  auto size = [&] { return std::to_string(screen_width) + " x " + std::to_string(screen_height); };
  if (pixels == 0) return {FailureKind::Malformed, "GIF screen size " + size() + " has no pixels"};
  if (pixels > uint64_t{kMaxBitmapPixels}) return {FailureKind::TooLarge, "GIF screen too large (" + size() + ")"};
  if (blocks.empty()) return {FailureKind::Malformed, "GIF holds no image"};
  return {};
}

bool LoadGIF(TPDFImage& image, TStream& stream, Failure* why) {
  // Without a structure there is nowhere to build the stream; false comes back with no reason
  // stored.
  if (!image.structure) return false;
  TPDFGIFDecoder decoder;
  decoder.LoadFromStream(stream);
  if (Failure refused = decoder.DrawRefusal()) return Refuse(why, std::move(refused));
  if (Failure damage = decoder.DamageRefusal()) return Refuse(why, std::move(damage));
  // The samples of a drawn GIF are always compressed.
  std::string samples;
  GifDrawing drawing = GifDrawing::kCutShort;
  const Failure failure = CatchInputFailure([&] {
    TDeflater deflater;
    if (decoder.CompressPicture(deflater, &drawing)) samples = deflater.Finish();
  });
  // A failure during compression refuses the image, and no stream is built.
  if (failure) return Refuse(why, failure);
  // Empty samples mean CompressPicture refused, so DrawRefusal gives the reason.
  if (samples.empty()) return Refuse(why, decoder.DrawRefusal());
  const uint32_t width = decoder.screen_width, height = decoder.screen_height;

  image.image_type = TPDFImage::kBitmapSamples;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  TPDFStructure& store = *image.structure;
  TPDFStream* object = store.NewStream(std::move(samples));
  TPDFDictionary* dictionary = object->Dictionary();
  StartImageDictionary(store, dictionary, width, height, store.NewName("DeviceRGB"), 8);
  dictionary->SetValue("Filter", store.NewName("FlateDecode"));
  image.RegisterStream(object);
  // When both a block and an extension were cut short, the extension's reason is the one given.
  if (drawing == GifDrawing::kCutShort)
    image.unreadable_reason = {FailureKind::Truncated, decoder.extension_cut_short
                                                           ? "GIF file ends inside an extension block"
                                                           : "GIF image data end before the last pixel"};
  // Only one of these two cases can hold, since drawing carries a single value.
  if (drawing == GifDrawing::kDecodeLimit) image.unreadable_reason = {FailureKind::TooLarge, kPastDecodeLimit};
  return true;
}

}  // namespace kestrane
