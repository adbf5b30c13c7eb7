/*
 * Checks the MD5 helpers against known digests and against the platform's own MD5. The empty
 * string and "abc" give their standard hex digests, and a raw digest is 16 bytes. Hex conversion
 * works on arbitrary bytes, including zero and 0xff. A long input spanning many 64-byte blocks
 * gives the same raw bytes as the platform function.
 */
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

TEST(Md5Digest, LongTextAcrossManyBlocks) {
  // The RFC 1321 test suite's million 'a's.
  EXPECT_EQ(MD5DigestToHex(MD5String(std::string(1000000, 'a'))), "7707d6ae4e027c70eea2a935c2296f21");
  // There are 16123 bytes cycling through 0 to 250, so the last 64-byte block is partial (59
  // bytes) and the pattern never lines up with block edges.
  std::string data(8000 * 2 + 123, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i % 251);
  EXPECT_EQ(MD5String(data), platform::Md5Raw(data));
}

}  // namespace
}  // namespace kestrane
