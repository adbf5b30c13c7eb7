/*
 * Compresses and decompresses whole buffers with zlib into a std::string. DeflateBuffer and
 * InflateBuffer share one loop pattern. InputFeeder hands zlib the input in pieces of at most
 * kZlibChunk, and OfferOutput offers the unused tail of the string. The string is grown when full,
 * and used counts the bytes produced. Negative zlib results become EZlibError through the Check
 * functions, and the string is emptied on any failure. The String wrappers add the no-throw forms
 * that answer empty on failure.
 */
#include "engine/flate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace kestrane {

namespace {

// zlib counts in 32-bit units; larger inputs and outputs are handed over in pieces of this size.
constexpr int64_t kZlibChunk = int64_t{1} << 30;
// A zlib stream expands by at most about 1032:1; no output buffer needs to start larger.
constexpr int64_t kMaxInflateRatio = 1032;

voidpf HeapAlloc(voidpf, uInt items, uInt size) {
  // Refusing when items * size would overflow size_t makes zlib see an allocation failure instead
  // of getting a short block.
  if (size != 0 && items > SIZE_MAX / size) return Z_NULL;
  return std::malloc(static_cast<size_t>(items) * size);
}

void HeapFree(voidpf, voidpf address) { std::free(address); }

int ZlibLevel(TZCompressionLevel level) {
  switch (level) {
    case TZCompressionLevel::None: return Z_NO_COMPRESSION;
    case TZCompressionLevel::Fastest: return Z_BEST_SPEED;
    case TZCompressionLevel::Max: return Z_BEST_COMPRESSION;
    case TZCompressionLevel::Default: break;
  }
  // Default, and any value outside the enumerators, maps to zlib's default level.
  return Z_DEFAULT_COMPRESSION;
}

// Example: 1000 gives 1024, and 256 stays 256.
int64_t RoundUp256(int64_t n) { return (n + 255) / 256 * 256; }

// Feeds the next piece of input to the stream once it has used up the previous one.
struct InputFeeder {
  const Bytef* next;
  int64_t remaining;
  void Refill(z_stream& zs) {
    // zlib may keep unread input between calls, so a new piece is only given once avail_in reaches
    // zero.
    if (zs.avail_in != 0 || remaining == 0) return;
    const int64_t piece = std::min(remaining, kZlibChunk);
    zs.next_in = const_cast<Bytef*>(next);
    zs.avail_in = static_cast<uInt>(piece);
    next += piece;
    remaining -= piece;
  }
};

// Offers out[used, out.size()) (at most one piece) as the next output space.
uInt OfferOutput(z_stream& zs, std::string& out, int64_t used) {
  const int64_t room = std::min(static_cast<int64_t>(out.size()) - used, kZlibChunk);
  zs.next_out = reinterpret_cast<Bytef*>(out.data() + used);
  zs.avail_out = static_cast<uInt>(room);
  return zs.avail_out;
}

}  // namespace

int ZDeflateInit(z_stream_s& stream, int level) { return deflateInit(&stream, level); }

int ZInflateInit(z_stream_s& stream) { return inflateInit(&stream); }

int ZCompressCheck(int result) {
  // Only negative codes throw; Z_OK, Z_STREAM_END and Z_NEED_DICT pass back unchanged.
  if (result < 0) throw EZlibError();
  return result;
}

int ZDecompressCheck(int result) {
  if (result < 0) throw EZlibError();
  return result;
}

