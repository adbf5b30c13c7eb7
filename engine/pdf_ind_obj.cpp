#include "engine/pdf_ind_obj.h"

#include "engine/pdf_document.h"

namespace kestrane {

TPDFObject* TPDFIndObj::Value() {
  if (!parsed) Parse();
  return value;
}

void TPDFIndObj::Parse() {
  parsed = true;
  if (value) value->Release();
  value = document_->Store().NewNull();
  value->SetIndirect(number, generation);
}

std::string TPDFIndObj::GetSourceText() const {
  if (!compacted) return document_->GetObjectSource(*this);
  return kept_text;
}

std::string TPDFIndObj::WriteToString() {
  TPDFObject* object = Value();
  std::string text = std::to_string(number) + " " + std::to_string(generation) + " obj\n";
  if (object) {
    object->AppendText(text, 0);
  } else {
    text += "null";
  }
  if (text.back() != '\n') text += '\n';
  text += "endobj\n";
  return text;
}

void TPDFIndObj::Reencrypt() {
  if (!held_decrypted || !value) return;
  document_->EncryptObject(document_->ObjectKey(number, generation), value);
  held_decrypted = false;
}

void TPDFIndObj::DecryptOnce() {
  TPDFObject* object = Value();
  if (held_decrypted || !object) return;
  held_decrypted = true;
  document_->DecryptObject(document_->ObjectKey(number, generation), object);
}

void TPDFIndObj::Compact() {
  if (!parsed || !value) return;
  std::string text = std::to_string(number) + " " + std::to_string(generation) + " obj\n" + value->ToText();
  if (value->Kind() != TPDFKind::Dictionary) text += '\n';
  text += "endobj\n";
  value->Release();
  value = nullptr;
  parsed = false;
  compacted = true;
  kept_text = std::move(text);
}

}  // namespace kestrane
