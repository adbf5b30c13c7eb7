/*
 * Keeps every PDF object of one document in an arena and lists it in a slot array in order of
 * arrival, with each object's slot_ equal to its index there. The New functions build objects
 * through Make, which places them in the arena and enters them through AddObject. RemoveObject
 * moves an object out of the array into a released list, and Compact closes the gaps this leaves.
 * Memory comes back only through FreeAll, which Reset and the destructor call. Shared key names
 * for the listed texts are cached by their place in kSharedNameList, so each exists once per
 * store.
 */
#include "engine/pdf_structure.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <unordered_map>

namespace kestrane {

TPDFStructure::TPDFStructure() { Reset(); }

TPDFStructure::~TPDFStructure() {
  on_resolve_reference = nullptr;
  on_register_object = nullptr;
  FreeAll();
}

void TPDFStructure::FreeAll() {
  // The objects live in the arena: each is destroyed in place, then the arena's blocks go.
  for (TPDFObject* object : objects_)
    if (object) object->~TPDFObject();
  // Released objects are nullptr in objects_, so none is destroyed twice.
  for (TPDFObject* object : released_) object->~TPDFObject();
  objects_.clear();
  released_.clear();
  // The blocks are released only after every destructor has run, because the objects live in them.
  arena_.Clear();
  used_ = 0;
}

template <class T, class... Args>
T* TPDFStructure::Make(Args&&... args) {
  // Every object gets the store as its first constructor argument.
  T* object = new (arena_.Allocate(sizeof(T), alignof(T))) T(this, std::forward<Args>(args)...);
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
  // An object that already has a slot is not entered twice.
  if (!object || object->InStore()) return;
  // When fewer than 100 spare slots remain, the count is set back to 1000, so it never falls below
  // 99 after an add.
  if (spare_ < 100) Reserve(1000);
  object->slot_ = static_cast<int>(objects_.size());
  objects_.push_back(object);
  ++used_;
  --spare_;
  // Whatever it already holds now has one more holder in the store.
  object->CountHeldItems(1);
}

void TPDFStructure::Reserve(int n) {
  if (n <= spare_) return;
  // The array grows a chunk at a time, so the spare slots are only counted.
  spare_ = n;
}

void TPDFStructure::RemoveObject(TPDFObject* object) {
  // Ignores objects of another store and objects already out of the array.
  if (!object || object->owner_ != this || !object->InStore()) return;
  if (object->Kind() == TPDFKind::Name && static_cast<TPDFName*>(object)->IsShared()) return;
  if (object->holders_ > 0) return;
  // The items this object held lose it as a holder, so they may become removable afterwards.
  object->CountHeldItems(-1);
  objects_[static_cast<size_t>(object->slot_)] = nullptr;
  object->slot_ = -1;
  --used_;
  released_.push_back(object);
  // For example, 200 slots with 99 used compact to 99; an array of 64 slots or fewer is never
  // compacted.
  if (objects_.size() > 64 && static_cast<size_t>(used_) < objects_.size() / 2) Compact();
}

// Closes the gaps left by objects given back, keeping the order of the others.
void TPDFStructure::Compact() {
  size_t kept = 0;
  for (TPDFObject* object : objects_) {
    if (!object) continue;
    // Keeps slot_ equal to the index, which RemoveObject relies on to null the right entry.
    object->slot_ = static_cast<int>(kept);
    objects_[kept++] = object;
  }
  objects_.resize(kept);
}

TPDFName* TPDFStructure::FindName(const std::string& text) const {
  // A linear scan; when a name appears more than once, the earliest one still in the array wins.
  for (TPDFObject* object : objects_) {
    if (object && object->Kind() == TPDFKind::Name) {
      auto* name = static_cast<TPDFName*>(object);
      if (name->GetValue() == text) return name;
    }
  }
  return nullptr;
}

TPDFName* TPDFStructure::SharedName(const std::string& text) {
  // A listed text reuses the cached or found object, while any other text gets a new name object
  // on each call.
  const int listed = ListedName(text);
  TPDFName* name = nullptr;
  if (listed >= 0) {
    name = listed_names_[listed];
    if (!name) name = FindName(text);
  }
  if (!name) name = NewName(text);
  name->SetShared(true);
  if (listed >= 0) listed_names_[listed] = name;
  return name;
}

namespace {
// Counts the '[' characters of the list at compile time, so the static_assert keeps kListedNames
// equal to the list's length.
constexpr int CountListedNames() {
  int count = 0;
  for (const char* at = TPDFStructure::kSharedNameList; *at; ++at) count += *at == '[';
  return count;
}
static_assert(CountListedNames() == TPDFStructure::kListedNames);
}  // namespace

int TPDFStructure::ListedName(std::string_view text) {
  // Built on the first call. The views point into the static literal, so they stay valid. Each
  // bracketed text gets its place in order: "MediaBox" is 0 and "Type" is 3.
  static const std::unordered_map<std::string_view, int> listed = [] {
    std::unordered_map<std::string_view, int> places;
    std::string_view list = kSharedNameList;
    for (size_t open = list.find('['); open != std::string_view::npos; open = list.find('[', open + 1))
      places.emplace(list.substr(open + 1, list.find(']', open) - open - 1), static_cast<int>(places.size()));
    return places;
  }();
  auto it = listed.find(text);
  return it == listed.end() ? -1 : it->second;
}

void TPDFStructure::Reset() {
  FreeAll();
  resource_names_.Clear();
  // FreeAll has destroyed the cached shared names, so they must not be handed out again.
  std::fill(std::begin(listed_names_), std::end(listed_names_), nullptr);
  spare_ = 0;
  decimals_ = 4;
}

}  // namespace kestrane

#include "engine/pdf_parser.h"

namespace kestrane {
// Delegates to ParsePdfObject, which builds the object in this store.
TPDFObject* TPDFStructure::ParseObject(const std::string& text) { return ParsePdfObject(*this, text); }
}  // namespace kestrane
