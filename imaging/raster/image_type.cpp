/*
 * Identifies an image file by fixed bytes at its start, and reads whole image files into memory
 * within a size limit. Each probe in DetectImageFormat reads the stream again from position 0
 * through ReadHead, so the probes are independent and their order decides which match wins; the
 * stream is rewound at the end. Multi-byte values are read little-endian by Word and Long.
 */
#include "imaging/raster/image_type.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace kestrane {

namespace {

// The first `count` bytes of the stream; false when it holds fewer.
bool ReadHead(TStream& stream, int64_t count, std::string& head) {
  // Fails on a stream shorter than count, so a short file never matches a longer signature.
  head.assign(static_cast<size_t>(count), '\0');
  if (stream.Seek(0, SeekOrigin::Begin) != 0) return false;
  int64_t done = 0;
  while (done < count) {
    const int64_t got = stream.Read(head.data() + done, count - done);
    if (got <= 0) return false;
    done += got;
  }
  return true;
}

uint16_t Word(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8));
}

uint32_t Long(const std::string& bytes, size_t at) { return Word(bytes, at) | (uint32_t{Word(bytes, at + 2)} << 16); }

bool IsPlaceableWmf(TStream& stream) {
  std::string head;
  if (!ReadHead(stream, 22, head) || Long(head, 0) != 0x9AC6CDD7u) return false;
  uint16_t sum = 0;
  // The first ten words XORed together must equal the word at offset 20.
  for (size_t i = 0; i < 20; i += 2) sum ^= Word(head, i);
  return sum == Word(head, 20);
}

bool IsEmf(TStream& stream) {
  std::string head;
  return ReadHead(stream, 100, head) && Long(head, 0) == 1 && Long(head, 40) == 0x464D4520u;
}

bool IsBmp(TStream& stream) {
  std::string head;
  // Besides the two-byte signature, the words at offsets 6 and 8 must both be zero.
  return ReadHead(stream, 14, head) && Word(head, 0) == 0x4D42 && Word(head, 6) == 0 && Word(head, 8) == 0;
}

bool StartsWith(TStream& stream, const char* bytes, size_t count) {
  std::string head;
  return ReadHead(stream, static_cast<int64_t>(count), head) && std::memcmp(head.data(), bytes, count) == 0;
}

}  // namespace

int DetectImageFormat(TStream& stream) {
  int format = kImageUnknown;
  if (IsPlaceableWmf(stream)) {
    format = kImagePlaceableWmf;
  } else if (IsEmf(stream)) {
    format = kImageEmf;
  } else if (IsBmp(stream)) {
    format = kImageBmp;
  } else if (StartsWith(stream, "\xFF\xD8", 2)) {
    format = kImageJpeg;
  } else if (StartsWith(stream, "MM", 2) || StartsWith(stream, "II", 2)) {
    format = kImageTiff;
  } else if (StartsWith(stream, "\x89PNG\r\n\x1A\n", 8)) {
    format = kImagePng;
  } else if (StartsWith(stream, "GIF87a", 6) || StartsWith(stream, "GIF89a", 6)) {
    format = kImageGif;
  }
  // Rewinds after the probes whether or not one matched.
  stream.Seek(0, SeekOrigin::Begin);
  return format;
}

}  // namespace kestrane

namespace kestrane {

bool ReadImageStream(TStream& stream, std::string& bytes) {
  bytes.clear();
  const int64_t size = stream.Seek(0, SeekOrigin::End);
  // Seeking to the end gives the size; a negative size, one above kMaxImageFileBytes or a failed
  // rewind leaves bytes empty.
  if (size < 0 || size > kMaxImageFileBytes || stream.Seek(0, SeekOrigin::Begin) != 0) return false;
  bytes.resize(static_cast<size_t>(size));
  int64_t done = 0;
  while (done < size) {
    const int64_t got = stream.Read(bytes.data() + done, size - done);
    if (got <= 0) break;
    done += got;
  }
  // A read that returns nothing ends the loop; the string keeps only the bytes read, and the
  // answer is then false.
  bytes.resize(static_cast<size_t>(done));
  return done == size;
}

Failure UnreadableFile() { return {FailureKind::NoFile, "the file cannot be read"}; }

bool ReadImageBytes(TStream& stream, std::string& bytes, Failure* why) {
  // Refuse is reached only when reading fails, and its result becomes the answer.
  return ReadImageStream(stream, bytes) || Refuse(why, UnreadableFile());
}

}  // namespace kestrane
