// Placeholder until the Standard security handler lands: no document is understood as
// encrypted, so nothing is decrypted or encrypted.
#include "engine/pdf_document.h"

namespace kestrane {

int TPDFDocument::EncryptionState() {
  if (!trailer_ || !trailer_->GetValue("Encrypt", false)) return 0;
  return 2;
}

std::string TPDFDocument::ObjectKey(int, int) { return {}; }
void TPDFDocument::DecryptObject(const std::string&, TPDFObject*) {}
void TPDFDocument::EncryptObject(const std::string&, TPDFObject*) {}

}  // namespace kestrane
