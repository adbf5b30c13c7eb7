/*
 * Tests ASCII85Decode on fixed inputs and on the output of a local encoder. The fixed cases cover
 * whitespace inside the data, "z" groups, short last groups, groups whose value is above 32 bits,
 * and an end mark that is missing or not last. The round trip covers data of every length from 0
 * to 299 bytes, and all 256 byte values.
 */
#include "codecs/ascii85.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrane {
namespace {

// Encodes bytes the usual way: groups of four, "z" for a zero group, a short last group.
std::string Encode(const std::string& data) {
  std::string out;
  for (size_t i = 0; i < data.size(); i += 4) {
    const size_t n = std::min<size_t>(4, data.size() - i);
    uint32_t value = 0;
    for (size_t k = 0; k < 4; ++k)
      value = value << 8 | (k < n ? static_cast<uint8_t>(data[i + k]) : 0);
    // Only a full group of zeros becomes "z"; a short one is written as digits, so a single zero
    // byte gives "!!".
    if (n == 4 && value == 0) {
      out.push_back('z');
      continue;
    }
    char digits[5];
    for (int k = 4; k >= 0; --k, value /= 85) digits[k] = static_cast<char>('!' + value % 85);
    // A group of n bytes keeps its first n + 1 digits; the digits after those come only from the
    // zero padding.
    out.append(digits, n + 1);
  }
  return out + "~>";
}

TEST(Ascii85, Cases) {
  const std::string hello = "87cURD]i,\"Ebo80";  // "Hello World!"
  const std::vector<std::pair<std::string, std::string>> cases = {
      {hello + "~>", "Hello World!"},
      {hello, ""},  // no closing "~>"
      {"87cUR D]i,\"E\nbo80~>", "Hello World!"},
      {"\t8 7 c U R\r\nD]i,\"Ebo80 \n~>", "Hello World!"},
      {"z~>", std::string(4, '\0')},
      {"zz~>", std::string(8, '\0')},
      {"9jqo^~>", "Man "},
      {"9jqo~>", "Man"},
      {"!!~>", std::string(1, '\0')},
      {"!~>", ""},
      {"~>", ""},
      {"", ""},
      {"~", ""},
      {"s8W-!~>", "\xFF\xFF\xFF\xFF"},
      {"uuuuu~>", std::string(4, '\0')},  // above 32 bits
      {"s8W-\"~>", std::string(4, '\0')},  // 2^32 exactly
      {"9jqo^~> trailing", ""},            // "~>" must close the data
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(ASCII85Decode(in), out) << in;
}

TEST(Ascii85, RoundTripsEveryRemainder) {
  std::string data;
  uint32_t x = 7;
  for (int n = 0; n < 300; ++n) {
    EXPECT_EQ(ASCII85Decode(Encode(data)), data) << n;
    x = x * 1103515245u + 12345u;
    // Positions with n % 9 below 4 are zero, so bytes 36 to 39 form a zero group that starts on a
    // multiple of four and encodes as "z".
    data.push_back(static_cast<char>(n % 9 < 4 ? 0 : (x >> 16)));  // runs of zeros give "z"
  }
  const std::string all = [] {
    std::string s;
    for (int b = 0; b < 256; ++b) s.push_back(static_cast<char>(b));
    return s;
  }();
  EXPECT_EQ(ASCII85Decode(Encode(all + all)), all + all);
}

}  // namespace
}  // namespace kestrane
