/*
 * Checks the AES-128 block cipher and its string wrappers against the standard's example values,
 * against each other and against an outside program. The block and key-schedule tests drive
 * TAes128Cipher directly, including its single steps on a state the object keeps. CBC tests pass
 * key and IV on each call. The string tests rely on the layout that AESEncryptString produces: a
 * 16-byte initialisation vector built by MakeAesIv, then the CBC encryption of the data with PKCS
 * #7 padding. The last test turns the hardware path off and on again, so both paths produce the
 * same bytes.
 */
#include "codecs/aes.h"
#include "codecs/aes_hardware.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/hex.h"
#include "support/tool_paths.h"

namespace tool = kestrane::test::tool;

namespace kestrane {
namespace {

using test::FromHex;
using test::ToHex;

// Each byte is the low 8 bits of one generator draw. The fixed seeds used by callers make every
// random key and text repeat from run to run.
std::string RandomBytes(std::mt19937& rng, size_t n) {
  std::string out(n, '\0');
  for (auto& c : out) c = static_cast<char>(rng());
  return out;
}

// A deterministic number source for initialisation vectors.
AesIvSource Counter(uint32_t start) {
  // The lambda keeps its own copy of start, so two sources made by Counter(100) hand out the same
  // sequence 100, 101, and so on; the layout test relies on this to rebuild the expected vector.
  return [n = start]() mutable { return n++; };
}

// The standard's example key, plaintext and ciphertext, as hex; FromHex turns each into 16 raw
// bytes.
const char* const kFipsKey = "000102030405060708090a0b0c0d0e0f";
const char* const kFipsPlain = "00112233445566778899aabbccddeeff";
const char* const kFipsCipher = "69c4e0d86a7b0430d8cdb78070b4c55a";

TEST(TAes128Cipher, Fips197ExampleBlock) {
  TAes128Cipher aes;
  aes.SetKey(FromHex(kFipsKey));
  EXPECT_EQ(ToHex(aes.EncryptBlock(FromHex(kFipsPlain))), kFipsCipher);
  EXPECT_EQ(ToHex(aes.DecryptBlock(FromHex(kFipsCipher))), kFipsPlain);
}

// RoundKeyWord(i) reads word i of the expanded key, 11 round keys of 4 words each. Word 0 is the
// first four key bytes, word 4 starts round key 1, and words 40 to 43 are the last round key.
// RotWord and SubWord are checked on word 3, the value word 4 is derived from.
TEST(TAes128Cipher, KeyExpansionMatchesFips197) {
  TAes128Cipher aes;
  aes.SetKey(FromHex("2b7e151628aed2a6abf7158809cf4f3c"));
  EXPECT_EQ(aes.RoundKeyWord(0), 0x2b7e1516u);
  EXPECT_EQ(aes.RoundKeyWord(4), 0xa0fafe17u);
  EXPECT_EQ(aes.RoundKeyWord(5), 0x88542cb1u);
  EXPECT_EQ(aes.RoundKeyWord(7), 0x2a6c7605u);
  EXPECT_EQ(aes.RoundKeyWord(40), 0xd014f9a8u);
  EXPECT_EQ(aes.RoundKeyWord(43), 0xb6630ca6u);
  EXPECT_EQ(TAes128Cipher::RotWord(0x09cf4f3cu), 0xcf4f3c09u);
  EXPECT_EQ(TAes128Cipher::SubWord(0xcf4f3c09u), 0x8a84eb01u);
}

// The step functions, composed as the standard's cipher and inverse cipher, agree with
// the table-driven block operations.
TEST(TAes128Cipher, StepFunctionsAgreeWithBlockOperations) {
  // Trial 0 uses the example block, so the stepped result can also be held against kFipsCipher;
  // the other 49 trials use seeded random keys and texts.
  std::mt19937 rng(11);
  for (int trial = 0; trial < 50; ++trial) {
    const std::string key = trial == 0 ? FromHex(kFipsKey) : RandomBytes(rng, 16);
    const std::string plain = trial == 0 ? FromHex(kFipsPlain) : RandomBytes(rng, 16);
    TAes128Cipher aes;
    aes.SetKey(key);

    // The steps change the state held in the object in place, so they must run in exactly this
    // order between LoadState and StoreState.
    aes.LoadState(reinterpret_cast<const uint8_t*>(plain.data()));
    aes.AddRoundKey(0);
    for (int round = 1; round <= 10; ++round) {
      aes.SubBytes();
      aes.ShiftRows();
      // The last round has no MixColumns; adding it there would no longer match EncryptBlock.
      if (round < 10) aes.MixColumns();
      aes.AddRoundKey(round);
    }
    std::string stepped(16, '\0');
    aes.StoreState(reinterpret_cast<uint8_t*>(stepped.data()));
    ASSERT_EQ(stepped, aes.EncryptBlock(plain)) << trial;
    if (trial == 0) {
      EXPECT_EQ(ToHex(stepped), kFipsCipher);
    }

    // The inverse runs the round keys from 10 down to 0 and skips InvMixColumns after key 0,
    // mirroring the forward rounds.
    aes.LoadState(reinterpret_cast<const uint8_t*>(stepped.data()));
    aes.AddRoundKey(10);
    for (int round = 9; round >= 0; --round) {
      aes.InvShiftRows();
      aes.InvSubBytes();
      aes.AddRoundKey(round);
      if (round > 0) aes.InvMixColumns();
    }
    std::string back(16, '\0');
    aes.StoreState(reinterpret_cast<uint8_t*>(back.data()));
    ASSERT_EQ(back, plain) << trial;
    ASSERT_EQ(aes.DecryptBlock(stepped), plain) << trial;
  }
}

// NIST SP 800-38A, F.2.1 (encrypt) and F.2.2 (decrypt), CBC-AES128.
TEST(TAes128Cipher, Sp800_38aCbcVectors) {
  const std::string key = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
  const std::string iv = FromHex("000102030405060708090a0b0c0d0e0f");
  const std::string plain = FromHex(
      "6bc1bee22e409f96e93d7e117393172a"
      "ae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52ef"
      "f69f2445df4f9b17ad2b417be66c3710");
  const std::string cipherHex =
      "7649abac8119b246cee98e9b12e9197d"
      "5086cb9b507219ee95db113a917678b2"
      "73bed6b8e3c1743b7116e69e22229516"
      "3ff1caa1681fac09120eca307586e1a7";
  // The key and IV are passed with each call, so the object needs no SetKey first.
  TAes128Cipher aes;
  EXPECT_EQ(ToHex(aes.EncryptCBC(key, iv, plain)), cipherHex);
  EXPECT_EQ(aes.DecryptCBC(key, iv, FromHex(cipherHex)), plain);
}

// CBC works on whole blocks only; a partial tail is neither encrypted nor passed through.
TEST(TAes128Cipher, CbcDropsPartialTail) {
  const std::string key(16, 'k'), iv(16, 'i');
  // 38 bytes, that is two whole blocks and a 6-byte tail, so only 32 bytes of cipher text come
  // back.
  const std::string data = std::string(32, 'a') + "secret";
  TAes128Cipher aes;
  const std::string cipher = aes.EncryptCBC(key, iv, data);
  ASSERT_EQ(cipher.size(), 32u);
  EXPECT_EQ(cipher, aes.EncryptCBC(key, iv, data.substr(0, 32)));
  // The 4 trailing bytes of "tail" are ignored on decryption as well.
  EXPECT_EQ(aes.DecryptCBC(key, iv, cipher + "tail"), data.substr(0, 32));
  EXPECT_EQ(aes.EncryptCBC(key, iv, "short"), "");
}

// Keys are 16 bytes: a shorter key is filled with zeros (not read past), a longer one is
// cut; switching keys on one object re-expands.
TEST(TAes128Cipher, KeyLengthsAndKeyChanges) {
  const std::string plain = FromHex(kFipsPlain);
  TAes128Cipher shortKey, padded, longKey, exact;
  // "abc" behaves as "abc" followed by 13 zero bytes, and an empty key as 16 zeros.
  shortKey.SetKey("abc");
  padded.SetKey(std::string("abc") + std::string(13, '\0'));
  EXPECT_EQ(shortKey.EncryptBlock(plain), padded.EncryptBlock(plain));
  TAes128Cipher empty, zeros;
  empty.SetKey("");
  zeros.SetKey(std::string(16, '\0'));
  EXPECT_EQ(empty.EncryptBlock(plain), zeros.EncryptBlock(plain));

  // Only the first 16 bytes count, so the example cipher text still results.
  longKey.SetKey(FromHex(kFipsKey) + "extra bytes");
  EXPECT_EQ(ToHex(longKey.EncryptBlock(plain)), kFipsCipher);

  exact.SetKey(FromHex(kFipsKey));
  const std::string first = exact.EncryptBlock(plain);
  // Setting a new key re-expands the schedule; setting the first key again gives the first result
  // back.
  exact.SetKey(std::string(16, 'z'));
  EXPECT_NE(exact.EncryptBlock(plain), first);
  exact.SetKey(FromHex(kFipsKey));
  EXPECT_EQ(exact.EncryptBlock(plain), first);
}

TEST(AESEncryptString, LayoutPaddingAndRoundTrip) {
  const std::string key = FromHex(kFipsKey);
  // The padding is 16 - length % 16, so a multiple of 16 gets a whole extra block. For example, 0
  // gives 16 + 0 + 16 = 32 bytes, 17 gives 16 + 17 + 15 = 48, and 1000 gives 16 + 1000 + 8 = 1024.
  for (size_t length : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 1000u}) {
    const std::string data(length, static_cast<char>('A' + length % 26));
    const std::string enc = AESEncryptString(key, data, Counter(100));
    const size_t pad = 16 - length % 16;
    ASSERT_EQ(enc.size(), 16 + length + pad) << length;
    EXPECT_EQ(enc.substr(0, 16), MakeAesIv(Counter(100)));

    // Raw CBC decryption shows the PKCS #7 padding: pad bytes of value pad.
    TAes128Cipher aes;
    // DecryptCBC removes no padding, so the raw result shows the pad bytes.
    const std::string raw = aes.DecryptCBC(key, enc.substr(0, 16), enc.substr(16));
    EXPECT_EQ(raw, data + std::string(pad, static_cast<char>(pad))) << length;

    EXPECT_EQ(AESDecryptString(key, enc), data) << length;
  }
  // These calls use the default number source; the sizes follow the same rule.
  EXPECT_EQ(AESEncryptString(key, "").size(), 32u);
  EXPECT_EQ(AESEncryptString(key, std::string(16, 'x')).size(), 48u);
}

TEST(AESEncryptString, InitialisationVectors) {
  // Each number is reduced to 0..16777214 and stored little-endian.
  std::vector<uint32_t> numbers = {0x00010203u, 16777214u, 16777215u, 0xFFFFFFFFu};
  size_t next = 0;
  const std::string iv = MakeAesIv([&] { return numbers[next++]; });
  EXPECT_EQ(ToHex(iv), "03020100" "feffff00" "00000000" "ff000000");

  // The default generator: bytes 3, 7, 11, 15 are zero and vectors differ from call to call.
  const std::string a = AESEncryptString("k", "same data");
  const std::string b = AESEncryptString("k", "same data");
  EXPECT_NE(a.substr(0, 16), b.substr(0, 16));
  for (const std::string* enc : {&a, &b}) {
    for (int k : {3, 7, 11, 15}) {
      // Because every number is below 2^24, the high byte of each little-endian group is zero.
      EXPECT_EQ((*enc)[k], '\0');
    }
    EXPECT_EQ(AESDecryptString("k", *enc), "same data");
  }
}

TEST(AESDecryptString, ShortAndPartialInput) {
  const std::string key = FromHex(kFipsKey);
  // Each of these lengths is too short for the 16-byte IV plus one whole block, so the answer is
  // empty.
  for (size_t n : {0u, 1u, 16u, 17u, 31u}) EXPECT_EQ(AESDecryptString(key, std::string(n, 'x')), "") << n;

  // A partial block after the whole ones is ignored.
  const std::string enc = AESEncryptString(key, "twenty bytes of text", Counter(5));
  ASSERT_EQ(enc.size(), 48u);
  EXPECT_EQ(AESDecryptString(key, enc + "junk"), "twenty bytes of text");
  // 40 bytes are the IV, one block and an 8-byte partial block; the partial block is dropped, so
  // the result is the same as for 32 bytes.
  EXPECT_EQ(AESDecryptString(key, enc.substr(0, 40)), AESDecryptString(key, enc.substr(0, 32)));
}

// Cipher text whose last block does not end in valid PKCS #7 padding is answered whole.
TEST(AESDecryptString, InvalidPaddingKeepsTheData) {
  const std::string key = FromHex(kFipsKey);
  const std::string iv(16, '\x42');
  struct Case {
    std::string plain;
    size_t expected_length;
  };
  // The texts are encrypted with raw CBC so that the last byte can be any value. A pad of 0 or
  // above 16, or pad bytes that differ from each other, leave all 16 bytes in place. Valid padding
  // is removed, even when that removal empties the block.
  const Case cases[] = {
      {std::string(15, 'a') + '\x00', 16},                          // pad 0: nothing removed
      {std::string(15, 'a') + '\x11', 16},                          // pad 17 > block
      {std::string(15, 'a') + '\xff', 16},                          // pad 255
      {std::string(14, 'a') + "\x01\x03", 16},                      // 3 claimed, bytes differ
      {std::string(16, '\x10'), 0},                                 // a whole block of padding
      {std::string(16, 'a') + std::string(15, '\x10') + '\x10', 16},  // pad 16 valid
      {std::string(31, 'a') + '\x01', 31},                          // pad 1 valid
  };
  for (const auto& c : cases) {
    TAes128Cipher aes;
    // The IV is put in front to match the layout AESDecryptString expects.
    const std::string enc = iv + aes.EncryptCBC(key, iv, c.plain);
    const std::string dec = AESDecryptString(key, enc);
    EXPECT_EQ(dec, c.plain.substr(0, c.expected_length)) << ToHex(c.plain);
  }
}

// The same cipher text as an independent implementation.
TEST(AESEncryptString, MatchesOpensslCommand) {
  // openssl enc with -K and -iv takes the raw key and IV and adds PKCS #7 padding by default, so
  // its output should equal enc without its IV.
  std::mt19937 rng(3);
  const std::string key = RandomBytes(rng, 16);
  const std::string data = RandomBytes(rng, 1000);
  const std::string enc = AESEncryptString(key, data, Counter(0xABCDEF));
  const std::string iv = enc.substr(0, 16);

  const auto dir = std::filesystem::temp_directory_path();
  // The process id keeps the file names of concurrent runs apart.
  const std::string stem = "kestrane_aes_" + std::to_string(::getpid());
  const auto in = dir / (stem + ".in"), out = dir / (stem + ".out");
  { std::ofstream(in, std::ios::binary) << data; }
  const std::string command = tool::kOpenssl + " enc -aes-128-cbc -K " + ToHex(key) + " -iv " + ToHex(iv) +
                              " -in '" + in.string() + "' -out '" + out.string() + "'";
  const int rc = std::system(command.c_str());
  std::ifstream result(out, std::ios::binary);
  const std::string theirs((std::istreambuf_iterator<char>(result)), std::istreambuf_iterator<char>());
  std::filesystem::remove(in);
  std::filesystem::remove(out);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(ToHex(theirs), ToHex(enc.substr(16)));
  EXPECT_EQ(AESDecryptString(key, iv + theirs), data);
}

}  // namespace
}  // namespace kestrane

