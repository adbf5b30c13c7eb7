// Key algorithms of the Standard security handler (revisions 2 to 4): password padding,
// the owner (/O) and user (/U) entries, the file key, object keys, the permission value and
// the permission word the facade hands to encryption.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrane {

// The 32-byte padding string that fills up passwords.
std::string_view PasswordPadding();
// The password cut to 32 bytes and filled up to 32 bytes with the start of the padding.
std::string PadPassword(std::string_view password);

// Revision and key length in bytes of an encryption mode: 0 RC4 40-bit (R 2, 5 bytes),
// 1 RC4 128-bit (R 3, 16 bytes), 2 AES-128 (R 4, 16 bytes).
int RevisionOfMode(int mode);
size_t KeyLengthOfMode(int mode);
// Key length in bytes for a file's revision and key length in bits: 5 for revision 2,
// otherwise the bits / 8 held to 5..16.
size_t KeyLengthForFile(int revision, int key_bits);

// The RC4 key that encrypts /O: MD5 of the padded password (the owner password, or the
// user password when the owner password is empty), rehashed 50 times from revision 3 on,
// cut to key_length bytes.
std::string ComputeOwnerKey(std::string_view owner_password, int revision, size_t key_length);
// /O (32 bytes): the padded user password encrypted under the owner key, 19 more times
// under the key's bytes XORed with 1..19 from revision 3 on.
std::string ComputeOwnerEntry(std::string_view owner_password, std::string_view user_password,
                              int revision, size_t key_length);
// The user password padded to 32 bytes that /O holds, recovered with the owner key.
std::string RecoverUserPassword(std::string_view owner_key, std::string_view owner_entry,
                                int revision);
// File key: MD5 of the padded user password, /O, P (4 bytes, lowest first) and the first
// /ID element; from revision 3 on the first key_length bytes are rehashed 50 times.
std::string ComputeFileKey(std::string_view user_password, std::string_view owner_entry,
                           int32_t permissions, std::string_view id0, int revision,
                           size_t key_length);
// /U (32 bytes): revision 2 the padding under the key; revision 3 and 4 the MD5 of the
// padding and the first /ID element, encrypted 20 times, then 16 zero bytes.
std::string ComputeUserEntry(std::string_view file_key, std::string_view id0, int revision);
// Whether a computed /U matches the file's: all 32 bytes for revision 2, the first 16
// otherwise; a file entry shorter than that never matches.
bool UserEntryMatches(std::string_view computed, std::string_view file_entry, int revision);

// The key of one object: MD5 of the file key, three bytes of the number, two of the
// generation (lowest first) and "sAlT" for AES; the first min(key length + 5, 16) bytes.
std::string ComputeObjectKey(std::string_view file_key, int number, int generation, bool aes);

// Permission value /P from the two nibbles. Low nibble: 1 print, 2 copy, 4 change,
// 8 annotate; high nibble: 1 fill forms, 2 extract for accessibility, 4 assemble,
// 8 high-quality print. The high nibble counts only in modes 1 and 2.
int32_t PermissionValue(int mode, uint8_t low, uint8_t high);
// The nibbles a permission value grants (the inverse of PermissionValue).
void DecodePermissionNibbles(int32_t permissions, uint8_t& low, uint8_t& high);
// A /P read as a number: the unsigned 32-bit form is taken as the signed value it stands
// for; values outside both 32-bit ranges give 0.
int32_t PermissionFromNumber(double value);
// Whether no bit above the lowest 16 is set.
bool PermissionFitsSixteenBits(int32_t permissions);

// Permission word of the facade: bits 0..7 the eight permissions (bit 0 print ... bit 7
// high-quality print; low nibble and high nibble as above), bits 16..23 a check byte.
uint32_t MakePermissionWord(uint8_t flags);
// Whether bits 16..23 hold the check byte of bits 0..7.
bool PermissionWordIsValid(uint32_t word);

}  // namespace kestrane