int DeflateBuffer(const void* in, int64_t inSize, std::string& out, TZCompressionLevel level) {
  out.clear();
  if (inSize < 0 || (inSize > 0 && in == nullptr)) throw EZlibError();
  z_stream zs;
  std::memset(&zs, 0, sizeof zs);
  zs.zalloc = HeapAlloc;
  zs.zfree = HeapFree;
  ZCompressCheck(ZDeflateInit(zs, ZlibLevel(level)));
  InputFeeder input{static_cast<const Bytef*>(in), inSize};
  int64_t used = 0;
  try {
    // The first guess is input plus a tenth plus 12, rounded up to 256: 1000 bytes start with
    // 1280.
    out.resize(static_cast<size_t>(RoundUp256(inSize + inSize / 10 + 12)));
    for (;;) {
      input.Refill(zs);
      // When the output is full it doubles, so incompressible data costs few reallocations.
      if (used == static_cast<int64_t>(out.size())) out.resize(out.size() * 2);
      const uInt offered = OfferOutput(zs, out, used);
      // Z_FINISH is asked for only once the feeder has handed over all input; zlib may still hold
      // some, and the loop runs until Z_STREAM_END.
      const int flush = input.remaining == 0 ? Z_FINISH : Z_NO_FLUSH;
      const int rc = deflate(&zs, flush);
      // The bytes produced are what zlib took out of the offered room.
      used += offered - zs.avail_out;
      if (rc == Z_STREAM_END) break;
      ZCompressCheck(rc);
    }
  } catch (...) {
    // deflateEnd releases zlib's state before the exception goes on; the emptied string then holds
    // no memory.
    deflateEnd(&zs);
    out.clear();
    out.shrink_to_fit();
    throw;
  }
  const int endResult = deflateEnd(&zs);
  // An error reported by deflateEnd still discards the output and raises EZlibError.
  if (endResult < 0) {
    out.clear();
    ZCompressCheck(endResult);
  }
  out.resize(static_cast<size_t>(used));
  return 0;
}

int InflateBuffer(const void* in, int64_t inSize, std::string& out, int64_t sizeEstimate,
                  int64_t maxOutput) {
  out.clear();
  if (inSize < 0 || (inSize > 0 && in == nullptr)) throw EZlibError();
  const int64_t cap = EffectiveDecodeCap(maxOutput);
  // step is the input size rounded up to 256, and never below 256.
  const int64_t step = std::max<int64_t>(RoundUp256(inSize), 256);
  int64_t start = sizeEstimate > 0 ? sizeEstimate : step;
  // Example: 100 input bytes with no estimate start at 256, below both the ratio limit of 103456
  // and any larger cap.
  start = std::min({start, cap, inSize * kMaxInflateRatio + 256});
  z_stream zs;
  std::memset(&zs, 0, sizeof zs);
  zs.zalloc = HeapAlloc;
  zs.zfree = HeapFree;
  ZDecompressCheck(ZInflateInit(zs));
  InputFeeder input{static_cast<const Bytef*>(in), inSize};
  int64_t used = 0;
  try {
    out.resize(static_cast<size_t>(start));
    for (;;) {
      input.Refill(zs);
      if (used == static_cast<int64_t>(out.size())) {
        // When the output reaches the cap, decoding stops without error and the answer is the
        // first cap bytes.
        if (used >= cap) break;  // capped: the rest of the stream is not decoded
        // Growth is at least doubling or one step, whichever is larger, and never past the cap.
        const int64_t grown = std::min(cap, std::max(used * 2, used + step));
        out.resize(static_cast<size_t>(grown));
      }
      const uInt offered = OfferOutput(zs, out, used);
      // An empty input gives inflate nothing to work with; it returns Z_BUF_ERROR and this raises.
      const int rc = inflate(&zs, Z_NO_FLUSH);
      used += offered - zs.avail_out;
      if (rc == Z_STREAM_END) break;
      // Anything but progress is a failure: corrupt data, a stream cut short (no progress
      // possible) and a stream that asks for a preset dictionary alike.
      if (rc != Z_OK) throw EZlibError();
    }
  } catch (...) {
    inflateEnd(&zs);
    out.clear();
    out.shrink_to_fit();
    throw;
  }
  // inflateEnd's own result is not checked here, unlike deflateEnd's above.
  inflateEnd(&zs);
  out.resize(static_cast<size_t>(used));
  return 0;
}

std::string CompressString(const std::string& data, TZCompressionLevel level) {
  std::string out;
  DeflateBuffer(data.data(), static_cast<int64_t>(data.size()), out, level);
  return out;
}

std::string DecompressString(const std::string& data, int64_t maxOutput) {
  std::string out;
  InflateBuffer(data.data(), static_cast<int64_t>(data.size()), out, 0, maxOutput);
  return out;
}

std::string DeflateString(const std::string& data) {
  // Empty input and any failure both answer an empty string, so callers cannot tell them apart.
  if (data.empty()) return {};
  try {
    return CompressString(data, TZCompressionLevel::Default);
  } catch (...) {
    return {};
  }
}

std::string InflateString(const std::string& data, int64_t maxOutput) {
  // Empty data returns before DecompressString, which would raise on it.
  if (data.empty()) return {};
  try {
    return DecompressString(data, maxOutput);
  } catch (...) {
    return {};
  }
}

}  // namespace kestrane