namespace kestrane {
namespace {

// The processor's AES instructions and the table-driven rounds give the same bytes, for
// every length around the four-block batches of decryption.
TEST(AesHardware, SameBytesAsTheTableRounds) {
  if (!AesHardwareAvailable()) GTEST_SKIP() << "no AES instructions on this processor";
  std::string key = "0123456789abcdef";
  // The lengths sit around 64 bytes, the size of four blocks, and its multiples.
  for (size_t length : {0u, 15u, 16u, 17u, 63u, 64u, 65u, 100u, 1000u}) {
    std::string data;
    for (size_t i = 0; i < length; ++i) data += static_cast<char>((i * 131 + 7) & 0xFF);
    uint32_t counter = 0;
    // The source captures counter by reference, so resetting it replays the same vectors; without
    // that, the two encryptions could not match byte for byte.
    const AesIvSource source = [&counter] { return ++counter * 2654435761u; };
    const std::string hardware = AESEncryptString(key, data, source);
    // The table path encrypts and also decrypts the hardware output. Hardware is allowed again
    // before the checks, so later lengths and tests start with it on.
    SetAesHardwareAllowedForTesting(false);
    counter = 0;
    const std::string tables = AESEncryptString(key, data, source);
    const std::string decrypted_by_tables = AESDecryptString(key, hardware);
    SetAesHardwareAllowedForTesting(true);
    EXPECT_EQ(hardware, tables) << length;
    EXPECT_EQ(decrypted_by_tables, data) << length;
    EXPECT_EQ(AESDecryptString(key, tables), data) << length;
  }
}

}  // namespace
}  // namespace kestrane
