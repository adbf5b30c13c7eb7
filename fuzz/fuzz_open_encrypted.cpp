// Loading hostile bytes as an encrypted PDF file with a password, checking both passwords and
// reading every object decrypted, then saving without encryption.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/pdf_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const char* const kPasswords[] = {"", "user", "owner", "wrong"};
  kestrane::TPDFDocument document;
  document.password_to_try = kPasswords[data[0] & 3];
  if (!document.LoadFromString(std::string(reinterpret_cast<const char*>(data) + 1, size - 1))) return 0;
  document.CheckUserPassword("user");
  document.CheckOwnerPassword("owner");
  for (const auto& object : document.IndirectObjects()) {
    if (auto* stream = kestrane::As<kestrane::TPDFStream>(object->Value())) stream->GetDecodedData();
  }
  document.SaveToString();
  return 0;
}
