// Flate (zlib) compression and decompression, and the PNG and TIFF predictors that a
// FlateDecode filter may name in its decode parameters.
//
// The string operations never raise: any failure gives an empty string. The buffer operations
// below them raise EZlibError on a zlib error, after releasing their buffer and ending the
// zlib stream.
//
// Every inflating operation takes an optional output cap (bytes). A positive cap smaller than
// kMaxDecodedSize lowers the limit for a caller that knows how much it can use; zero, a
// negative value or anything larger means the overall cap of kMaxDecodedSize. Decompression
// stops when the cap is reached and the result is the first cap bytes: data beyond what a caller
// can use is not decoded at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codecs/decode_limits.h"
#include "codecs/failure.h"

struct z_stream_s;

namespace kestrane {

// The compression levels a caller can select (none, fastest, zlib's default, best).
enum class TZCompressionLevel { None, Fastest, Default, Max };

// Predictor parameters of one FlateDecode filter, in the order of the decode parameters
// dictionary's defaults: Predictor 1, Colors 1, BitsPerComponent 8, Columns 1.
struct TPDFFlateParms {
  int32_t predictor = 1;
  int32_t colors = 1;
  int32_t bits_per_component = 8;
  int32_t columns = 1;
};

// zlib-format compression at zlib's default level; empty input or any failure gives "".
std::string DeflateString(const std::string& data);

// Decompresses a zlib stream. Empty input, corrupt or truncated data, or a stream that needs a
// preset dictionary give "".
std::string InflateString(const std::string& data, int64_t maxOutput = kMaxDecodedSize);

// InflateString followed by UndoPredictor. The cap counts result bytes (after the predictor's
// tag bytes are gone); the inflating step is limited to the rows that the cap can use.
std::string InflateWithPredictor(const std::string& data, const TPDFFlateParms& parms,
                                 int64_t maxOutput = kMaxDecodedSize);

// Undoes the predictor of already inflated data.
// - Predictor 10 and above: PNG rows, each led by a filter-type byte (0 None, 1 Sub, 2 Up,
//   3 Average, 4 Paeth; other tags leave the row as it is). The result is the rows without their
//   tag bytes; a partial last record is dropped.
// - Predictor 2: TIFF horizontal differencing, per component of BitsPerComponent bits
//   (1 to 32; 16-bit components are big-endian). A partial last row is dropped.
// - Predictor 1 and the undefined values below 10: the data whole, unchanged.
// - Colors, BitsPerComponent or Columns not positive, or a row longer than kMaxDecodedSize:
//   the data whole, unchanged.
std::string UndoPredictor(const std::string& inflated, const TPDFFlateParms& parms);

// Compression at the given level; raises EZlibError on failure.
std::string CompressString(const std::string& data, TZCompressionLevel level);

// Decompression; raises EZlibError on corrupt, truncated or dictionary-bound data.
std::string DecompressString(const std::string& data, int64_t maxOutput = kMaxDecodedSize);

// Compresses inSize bytes at in into out (replaced). Answers 0; raises EZlibError, with out
// emptied, on failure.
int DeflateBuffer(const void* in, int64_t inSize, std::string& out, TZCompressionLevel level);

// Decompresses inSize bytes at in into out (replaced). sizeEstimate (0 = none) is the first
// buffer size to try. Answers 0; raises EZlibError, with out emptied, on failure.
int InflateBuffer(const void* in, int64_t inSize, std::string& out, int64_t sizeEstimate = 0,
                  int64_t maxOutput = kMaxDecodedSize);

// Compresses data handed over piece by piece (the rows of a picture, say), so that the plain
// data never has to be held whole. The compressed bytes are kept in pieces of up to 1 MB, and
// Finish joins them into a string of exactly their size. Raises EZlibError on a zlib failure.
class TDeflater {
 public:
  explicit TDeflater(TZCompressionLevel level = TZCompressionLevel::Default);
  ~TDeflater();
  TDeflater(const TDeflater&) = delete;
  TDeflater& operator=(const TDeflater&) = delete;

  void Add(const void* data, size_t size);
  void Add(const std::string& data) { Add(data.data(), data.size()); }
  // Ends the stream and answers the compressed bytes; the deflater is then spent.
  std::string Finish();
  // Plain bytes handed over so far.
  uint64_t TotalIn() const { return total_in_; }

 private:
  void Run(const void* data, size_t size, bool finish);

  int level_;
  z_stream_s* stream_;  // nullptr once finished
  std::vector<std::string> pieces_;  // the compressed bytes; every piece but the last is full
  size_t piece_used_ = 0;             // bytes in use in the last piece
  uint64_t used_ = 0;                 // compressed bytes in all
  uint64_t total_in_ = 0;
  bool finished_ = false;
};

// Decompresses a zlib stream held by the caller piece by piece, into buffers the caller gives,
// so that the whole output never has to be held at once.
class TInflater {
 public:
  TInflater(const void* data, size_t size);
  ~TInflater();
  TInflater(const TInflater&) = delete;
  TInflater& operator=(const TInflater&) = delete;

  // Fills exactly `size` bytes; false when the stream ends before, is corrupt or cut short,
  // or asks for a preset dictionary (the inflater then stays failed).
  bool Read(void* out, size_t size);

 private:
  z_stream_s* stream_;
  const unsigned char* next_;
  size_t remaining_;
  bool initialised_ = false;
  bool failed_ = false;
  bool ended_ = false;
};

// Initialise a zeroed zlib stream record for compression (zlib level, -1 = default) or
// decompression; answer zlib's result.
int ZDeflateInit(z_stream_s& stream, int level);
int ZInflateInit(z_stream_s& stream);

// Answer a zlib result that is not negative; raise EZlibError for a negative one.
int ZCompressCheck(int result);
int ZDecompressCheck(int result);

// The PNG Paeth predictor of left (a), up (b) and upper-left (c).
uint8_t PaethPredictor(uint8_t a, uint8_t b, uint8_t c);

}  // namespace kestrane
