// AES-128 block cipher (FIPS-197) with CBC wrappers, and the string routines the
// Standard security handler calls: initialisation vector + CBC cipher text with PKCS #7
// padding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kestrane {

// A source of random numbers for initialisation vectors. Each call gives one number; it is
// reduced to the range 0 to 16777214.
using AesIvSource = std::function<uint32_t()>;

// One AES-128 cipher. The block operations run table-driven (combined S-box and
// MixColumns tables); the FIPS-197 step functions work on the state field one step at a
// time and describe the same cipher.
class TAes128Cipher {
 public:
  static constexpr size_t kBlockSize = 16;
  static constexpr size_t kKeySize = 16;
  static constexpr int kRounds = 10;

  // Takes the first 16 bytes of key; a shorter key is filled up with zero bytes (never
  // read past its end). Expands the key unless it is the key already set.
  void SetKey(std::string_view key);
  // Computes the 44 words of the key schedule (and the decryption round keys) from the key.
  void ExpandKey();

  // One block. The string forms take the first 16 bytes of block, zero bytes filling a
  // shorter one; the pointer forms read and write exactly 16 bytes (in and out may be
  // the same buffer).
  std::string EncryptBlock(std::string_view block) const;
  std::string DecryptBlock(std::string_view block) const;
  void EncryptBlock(const uint8_t* in, uint8_t* out) const;
  void DecryptBlock(const uint8_t* in, uint8_t* out) const;

  // CBC mode under key with initialisation vector iv (its first 16 bytes, zero-filled
  // when shorter). Only whole 16-byte blocks are processed: the answer is the data's
  // length rounded down to a multiple of 16, a partial tail is left out (it is never
  // passed through in plain).
  std::string EncryptCBC(std::string_view key, std::string_view iv, std::string_view data);
  std::string DecryptCBC(std::string_view key, std::string_view iv, std::string_view data);

  // FIPS-197 steps on the state.
  void AddRoundKey(int round);
  void SubBytes();
  void InvSubBytes();
  void ShiftRows();
  void InvShiftRows();
  void MixColumns();
  void InvMixColumns();
  static uint32_t SubWord(uint32_t word);
  static uint32_t RotWord(uint32_t word);

  // Fills the state from 16 input bytes column by column, and reads it out the same way.
  void LoadState(const uint8_t* in);
  void StoreState(uint8_t* out) const;

  // Word i (0 to 43) of the key schedule, first byte in the high bits.
  uint32_t RoundKeyWord(int i) const { return round_keys_[i]; }

 private:
  friend std::string AESEncryptString(std::string_view, std::string_view, const AesIvSource&);
  friend std::string AESDecryptString(std::string_view, std::string_view);

  // CBC over count whole blocks from in to out (which may be the same buffer); chain
  // holds the initialisation vector on entry and the last chaining value on return.
  void EncryptBlocksCBC(uint8_t* chain, const uint8_t* in, uint8_t* out, size_t count) const;
  void DecryptBlocksCBC(uint8_t* chain, const uint8_t* in, uint8_t* out, size_t count) const;
  // The round keys as bytes in cipher order, for the processor's AES instructions.
  void RoundKeyBytes(uint8_t* bytes) const;

  uint8_t key_[kKeySize] = {};
  uint32_t round_keys_[4 * (kRounds + 1)] = {};
  // Round keys of the equivalent inverse cipher, in the order decryption uses them.
  uint32_t decrypt_keys_[4 * (kRounds + 1)] = {};
  uint8_t state_[16] = {};  // row by row: state_[4 * row + column]
  bool expanded_ = false;
};


// A fresh initialisation vector: four numbers of the source, each reduced to 0..16777214
// and stored as a 32-bit little-endian word (so bytes 3, 7, 11 and 15 are always 0).
// Without a source the process-wide generator (platform RandomNext) is used.
std::string MakeAesIv(const AesIvSource& source = {});

// Initialisation vector (16 bytes) followed by the AES-128-CBC encryption of data with
// PKCS #7 padding: 16 + 16 * (length / 16 + 1) bytes.
std::string AESEncryptString(std::string_view key, std::string_view data,
                             const AesIvSource& source = {});

// The inverse for data laid out as initialisation vector + cipher text. Only whole
// blocks after the vector are decrypted (a partial tail is ignored); data without a whole
// block decrypts to the empty string. The padding is removed only when it is valid
// PKCS #7 (last byte n from 1 to 16, not more than the text, and the last n bytes all n);
// otherwise the decrypted text is answered whole.
std::string AESDecryptString(std::string_view key, std::string_view data);

}  // namespace kestrane
