#include "codecs/flate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace kestrane {

namespace {

// zlib counts in 32-bit units; larger inputs and outputs are handed over in pieces of this size.
constexpr int64_t kZlibChunk = int64_t{1} << 30;
// A zlib stream expands by at most about 1032:1; no output buffer needs to start larger.
constexpr int64_t kMaxInflateRatio = 1032;
// A compressor's output is kept in pieces: the first of this size, each next one as large as
// all before it, up to kLargestOutputPiece.
constexpr size_t kFirstOutputPiece = size_t{1} << 12;
constexpr size_t kLargestOutputPiece = size_t{1} << 20;

voidpf HeapAlloc(voidpf, uInt items, uInt size) {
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
  return Z_DEFAULT_COMPRESSION;
}

int64_t RoundUp256(int64_t n) { return (n + 255) / 256 * 256; }

// Feeds the next piece of input to the stream once it has used up the previous one.
struct InputFeeder {
  const Bytef* next;
  int64_t remaining;
  void Refill(z_stream& zs) {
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

// Ends a zlib stream and empties the output when the work on it is left by an exception.
class UnwindGuard {
 public:
  UnwindGuard(z_stream& stream, int (*end)(z_streamp), std::string& out) : stream_(stream), end_(end), out_(out) {}
  UnwindGuard(const UnwindGuard&) = delete;
  UnwindGuard& operator=(const UnwindGuard&) = delete;
  ~UnwindGuard() {
    if (done_) return;
    end_(&stream_);
    out_.clear();
    out_.shrink_to_fit();
  }
  void Done() { done_ = true; }

 private:
  z_stream& stream_;
  int (*end_)(z_streamp);
  std::string& out_;
  bool done_ = false;
};

// zlib's compression state is about 256 KB, cleared in part whenever a stream starts. A document
// makes a compressed stream per page and per metafile bitmap, many of them tiny, so the state of
// the default level is kept for the next stream (deflateReset, which zlib makes the same as a
// new state) rather than freed and allocated again each time. One is kept for the process,
// under a lock; it is freed when the library is unloaded.
class TSpareDeflateState {
 public:
  TSpareDeflateState() = default;
  TSpareDeflateState(const TSpareDeflateState&) = delete;
  TSpareDeflateState& operator=(const TSpareDeflateState&) = delete;
  ~TSpareDeflateState() { Drop(spare_); }

  // A stream record ready to compress at the level, or nullptr when zlib cannot start one.
  z_stream* Take(int level) {
    z_stream* kept = nullptr;
    if (level == Z_DEFAULT_COMPRESSION) {
      const std::lock_guard<std::mutex> lock(mutex_);
      kept = std::exchange(spare_, nullptr);
    }
    if (kept && deflateReset(kept) == Z_OK) return kept;
    Drop(kept);
    auto* stream = new z_stream;
    std::memset(stream, 0, sizeof *stream);
    stream->zalloc = HeapAlloc;
    stream->zfree = HeapFree;
    if (ZDeflateInit(*stream, level) == Z_OK) return stream;
    delete stream;
    return nullptr;
  }

  // Takes back a record from Take; one of the default level is kept for the next stream.
  void GiveBack(z_stream* stream, int level) {
    if (level == Z_DEFAULT_COMPRESSION) {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (!spare_) {
        spare_ = stream;
        return;
      }
    }
    Drop(stream);
  }

 private:
  static void Drop(z_stream* stream) {
    if (!stream) return;
    deflateEnd(stream);
    delete stream;
  }

  std::mutex mutex_;
  z_stream* spare_ = nullptr;
};

TSpareDeflateState spare_deflate_state;

}  // namespace

int ZDeflateInit(z_stream_s& stream, int level) { return deflateInit(&stream, level); }

int ZInflateInit(z_stream_s& stream) { return inflateInit(&stream); }

int ZCompressCheck(int result) {
  if (result < 0) throw EZlibError("compression failed (" + std::to_string(result) + ")");
  return result;
}

int ZDecompressCheck(int result) {
  if (result < 0) throw EZlibError("decompression failed (" + std::to_string(result) + ")");
  return result;
}

// ---- piecewise deflating ----

TDeflater::TDeflater(TZCompressionLevel level)
    : level_(ZlibLevel(level)), stream_(spare_deflate_state.Take(level_)) {
  if (!stream_) throw EZlibError("compression could not start");
}

TDeflater::~TDeflater() {
  if (stream_) spare_deflate_state.GiveBack(stream_, level_);
}

void TDeflater::Add(const void* data, size_t size) {
  if (finished_) throw EZlibError("compression already finished");
  if (size == 0) return;
  total_in_ += size;
  Run(data, size, false);
}

void TDeflater::Run(const void* data, size_t size, bool finish) {
  InputFeeder input{static_cast<const Bytef*>(data), static_cast<int64_t>(size)};
  for (;;) {
    input.Refill(*stream_);
    if (pieces_.empty() || piece_used_ == pieces_.back().size()) {
      pieces_.emplace_back(std::clamp<size_t>(static_cast<size_t>(used_), kFirstOutputPiece, kLargestOutputPiece), '\0');
      piece_used_ = 0;
    }
    const uInt offered = OfferOutput(*stream_, pieces_.back(), static_cast<int64_t>(piece_used_));
    const bool last_input = input.remaining == 0;
    const int rc = deflate(stream_, finish && last_input ? Z_FINISH : Z_NO_FLUSH);
    piece_used_ += offered - stream_->avail_out;
    used_ += offered - stream_->avail_out;
    if (rc == Z_STREAM_END) return;
    const bool all_taken = !finish && last_input && stream_->avail_in == 0;
    if (rc == Z_BUF_ERROR && all_taken) return;  // nothing was pending
    ZCompressCheck(rc);
    // Without finishing, the work is done once all input is taken and room is left over.
    if (all_taken && stream_->avail_out != 0) return;
  }
}

std::string TDeflater::Finish() {
  if (finished_) throw EZlibError("compression already finished");
  Run(nullptr, 0, true);
  finished_ = true;
  spare_deflate_state.GiveBack(std::exchange(stream_, nullptr), level_);
  // The finished stream holds its bytes and no spare room (streams are kept until the document
  // is saved, many of them small). The pieces are joined one by one, each freed once copied, so
  // the bytes are never held twice over.
  if (pieces_.size() == 1) return std::string(pieces_.front().data(), piece_used_);
  std::string result;
  result.reserve(static_cast<size_t>(used_));
  for (size_t i = 0; i < pieces_.size(); ++i) {
    result.append(pieces_[i].data(), i + 1 == pieces_.size() ? piece_used_ : pieces_[i].size());
    std::string().swap(pieces_[i]);
  }
  return result;
}

int DeflateBuffer(const void* in, int64_t inSize, std::string& out, TZCompressionLevel level) {
  out.clear();
  if (inSize < 0 || (inSize > 0 && in == nullptr)) throw EZlibError("no input buffer");
  TDeflater deflater(level);
  const auto* next = static_cast<const char*>(in);
  for (int64_t left = inSize; left > 0;) {
    const int64_t piece = std::min(left, kZlibChunk);
    deflater.Add(next, static_cast<size_t>(piece));
    next += piece;
    left -= piece;
  }
  out = deflater.Finish();
  return 0;
}

// ---- piecewise inflating ----

TInflater::TInflater(const void* data, size_t size)
    : stream_(new z_stream), next_(static_cast<const unsigned char*>(data)), remaining_(size) {
  std::memset(stream_, 0, sizeof *stream_);
  stream_->zalloc = HeapAlloc;
  stream_->zfree = HeapFree;
  initialised_ = ZInflateInit(*stream_) == Z_OK;
  failed_ = !initialised_;
}

TInflater::~TInflater() {
  if (initialised_) inflateEnd(stream_);
  delete stream_;
}

bool TInflater::Read(void* out, size_t size) {
  auto* at = static_cast<Bytef*>(out);
  while (size > 0) {
    if (failed_ || ended_) {
      failed_ = true;
      return false;
    }
    if (stream_->avail_in == 0 && remaining_ > 0) {
      const size_t piece = std::min<size_t>(remaining_, static_cast<size_t>(kZlibChunk));
      stream_->next_in = const_cast<Bytef*>(next_);
      stream_->avail_in = static_cast<uInt>(piece);
      next_ += piece;
      remaining_ -= piece;
    }
    const size_t room = std::min<size_t>(size, static_cast<size_t>(kZlibChunk));
    stream_->next_out = at;
    stream_->avail_out = static_cast<uInt>(room);
    const int rc = inflate(stream_, Z_NO_FLUSH);
    const size_t made = room - stream_->avail_out;
    at += made;
    size -= made;
    if (rc == Z_STREAM_END) {
      ended_ = true;
    } else if (rc != Z_OK) {
      failed_ = true;  // corrupt, cut short (no progress possible) or dictionary-bound
    }
  }
  return true;
}

int InflateBuffer(const void* in, int64_t inSize, std::string& out, int64_t sizeEstimate,
                  int64_t maxOutput) {
  out.clear();
  if (inSize < 0 || (inSize > 0 && in == nullptr)) throw EZlibError("no input buffer");
  const int64_t cap = EffectiveDecodeCap(maxOutput);
  const int64_t step = std::max<int64_t>(RoundUp256(inSize), 256);
  int64_t start = sizeEstimate > 0 ? sizeEstimate : step;
  start = std::min({start, cap, inSize * kMaxInflateRatio + 256});
  z_stream zs;
  std::memset(&zs, 0, sizeof zs);
  zs.zalloc = HeapAlloc;
  zs.zfree = HeapFree;
  ZDecompressCheck(ZInflateInit(zs));
  InputFeeder input{static_cast<const Bytef*>(in), inSize};
  int64_t used = 0;
  {
    UnwindGuard guard(zs, inflateEnd, out);
    out.resize(static_cast<size_t>(start));
    for (;;) {
      input.Refill(zs);
      if (used == static_cast<int64_t>(out.size())) {
        if (used >= cap) break;  // capped: the rest of the stream is not decoded
        const int64_t grown = std::min(cap, std::max(used * 2, used + step));
        out.resize(static_cast<size_t>(grown));
      }
      const uInt offered = OfferOutput(zs, out, used);
      const int rc = inflate(&zs, Z_NO_FLUSH);
      used += offered - zs.avail_out;
      if (rc == Z_STREAM_END) break;
      // Anything but progress is a failure: corrupt data, a stream cut short (no progress
      // possible) and a stream that asks for a preset dictionary alike.
      if (rc != Z_OK) throw EZlibError(rc == Z_BUF_ERROR ? "data cut short" : "corrupt data");
    }
    guard.Done();
  }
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
  if (data.empty()) return {};
  std::string out;
  if (CatchInputFailure([&] { out = CompressString(data, TZCompressionLevel::Default); })) return {};
  return out;
}

std::string InflateString(const std::string& data, int64_t maxOutput) {
  if (data.empty()) return {};
  std::string out;
  if (CatchInputFailure([&] { out = DecompressString(data, maxOutput); })) return {};
  return out;
}

}  // namespace kestrane
