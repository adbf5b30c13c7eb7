#include "codecs/md5_digest.h"

#include <gtest/gtest.h>

#include "platform/md5.h"

namespace kestrane {
namespace {

TEST(Md5Digest, TextFormsAndKnownDigests) {
  EXPECT_EQ(MD5DigestToHex(MD5String("")), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(MD5String("").size(), 16u);
  EXPECT_EQ(MD5DigestToHex(MD5String("abc")), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(MD5DigestToHex(std::string("\x00\xff\x10", 3)), "00ff10");
  const std::string raw = MD5String("message digest");
  EXPECT_EQ(MD5DigestToString(raw), raw);
}

TEST(Md5Digest, StreamIsHashedFromItsStartAcrossChunks) {
  std::string data(8000 * 2 + 123, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i % 251);
  TMemoryStream stream(data);
  stream.Seek(100, SeekOrigin::Begin);  // the position does not matter
  const std::string digest = MD5OfStream(stream);
  EXPECT_EQ(digest, platform::Md5Raw(data));
  EXPECT_EQ(MD5String(data), digest);
  TMemoryStream empty;
  EXPECT_EQ(MD5OfStream(empty), MD5String(""));
  TMemoryStream exact(std::string(8000, 'x'));
  EXPECT_EQ(MD5OfStream(exact), platform::Md5Raw(std::string(8000, 'x')));
}

}  // namespace
}  // namespace kestrane
