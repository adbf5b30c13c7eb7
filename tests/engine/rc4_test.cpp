/*
 * Tests RC4Crypt and RC4CryptInPlace against known vectors and by round trips. Key and text pairs
 * check both directions, and keystream rows encrypt zero bytes to compare 16 bytes at set offsets.
 * Random keys up to 300 bytes and data up to 4099 bytes check that a second pass restores the data
 * and that the in-place form matches. Further tests show that zero bytes inside a key count and
 * that an empty key or empty data leaves the input unchanged.
 */
#include "codecs/rc4.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/hex.h"

namespace kestrane {
namespace {

using test::FromHex;
using test::ToHex;

TEST(RC4Crypt, ClassicVectors) {
  struct Case {
    const char* key;
    const char* plain;
    const char* cipher_hex;
  };
  const Case cases[] = {
      {"Key", "Plaintext", "bbf316e8d940af0ad3"},
      {"Wiki", "pedia", "1021bf0420"},
      {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToHex(RC4Crypt(c.key, c.plain)), c.cipher_hex) << c.key;
    // Encrypting the cipher text with the same key must give the plain text back, since the same
    // keystream is XORed again.
    EXPECT_EQ(RC4Crypt(c.key, FromHex(c.cipher_hex)), c.plain) << c.key;
  }
}

// Keystream of RFC 6229 at several offsets: the encryption of zero bytes.
TEST(RC4Crypt, Rfc6229Keystreams) {
  struct Case {
    const char* key_hex;
    size_t offset;
    const char* stream_hex;
  };
  const Case cases[] = {
      {"0102030405", 0, "b2396305f03dc027ccc3524a0a1118a8"},
      {"0102030405", 16, "6982944f18fc82d589c403a47a0d0919"},
      {"0102030405", 240, "28cb1132c96ce286421dcaadb8b69eae"},
      {"0102030405", 256, "1cfcf62b03eddb641d77dfcf7f8d8c93"},
      {"0102030405", 496, "42b7d0cdd918a8a33dd51781c81f4041"},
      {"0102030405", 512, "6459844432a7da923cfb3eb4980661f6"},
      {"0102030405060708090a0b0c0d0e0f10", 0, "9ac7cc9a609d1ef7b2932899cde41b97"},
      {"0102030405060708090a0b0c0d0e0f10", 16, "5248c4959014126a6e8a84f11d1a9e1c"},
      {"0102030405060708090a0b0c0d0e0f10", 240, "065902e4b620f6cc36c8589f66432f2b"},
      {"0102030405060708090a0b0c0d0e0f10", 256, "d39d566bc6bce3010768151549f3873f"},
  };
  for (const auto& c : cases) {
    // offset + 16 zero bytes are encrypted, so the bytes at offset are the keystream there;
    // offsets 256 and beyond lie past the first 256 outputs.
    const std::string stream = RC4Crypt(FromHex(c.key_hex), std::string(c.offset + 16, '\0'));
    EXPECT_EQ(ToHex(stream.substr(c.offset)), c.stream_hex) << c.key_hex << " @" << c.offset;
  }
}

TEST(RC4Crypt, RoundTripAnyKeyAndData) {
  // The fixed seed keeps keys and data the same on every run.
  std::mt19937 rng(7);
  for (size_t keyLength : {1u, 5u, 16u, 40u, 256u, 300u}) {
    for (size_t dataLength : {0u, 1u, 255u, 256u, 4099u}) {
      std::string key(keyLength, '\0'), data(dataLength, '\0');
      for (auto& c : key) c = static_cast<char>(rng());
      for (auto& c : data) c = static_cast<char>(rng());
      const std::string once = RC4Crypt(key, data);
      ASSERT_EQ(once.size(), data.size());
      // Only data longer than 16 bytes is required to change, since a very short output could
      // equal its input by chance.
      if (dataLength > 16) {
        EXPECT_NE(once, data);
      }
      EXPECT_EQ(RC4Crypt(key, once), data);

      std::string inPlace = data;
      RC4CryptInPlace(key, inPlace);
      EXPECT_EQ(inPlace, once);
    }
  }
}

// Zero bytes are ordinary key bytes: the key's length, not a terminator, decides.
TEST(RC4Crypt, KeyWithZeroBytesUsesItsWholeLength) {
  const std::string a("\x01\x00\x00", 3), b("\x01", 1), c("\x01\x00", 2);
  const std::string data(64, 'x');
  EXPECT_NE(RC4Crypt(a, data), RC4Crypt(b, data));
  EXPECT_NE(RC4Crypt(a, data), RC4Crypt(c, data));
}

TEST(RC4Crypt, EmptyKeyOrDataLeaveDataUnchanged) {
  const std::string data("\x00\xffsome bytes", 12);
  // An empty key must pass data through unchanged rather than fail.
  EXPECT_EQ(RC4Crypt("", data), data);
  std::string inPlace = data;
  RC4CryptInPlace("", inPlace);
  EXPECT_EQ(inPlace, data);
  EXPECT_EQ(RC4Crypt("Key", ""), "");
}

}  // namespace
}  // namespace kestrane
