#include "engine/pdf_structure.h"

#include <algorithm>
#include <cstring>

namespace kestrane {

TPDFStructure::TPDFStructure() { Reset(); }

TPDFStructure::~TPDFStructure() {
  OnResolveReference = nullptr;
  OnRegisterObject = nullptr;
  FreeAll();
}

void TPDFStructure::FreeAll() {
  for (TPDFObject* object : objects_) {
    try {
      delete object;
    } catch (...) {
    }
  }
  for (TPDFObject* object : released_) delete object;
  objects_.clear();
  released_.clear();
}

template <class T, class... Args>
T* TPDFStructure::Make(Args&&... args) {
  T* object = new T(this, std::forward<Args>(args)...);
  AddObject(object);
  return object;
}

TPDFNull* TPDFStructure::NewNull() { return Make<TPDFNull>(); }
TPDFBoolean* TPDFStructure::NewBoolean(bool value) { return Make<TPDFBoolean>(value); }
TPDFNumeric* TPDFStructure::NewNumeric(double value) { return Make<TPDFNumeric>(value); }
TPDFString* TPDFStructure::NewString(std::string text, uint8_t mode) { return Make<TPDFString>(std::move(text), mode); }
TPDFName* TPDFStructure::NewName(std::string text) { return Make<TPDFName>(std::move(text)); }
TPDFIndRef* TPDFStructure::NewIndRef(int number, int generation) { return Make<TPDFIndRef>(number, generation); }
TPDFDictionary* TPDFStructure::NewDictionary() { return Make<TPDFDictionary>(); }
TPDFArray* TPDFStructure::NewEmptyArray() { return Make<TPDFArray>(); }

TPDFArray* TPDFStructure::NewArray(const std::vector<TPDFObject*>& objects) {
  TPDFArray* array = NewEmptyArray();
  array->Reserve(static_cast<int>(objects.size()));
  for (TPDFObject* object : objects) array->Add(object);
  return array;
}

TPDFArray* TPDFStructure::NewIntegerArray(const std::vector<int>& integers) {
  TPDFArray* array = NewEmptyArray();
  array->Reserve(static_cast<int>(integers.size()));
  for (int value : integers) array->Add(NewNumeric(value));
  return array;
}

TPDFArray* TPDFStructure::NewNumberArray(const std::vector<double>& numbers) {
  TPDFArray* array = NewEmptyArray();
  array->Reserve(static_cast<int>(numbers.size()));
  for (double value : numbers) array->Add(NewNumeric(value));
  return array;
}

TPDFStream* TPDFStructure::NewStream(std::string data) {
  TPDFDictionary* dictionary = NewDictionary();
  TPDFStream* stream = Make<TPDFStream>(dictionary);
  stream->SetData(std::move(data));
  return stream;
}

void TPDFStructure::AddObject(TPDFObject* object) {
  if (!object) return;
  if (spare_ < 100) Reserve(1000);
  objects_.push_back(object);
  --spare_;
}

void TPDFStructure::Reserve(int n) {
  if (n <= spare_) return;
  objects_.reserve(objects_.size() + static_cast<size_t>(n));
  spare_ = n;
}

void TPDFStructure::RemoveObject(TPDFObject* object) {
  if (!object) return;
  auto it = std::find(objects_.rbegin(), objects_.rend(), object);
  if (it == objects_.rend()) return;
  if (object->Kind() == TPDFKind::Name && static_cast<TPDFName*>(object)->IsShared()) return;
  for (TPDFObject* other : objects_)
    if (other != object && other->RefersTo(object)) return;
  objects_.erase(std::next(it).base());
  released_.push_back(object);
}

TPDFName* TPDFStructure::FindName(const std::string& text) const {
  for (TPDFObject* object : objects_) {
    if (object->Kind() == TPDFKind::Name) {
      auto* name = static_cast<TPDFName*>(object);
      if (name->GetValue() == text) return name;
    }
  }
  return nullptr;
}

TPDFName* TPDFStructure::SharedName(const std::string& text) {
  TPDFName* name = nullptr;
  const std::string bracketed = "[" + text + "]";
  if (std::strstr(kSharedNameList, bracketed.c_str())) {
    auto cached = listed_names_.find(text);
    if (cached != listed_names_.end()) {
      name = cached->second;
    } else {
      name = FindName(text);
    }
  }
  if (!name) name = NewName(text);
  name->SetShared(true);
  if (std::strstr(kSharedNameList, bracketed.c_str())) listed_names_[text] = name;
  return name;
}

void TPDFStructure::Reset() {
  FreeAll();
  listed_names_.clear();
  spare_ = 0;
  decimals_ = 4;
}

}  // namespace kestrane

#include "engine/pdf_parser.h"

namespace kestrane {
TPDFObject* TPDFStructure::ParseObject(const std::string& text) { return ParsePdfObject(*this, text); }
}  // namespace kestrane
