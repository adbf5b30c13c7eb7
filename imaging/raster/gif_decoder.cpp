#include "imaging/raster/gif_decoder.h"

#include <algorithm>

#include "codecs/decode_limits.h"
#include "codecs/flate.h"
#include "codecs/lzw.h"
#include "engine/pdf_image.h"
#include "engine/pdf_structure.h"
#include "imaging/raster/image_dictionary.h"
#include "imaging/raster/image_type.h"

namespace kestrane {

namespace {

// One decoded bitmap holds at most this many pixels.
constexpr uint64_t kMaxPixels = uint64_t{1} << 28;

constexpr uint8_t kExtensionIntroducer = 0x21;  // "!"
constexpr uint8_t kImageSeparator = 0x2C;       // ","
constexpr uint8_t kTrailer = 0x3B;              // ";"
constexpr uint8_t kGraphicControlLabel = 0xF9;

}  // namespace

void TPDFGIFDecoder::LoadFromStream(TStream& stream) {
  std::string bytes;
  if (!ReadImageStream(stream, bytes)) bytes.clear();
  LoadFromBytes(bytes);
}

uint8_t TPDFGIFDecoder::ReadByte() {
  if (at_ >= bytes_->size()) return 0;
  return static_cast<uint8_t>((*bytes_)[at_++]);
}

uint16_t TPDFGIFDecoder::ReadWord() {
  if (bytes_->size() - at_ < 2) {
    at_ = bytes_->size();
    return 0;
  }
  const uint16_t low = ReadByte();
  return static_cast<uint16_t>(low | ReadByte() << 8);
}

std::string TPDFGIFDecoder::ReadBytes(size_t count) {
  const size_t n = std::min(count, bytes_->size() - at_);
  std::string part = bytes_->substr(at_, n);
  at_ += n;
  return part;
}

void TPDFGIFDecoder::SkipSubBlocks() {
  for (;;) {
    const uint8_t size = ReadByte();
    if (size == 0) return;
    at_ += std::min<size_t>(size, bytes_->size() - at_);
  }
}

void TPDFGIFDecoder::LoadFromBytes(const std::string& bytes) {
  *this = TPDFGIFDecoder();
  bytes_ = &bytes;
  at_ = 0;
  const std::string header = ReadBytes(6);
  if (header.size() >= 3 && header.compare(0, 3, "GIF") == 0) Version = header.substr(3);
  Valid = Version == "87a" || Version == "89a";
  if (Valid) {
    ScreenWidth = ReadWord();
    ScreenHeight = ReadWord();
    const uint8_t packed = ReadByte();
    BackgroundIndex = ReadByte();
    const uint8_t aspect = ReadByte();
    GlobalTableFlag = (packed & 0x80) != 0;
    ColorResolution = static_cast<uint16_t>(1u << (((packed >> 4) & 7) + 1));
    SortFlag = (packed & 0x08) != 0;
    GlobalTableSize = static_cast<uint16_t>(1u << ((packed & 7) + 1));
    PixelAspect = aspect == 0 ? 1.0 : (aspect + 15) / 64.0;
    if (GlobalTableFlag) GlobalColorTable = ReadBytes(3 * size_t{GlobalTableSize});
    pending_ = TPDFGIFGraphicControl();
    while (!Stop) {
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
  if (ReadByte() == kGraphicControlLabel) ReadGraphicControl();
  else SkipSubBlocks();  // plain text, comment, application and unknown extensions
}

void TPDFGIFDecoder::ReadGraphicControl() {
  if (ReadByte() != 4) {
    Stop = true;
    return;
  }
  const uint8_t packed = ReadByte();
  TPDFGIFGraphicControl control;
  control.Present = true;
  control.DisposalMethod = (packed >> 2) & 7;
  control.UserInput = (packed & 2) != 0;
  control.Transparency = (packed & 1) != 0;
  control.Delay = ReadWord();
  control.TransparentIndex = ReadByte();
  Stop = ReadByte() != 0;
  pending_ = control;
}

void TPDFGIFDecoder::ReadImageDescriptor() {
  TPDFGIFImageBlock& block = Blocks.emplace_back();
  block.Left = ReadWord();
  block.Top = ReadWord();
  block.Width = ReadWord();
  block.Height = ReadWord();
  const uint8_t packed = ReadByte();
  block.LocalTableFlag = (packed & 0x80) != 0;
  block.Interlaced = (packed & 0x40) != 0;
  block.SortFlag = (packed & 0x20) != 0;
  block.LocalTableSize = static_cast<uint16_t>(1u << ((packed & 7) + 1));
  if (block.LocalTableFlag) block.LocalColorTable = ReadBytes(3 * size_t{block.LocalTableSize});
  block.CodeSize = ReadByte();
  for (;;) {
    const uint8_t size = ReadByte();
    if (size == 0) break;
    block.Data += ReadBytes(size);
  }
  block.Control = pending_;
  pending_ = TPDFGIFGraphicControl();
}

uint32_t TPDFGIFDecoder::InterlacedRow(uint32_t k, uint32_t height) {
  static constexpr uint32_t kStart[] = {0, 4, 2, 1};
  static constexpr uint32_t kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    const uint32_t rows = height > kStart[pass] ? (height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
    if (k < rows) return kStart[pass] + k * kStep[pass];
    k -= rows;
  }
  return height;  // beyond the frame
}

bool TPDFGIFDecoder::DrawToBitmap(TPDFRgbBitmap& bitmap) const {
  bitmap = TPDFRgbBitmap();
  const uint64_t pixels = uint64_t{ScreenWidth} * ScreenHeight;
  if (DrawRefusal()) return false;
  bitmap.Width = ScreenWidth;
  bitmap.Height = ScreenHeight;
  bitmap.Pixels.assign(static_cast<size_t>(pixels * 3), '\xFF');
  int64_t budget = kMaxDecodedSize;
  for (const TPDFGIFImageBlock& block : Blocks) DrawBlock(block, bitmap, budget);
  return true;
}

bool TPDFGIFDecoder::OnScreen(const TPDFGIFImageBlock& block) const {
  return block.Width != 0 && block.Height != 0 && block.Left < ScreenWidth && block.Top < ScreenHeight;
}

std::string TPDFGIFDecoder::DecodeIndices(const TPDFGIFImageBlock& block, int64_t& budget) const {
  // A frame in row order needs no rows below the screen.
  const uint64_t rows = block.Interlaced ? block.Height : std::min<uint64_t>(block.Height, ScreenHeight - block.Top);
  const int64_t cap = static_cast<int64_t>(std::min<uint64_t>(uint64_t{block.Width} * rows, budget));
  if (cap <= 0) return {};
  TPDFLZWDecompressor lzw;
  lzw.MostSignificantFirst = false;
  lzw.EarlyChange = false;
  lzw.FirstWidth = block.CodeSize + 1;
  // Room for what the screen can show at most is taken at once (a hostile block may declare
  // far more rows than the screen has; those grow only as their data decode).
  lzw.ExpectedOutput = std::min<int64_t>(cap, int64_t{ScreenWidth} * ScreenHeight);
  std::string indices = lzw.Decompress(block.Data, cap);
  budget -= static_cast<int64_t>(indices.size());
  return indices;
}

void TPDFGIFDecoder::PaintRow(const TPDFGIFImageBlock& block, const std::string& indices, uint64_t k,
                              uint32_t visible, char* target) const {
  const std::string& table = block.LocalTableFlag ? block.LocalColorTable : GlobalColorTable;
  const size_t entries = table.size() / 3;
  const uint64_t first = k * block.Width;
  const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(visible, indices.size() - first));
  for (uint32_t x = 0; x < count; ++x, target += 3) {
    const auto index = static_cast<uint8_t>(indices[first + x]);
    if (index < entries) {
      target[0] = table[index * size_t{3}];
      target[1] = table[index * size_t{3} + 1];
      target[2] = table[index * size_t{3} + 2];
    } else {
      target[0] = target[1] = target[2] = 0;  // no such colour: black
    }
  }
}

void TPDFGIFDecoder::DrawBlock(const TPDFGIFImageBlock& block, TPDFRgbBitmap& bitmap, int64_t& budget) const {
  if (!OnScreen(block)) return;
  const std::string indices = DecodeIndices(block, budget);
  const uint32_t visible = std::min<uint32_t>(block.Width, bitmap.Width - block.Left);
  // Rows for which the data hold no indices keep what lies beneath them.
  const uint64_t rows_decoded = (indices.size() + block.Width - 1) / block.Width;
  for (uint64_t k = 0; k < rows_decoded; ++k) {
    const uint32_t row = block.Interlaced ? InterlacedRow(static_cast<uint32_t>(k), block.Height)
                                          : static_cast<uint32_t>(k);
    const uint64_t y = uint64_t{block.Top} + row;
    if (y >= bitmap.Height) continue;
    PaintRow(block, indices, k, visible, bitmap.Pixels.data() + (y * bitmap.Width + block.Left) * 3);
  }
}

bool TPDFGIFDecoder::CompressPicture(TDeflater& deflater) const {
  if (DrawRefusal()) return false;
  if (Blocks.size() > 1) {  // frames drawn over each other need the whole screen
    TPDFRgbBitmap bitmap;
    if (!DrawToBitmap(bitmap)) return false;
    deflater.Add(bitmap.Pixels);
    return true;
  }
  // One block: each screen row is white with the block's decoded row painted over it.
  const TPDFGIFImageBlock& block = Blocks.front();
  std::string indices;
  std::vector<int64_t> decoded_row;  // per row of the block, the decoded row painted there (-1: none)
  uint32_t visible = 0;
  if (OnScreen(block)) {
    int64_t budget = kMaxDecodedSize;
    indices = DecodeIndices(block, budget);
    visible = std::min<uint32_t>(block.Width, ScreenWidth - block.Left);
    decoded_row.assign(block.Height, -1);
    const uint64_t rows_decoded = (indices.size() + block.Width - 1) / block.Width;
    for (uint64_t k = 0; k < rows_decoded; ++k) {
      const uint32_t row = block.Interlaced ? InterlacedRow(static_cast<uint32_t>(k), block.Height)
                                            : static_cast<uint32_t>(k);
      if (row < block.Height) decoded_row[row] = static_cast<int64_t>(k);
    }
  }
  std::string row(size_t{ScreenWidth} * 3, '\xFF');
  for (uint32_t y = 0; y < ScreenHeight; ++y) {
    std::fill(row.begin(), row.end(), '\xFF');
    const uint64_t block_row = uint64_t{y} - block.Top;
    if (y >= block.Top && block_row < decoded_row.size() && decoded_row[block_row] >= 0)
      PaintRow(block, indices, static_cast<uint64_t>(decoded_row[block_row]), visible,
               row.data() + size_t{block.Left} * 3);
    deflater.Add(row);
  }
  return true;
}

Failure TPDFGIFDecoder::DrawRefusal() const {
  if (!Valid) return {FailureKind::Malformed, "GIF header broken (no version 87a or 89a)"};
  const std::string size = std::to_string(ScreenWidth) + " x " + std::to_string(ScreenHeight);
  const uint64_t pixels = uint64_t{ScreenWidth} * ScreenHeight;
  if (pixels == 0) return {FailureKind::Malformed, "GIF screen size " + size + " has no pixels"};
  if (pixels > kMaxPixels) return {FailureKind::TooLarge, "GIF screen too large (" + size + ")"};
  if (Blocks.empty()) return {FailureKind::Malformed, "GIF holds no image"};
  return {};
}

bool LoadGIF(TPDFImage& image, TStream& stream, Failure* why) {
  if (!image.Structure) return false;
  TPDFGIFDecoder decoder;
  decoder.LoadFromStream(stream);
  // The samples of a drawn GIF are always compressed.
  std::string samples;
  const Failure failure = CatchInputFailure([&] {
    TDeflater deflater;
    if (decoder.CompressPicture(deflater)) samples = deflater.Finish();
  });
  if (failure) return Refuse(why, failure);
  if (samples.empty()) return Refuse(why, decoder.DrawRefusal());
  const uint32_t width = decoder.ScreenWidth, height = decoder.ScreenHeight;

  image.ImageType = TPDFImage::kBitmapSamples;
  image.Width = static_cast<int>(width);
  image.Height = static_cast<int>(height);
  TPDFStructure& store = *image.Structure;
  TPDFStream* object = store.NewStream(std::move(samples));
  TPDFDictionary* dictionary = object->Dictionary();
  StartImageDictionary(store, dictionary, width, height, store.NewName("DeviceRGB"), 8);
  dictionary->SetValue("Filter", store.NewName("FlateDecode"));
  image.RegisterStream(object);
  return true;
}

}  // namespace kestrane
