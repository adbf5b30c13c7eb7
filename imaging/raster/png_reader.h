// PNG files become Flate-compressed image XObjects: the reader takes the chunks apart, undoes
// the row filters (and the Adam7 interlacing), drops the alpha channel (or keeps only it, on
// request) and compresses the plain rows again, so that the XObject needs no predictor.
#pragma once

#include <cstdint>
#include <string>

#include "engine/errors.h"
#include "engine/stream.h"

namespace kestrane {

class TPDFImage;

class TPNGReader {
 public:
  // Mode that keeps only the alpha samples of an RGB-with-alpha image.
  static constexpr int kAlphaOnly = 1;

  // Reads the chunks of the whole stream and decodes the image data (Mode as in
  // DecodeImageData). Answers why the image data could not be decoded ("PNG does not start
  // with an IHDR chunk", "PNG image data end before the last row", ...); no failure when the
  // reader is usable.
  Failure LoadFromStream(TStream& stream, int mode);
  Failure LoadFromBytes(const std::string& bytes, int mode);

  // Inflates the IDAT bytes, undoes the filters and the interlacing, reduces the samples and
  // deflates the rows again into `result`. Mode kAlphaOnly keeps only the alpha samples of an
  // RGB-with-alpha image (color_type becomes 0); any other mode keeps the colour samples (grey
  // of grey with alpha; red, green, blue of RGB with alpha). False, with `result` empty, when
  // the header is unusable (size 0, more than 2^28 pixels, a colour type and bit depth that PNG
  // does not define, a palette image without a usable palette) or the data hold fewer bytes
  // than the rows need; the reason then goes to `why` when it is given.
  bool DecodeImageData(const std::string& compressed, int mode, std::string& result, Failure* why = nullptr);

  // "/DeviceRGB ", palette_count - 1, "<", the palette bytes in upper-case hexadecimal, ">".
  std::string GetPaletteText() const;

  // Width, height and decoded data are all present.
  bool Usable() const { return width > 0 && height > 0 && !data.empty(); }

  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bit_depth = 0;
  uint8_t color_type = 0;  // 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA; 0 after alpha only
  uint8_t compression_method = 0;
  uint8_t filter_method = 0;
  uint8_t interlace_method = 0;  // 1: Adam7
  uint32_t palette_count = 0;
  std::string palette;  // the PLTE bytes
  // While reading the IDAT bytes; afterwards the plain rows, Flate-compressed (empty when the
  // image could not be decoded).
  std::string data;
  uint32_t x_dpi = 96;
  uint32_t y_dpi = 96;

 private:
  // Answers why the chunks give no usable header or data, when they do not.
  Failure ReadChunks(const std::string& bytes);
  // DecodeImageData once the header is known to be usable; raises on a compressor failure.
  bool DecodeRows(const std::string& compressed, int mode, std::string& result);
  void ReadPhys(const std::string& bytes, size_t at);
};

// Builds the image XObject from a reader that decoded its image; false (nothing built) when
// the reader is not usable.
bool LoadPNG(TPDFImage& image, const TPNGReader& reader);
// The same, taking the reader's compressed rows into the XObject without a copy.
bool LoadPNG(TPDFImage& image, TPNGReader&& reader);

}  // namespace kestrane
