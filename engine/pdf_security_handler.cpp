/*
 * Computes the byte strings of the Standard security handler from passwords, the first /ID
 * element, /P and the revision, using MD5 and RC4. The owner key from ComputeOwnerKey encrypts the
 * padded user password into /O. /O, the user password, /P and the ID give the file key of
 * ComputeFileKey, which yields /U and, for each object, ComputeObjectKey's key. A password is
 * checked by comparing ComputeUserEntry's result with the file's /U through UserEntryMatches. The
 * permission functions convert between /P, the two four-bit nibbles and the facade's check-guarded
 * word, and they share no state.
 */
#include "engine/pdf_security_handler.h"

#include <algorithm>
#include <cmath>

#include "codecs/rc4.h"
#include "platform/md5.h"

namespace kestrane {

namespace {

// Only 32 bytes are ever read from this literal; its terminating NUL is never used.
constexpr char kPadding[] =
    "\x28\xBF\x4E\x5E\x4E\x75\x8A\x41\x64\x00\x4E\x56\xFF\xFA\x01\x08"
    "\x2E\x2E\x00\xB6\xD0\x68\x3E\x80\x2F\x0C\xA9\xFE\x64\x53\x69\x7A";

// Fixed byte the permission word's check byte is XORed with.
constexpr uint32_t kPermissionCheckConstant = 0xA7;

// Returns the raw digest bytes as a string, so they can be fed to RC4 and cut like the other keys.
std::string Digest(platform::Md5& md5) {
  const auto raw = md5.Final();
  return std::string(reinterpret_cast<const char*>(raw.data()), raw.size());
}

// XORs each key byte with value. A value of 0 leaves the key unchanged, which RecoverUserPassword
// relies on for its last pass.
std::string XorKey(std::string_view key, int value) {
  std::string out(key);
  for (char& c : out) c = static_cast<char>(static_cast<uint8_t>(c) ^ value);
  return out;
}

// Writes the lowest byte first and keeps only the low `bytes` bytes: 0x012345 with 3 bytes gives
// 45 23 01, and any higher bits are dropped.
void AppendLittleEndian(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::string_view PasswordPadding() { return std::string_view(kPadding, 32); }

std::string PadPassword(std::string_view password) {
  // A 40-byte password keeps its first 32 bytes, and a 10-byte one gets the first 22 padding
  // bytes, so the result is always 32 bytes.
  std::string out(password.substr(0, 32));
  out.append(kPadding, 32 - out.size());
  return out;
}

int RevisionOfMode(int mode) { return mode == 0 ? 2 : mode == 1 ? 3 : 4; }

size_t KeyLengthOfMode(int mode) { return mode == 0 ? 5 : 16; }

// For example, 40 bits give 5 bytes, 128 bits give 16, 256 bits give 32 held to 16, and 0 bits
// give 5.
size_t KeyLengthForFile(int revision, int key_bits) {
  if (revision == 2) return 5;
  return static_cast<size_t>(std::clamp(key_bits / 8, 5, 16));
}

std::string ComputeOwnerKey(std::string_view owner_password, int revision, size_t key_length) {
  std::string digest = platform::Md5Raw(PadPassword(owner_password));
  // Each round hashes the full 16-byte digest again; the cut to key_length happens only at the
  // end.
  if (revision >= 3)
    for (int i = 0; i < 50; ++i) digest = platform::Md5Raw(digest);
  return digest.substr(0, std::min<size_t>(key_length, 16));
}

std::string ComputeOwnerEntry(std::string_view owner_password, std::string_view user_password,
                              int revision, size_t key_length) {
  const std::string_view source = owner_password.empty() ? user_password : owner_password;
  const std::string key = ComputeOwnerKey(source, revision, key_length);
  std::string entry = PadPassword(user_password);
  // The first pass uses the key itself, and the 19 later passes use its XORed forms in rising
  // order.
  RC4CryptInPlace(key, entry);
  if (revision >= 3)
    for (int i = 1; i <= 19; ++i) RC4CryptInPlace(XorKey(key, i), entry);
  return entry;
}

std::string RecoverUserPassword(std::string_view owner_key, std::string_view owner_entry,
                                int revision) {
  std::string text(owner_entry);
  if (revision == 2) {
    RC4CryptInPlace(owner_key, text);
  } else {
    // Undoes ComputeOwnerEntry's passes in reverse order, from 19 down to 1, then 0. XOR with 0
    // leaves the key as it is, so the last pass undoes the first one. RC4 is its own inverse, so
    // each pass both encrypts and decrypts.
    for (int i = 19; i >= 0; --i) RC4CryptInPlace(XorKey(owner_key, i), text);
  }
  return text;
}

std::string ComputeFileKey(std::string_view user_password, std::string_view owner_entry,
                           int32_t permissions, std::string_view id0, int revision,
                           size_t key_length) {
  // The length is cut at 16 because an MD5 digest has no more bytes. With key_length 5, each round
  // rehashes and keeps only a 5-byte prefix.
  const size_t n = std::min<size_t>(key_length, 16);
  std::string input = PadPassword(user_password);
  input.append(owner_entry);
  // /P enters as its 32-bit two's complement pattern: -4 gives FC FF FF FF.
  AppendLittleEndian(input, static_cast<uint32_t>(permissions), 4);
  input.append(id0);
  std::string digest = platform::Md5Raw(input);
  if (revision >= 3)
    for (int i = 0; i < 50; ++i) digest = platform::Md5Raw(std::string_view(digest).substr(0, n));
  return digest.substr(0, n);
}

std::string ComputeUserEntry(std::string_view file_key, std::string_view id0, int revision) {
  if (revision == 2) return RC4Crypt(file_key, PasswordPadding());
  platform::Md5 md5;
  md5.Update(kPadding, 32);
  md5.Update(id0.data(), id0.size());
  std::string entry = Digest(md5);
  RC4CryptInPlace(file_key, entry);
  // One pass under the key plus 19 under the XORed keys makes the 20 encryptions.
  for (int i = 1; i <= 19; ++i) RC4CryptInPlace(XorKey(file_key, i), entry);
  // Fills the 16 significant bytes up to 32. UserEntryMatches compares only the first 16 bytes for
  // these revisions, so the zero tail never counts.
  entry.append(16, '\0');
  return entry;
}

bool UserEntryMatches(std::string_view computed, std::string_view file_entry, int revision) {
  const size_t n = revision == 2 ? 32 : 16;
  if (file_entry.size() < n || computed.size() < n) return false;
  return computed.substr(0, n) == file_entry.substr(0, n);
}

std::string ComputeObjectKey(std::string_view file_key, int number, int generation, bool aes) {
  std::string input(file_key);
  AppendLittleEndian(input, static_cast<uint32_t>(number), 3);
  AppendLittleEndian(input, static_cast<uint32_t>(generation), 2);
  if (aes) input += "sAlT";
  // A 5-byte file key gives a 10-byte object key, and a 16-byte file key gives 16, because 21 is
  // held to the digest's length.
  return platform::Md5Raw(input).substr(0, std::min<size_t>(file_key.size() + 5, 16));
}

int32_t PermissionValue(int mode, uint8_t low, uint8_t high) {
  // Bits 0 and 1 start clear and every other bit starts set; each permission not granted clears
  // its bit. Low nibble 1 (print only) in mode 0 clears 8, 16 and 32, giving 0xFFFFFFC4, which is
  // -60.
  uint32_t p = 0xFFFFFFFCu;
  if (!(low & 1)) p &= ~4u;
  if (!(low & 4)) p &= ~8u;
  if (!(low & 2)) p &= ~16u;
  if (!(low & 8)) p &= ~32u;
  // In mode 0, bits 8..11 stay set whatever the high nibble holds.
  if (mode != 0) {
    if (!(high & 1)) p &= ~256u;
    if (!(high & 2)) p &= ~512u;
    if (!(high & 4)) p &= ~1024u;
    if (!(high & 8)) p &= ~2048u;
  }
  return static_cast<int32_t>(p);
}

// A mode 0 value therefore always decodes to high nibble 15.
void DecodePermissionNibbles(int32_t permissions, uint8_t& low, uint8_t& high) {
  const auto p = static_cast<uint32_t>(permissions);
  low = static_cast<uint8_t>(((p & 4) ? 1 : 0) | ((p & 16) ? 2 : 0) | ((p & 8) ? 4 : 0) |
                             ((p & 32) ? 8 : 0));
  high = static_cast<uint8_t>(((p & 256) ? 1 : 0) | ((p & 512) ? 2 : 0) |
                              ((p & 1024) ? 4 : 0) | ((p & 2048) ? 8 : 0));
}

int32_t PermissionFromNumber(double value) {
  if (!std::isfinite(value)) return 0;
  // Rounds to the nearest integer under the current rounding mode. 4294967292 is above the signed
  // range, so it is read as 0xFFFFFFFC, which is -4.
  const double rounded = std::nearbyint(value);
  if (rounded >= -2147483648.0 && rounded <= 2147483647.0) return static_cast<int32_t>(rounded);
  if (rounded > 2147483647.0 && rounded <= 4294967295.0)
    return static_cast<int32_t>(static_cast<uint32_t>(rounded));
  return 0;
}

bool PermissionFitsSixteenBits(int32_t permissions) {
  return (static_cast<uint32_t>(permissions) & 0xFFFF0000u) == 0;
}

uint32_t MakePermissionWord(uint8_t flags) {
  // Flags 0x01 give the check byte 0x01 ^ 0xA7 = 0xA6, so the word is 0x00A60001.
  return flags | (((flags ^ kPermissionCheckConstant) & 0xFFu) << 16);
}

bool PermissionWordIsValid(uint32_t word) {
  // Only bits 0..7 and 16..23 are compared; bits 8..15 and 24..31 are ignored.
  return ((word >> 16) & 0xFFu) == ((word ^ kPermissionCheckConstant) & 0xFFu);
}

}  // namespace kestrane
