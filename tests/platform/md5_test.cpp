/*
 * Checks MD5 against the RFC 1321 test suite, and checks that feeding the input to an Md5 object
 * in pieces gives the same digest as the one-shot Md5Raw. The lengths and piece sizes are chosen
 * around the 64-byte block and its padding. The test also checks that Final starts the object
 * afresh, so it can be reused without carrying over earlier input.
 */
#include "platform/md5.h"

#include <gtest/gtest.h>

#include <string>

#include "support/hex.h"

namespace kestrane::platform {
namespace {

// The raw digest is 16 bytes, and as hex it becomes the 32 lower-case characters of the test
// vectors.
std::string Hex(const std::string& raw) { return test::ToHex(raw); }

TEST(Md5, Rfc1321TestSuite) {
  const std::pair<std::string, std::string> vectors[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [text, digest] : vectors) EXPECT_EQ(Hex(Md5Raw(text)), digest) << text;
}

TEST(Md5, PiecewiseUpdatesMatchOneShotAcrossBlockEdges) {
  std::string data;
  for (int i = 0; i < 1000; ++i) data.push_back(static_cast<char>(i * 31 + 7));
  // Padding needs 9 more bytes (0x80 plus an 8-byte length), so 55 bytes fit in one block while 56
  // spill into a second; 119 and 120 test the same edge one block later, and 63, 64 and 65 sit
  // around a block boundary.
  for (size_t len : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 1000u}) {
    const std::string part = data.substr(0, len);
    const std::string whole = Md5Raw(part);
    // Step 1 feeds one byte at a time, 3 splits blocks unevenly, 64 matches the block size, and
    // 100 crosses a boundary inside each piece.
    for (size_t step : {1u, 3u, 64u, 100u}) {
      Md5 md5;
      for (size_t at = 0; at < part.size(); at += step) {
        md5.Update(part.data() + at, std::min(step, part.size() - at));
      }
      // An empty update with a null pointer must change nothing.
      md5.Update(nullptr, 0);
      const auto digest = md5.Final();
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(digest.data()), 16), whole)
          << len << "/" << step;
    }
  }
  // Final starts the object afresh.
  Md5 md5;
  md5.Update("abc", 3);
  md5.Final();
  md5.Update("abc", 3);
  const auto again = md5.Final();
  EXPECT_EQ(Hex(std::string(reinterpret_cast<const char*>(again.data()), 16)),
            "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
}  // namespace kestrane::platform
