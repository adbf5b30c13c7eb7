#include "codecs/md5_digest.h"

#include "platform/md5.h"

namespace kestrane {

std::string MD5String(const std::string& text) {
  if (text.empty()) {
    // The digest of the empty message.
    static const char kEmpty[] =
        "\xd4\x1d\x8c\xd9\x8f\x00\xb2\x04\xe9\x80\x09\x98\xec\xf8\x42\x7e";
    return std::string(kEmpty, 16);
  }
  TMemoryStream stream(text);
  return MD5OfStream(stream);
}

std::string MD5DigestToHex(const std::string& digest) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(digest.size() * 2);
  for (unsigned char c : digest) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

std::string MD5DigestToString(const std::string& digest) { return digest; }

std::string MD5OfStream(TMemoryStream& stream) {
  platform::Md5 md5;
  stream.Seek(0, SeekOrigin::Begin);
  char chunk[8000];
  for (;;) {
    const int64_t n = stream.Read(chunk, sizeof chunk);
    if (n <= 0) break;
    md5.Update(chunk, static_cast<size_t>(n));
  }
  const auto digest = md5.Final();
  return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}

}  // namespace kestrane
