/*
 * Implements arrays, dictionaries and streams. Each writes its PDF text into a shared string,
 * passing a depth that stops at kMaxDepth. Each also keeps the store's holder counts in step as
 * items are added, replaced or removed. An item's count changes by the container's weight, which
 * is nonzero only while the container is in the store's array; a dictionary also counts once for
 * each stored stream that uses it. Removed items are offered to the owner store through
 * RemoveObject. Dictionaries find keys by a linear search, or from 32 pairs on by a hash index
 * built on first use.
 */
#include "engine/pdf_containers.h"

#include <algorithm>

#include "engine/filter_chain.h"
#include "codecs/flate.h"
#include "engine/errors.h"
#include "engine/pdf_structure.h"

namespace kestrane {

namespace {
// Each AppendText passes depth + 1 to its children, so text nested past kMaxDepth throws instead
// of recursing without end.
void CheckDepth(int depth) {
  if (depth > TPDFObject::kMaxDepth) throw EPdfError("objects nested too deeply to write");
}

bool EndsWithLineFeed(const std::string& text) { return !text.empty() && text.back() == '\n'; }

// Guards the recursive release of nested containers against cycles.
thread_local int release_depth = 0;
// Counts nested dictionary releases on this thread; past kMaxDepth a dictionary releases only
// itself, not its pairs.
struct ReleaseGuard {
  ReleaseGuard() { ++release_depth; }
  ~ReleaseGuard() { --release_depth; }
  bool TooDeep() const { return release_depth > TPDFObject::kMaxDepth; }
};
}  // namespace

// ---- array ----

TPDFArray::TPDFArray(TPDFStructure* owner)
    : TPDFObject(owner), items_(owner ? owner->Memory() : std::pmr::get_default_resource()) {}

// Items are separated by spaces and broken by a line feed once a line passes 80 characters. For
// example, with items written as "12 0 R", the "[ " and 11 items plus spaces take 79 characters,
// so the line feed comes after the 12th item.
void TPDFArray::AppendText(std::string& out, int depth) const {
  CheckDepth(depth);
  const size_t start = out.size();
  out += "[ ";
  size_t mark = start;
  for (TPDFObject* item : items_) {
    if (item) item->AppendText(out, depth + 1);
    // No space after an item whose text already ends a line, such as a nested dictionary.
    if (!EndsWithLineFeed(out)) out += ' ';
    if (out.size() - mark > 80) {
      out += '\n';
      mark = out.size();
    }
  }
  out += ']';
}

// Each item is offered to the store before the array releases itself; without an owner nothing is
// offered.
void TPDFArray::Release() {
  if (Owner()) {
    for (TPDFObject* item : items_)
      if (item) Owner()->RemoveObject(item);
  }
  TPDFObject::Release();
}

void TPDFArray::OffsetObjectNumbers(int delta) {
  for (TPDFObject* item : items_)
    if (item && item != this) item->OffsetObjectNumbers(delta);
}

// Only direct items count, compared by pointer; nested containers are not searched.
bool TPDFArray::RefersTo(const TPDFObject* object) const {
  return std::find(items_.begin(), items_.end(), object) != items_.end();
}

TPDFObject* TPDFArray::GetItem(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return items_[static_cast<size_t>(index)];
}

// The new item gains one holder while this array is in the store's array, and none otherwise.
void TPDFArray::Add(TPDFObject* object) {
  if (object == this) return;
  items_.push_back(object);
  CountHolder(object, Weight());
}

void TPDFArray::Insert(int index, TPDFObject* object) {
  if (object == this || index < 0 || index > Count()) return;
  items_.insert(items_.begin() + index, object);
  CountHolder(object, Weight());
}

// When old and object are the same, the counts cancel and nothing is offered.
void TPDFArray::ReplaceItem(int index, TPDFObject* object) {
  if (object == this || index < 0 || index >= Count()) return;
  TPDFObject* old = items_[static_cast<size_t>(index)];
  items_[static_cast<size_t>(index)] = object;
  CountHolder(old, -Weight());
  CountHolder(object, Weight());
  if (old && old != object && Owner()) {
    // Offered while no longer held here, so the store may take it back.
    Owner()->RemoveObject(old);
  }
}

// Applies delta to every item's holder count, including duplicate items once per slot.
void TPDFArray::CountHeldItems(int delta) {
  for (TPDFObject* item : items_) CountHolder(item, delta);
}

// For example, with 10 items, capacity 10 and n = 3, capacity becomes max(13, 20) = 20.
void TPDFArray::Reserve(int n) {
  // Growing by doubling keeps item after item in constant time.
  if (n > SpareSlots()) items_.reserve(std::max(items_.size() + static_cast<size_t>(n), items_.capacity() * 2));
}

// ---- dictionary ----

TPDFDictionary::TPDFDictionary(TPDFStructure* owner)
    : TPDFObject(owner), pairs_(owner ? owner->Memory() : std::pmr::get_default_resource()) {}

void TPDFDictionary::AppendText(std::string& out, int depth) const {
  CheckDepth(depth);
  out += "<<\n";
  for (const auto& pair : pairs_) {
    // (named by hand: clang before 16 does not let a lambda capture structured bindings)
    const auto& key = pair.first;
    const auto& value = pair.second;
    // Remembers where this pair's text begins, so that a failed pair can be cut back to here.
    const size_t pair_start = out.size();
    const Failure failure = CatchInputFailure([&] {
      if (key) key->AppendText(out, depth + 1);
      out += ' ';
      if (value) {
        value->AppendText(out, depth + 1);
      } else {
        out += "null";
      }
      if (!EndsWithLineFeed(out)) out += '\n';
    });
    if (failure) {
      // A pair that cannot be written (nested too deep, ...) is left out whole.
      out.resize(pair_start);
      out += "% bug \n";
    }
  }
  out += ">>\n";
}

// Keys and values are released, not offered; a value that is this dictionary is skipped.
void TPDFDictionary::Release() {
  ReleaseGuard guard;
  if (!guard.TooDeep()) {
    for (const auto& [key, value] : pairs_) {
      if (key) key->Release();
      if (value && value != this) value->Release();
    }
  }
  TPDFObject::Release();
}

// Only values are offset; keys are names and carry no object numbers.
void TPDFDictionary::OffsetObjectNumbers(int delta) {
  for (const auto& pair : pairs_)
    if (pair.second && pair.second != this) pair.second->OffsetObjectNumbers(delta);
}

bool TPDFDictionary::RefersTo(const TPDFObject* object) const {
  for (const auto& [key, value] : pairs_)
    if (key == object || value == object) return true;
  return false;
}

TPDFDictionary::Pair TPDFDictionary::GetPair(int index) const {
  if (index < 0 || index >= Count()) return {nullptr, nullptr};
  return pairs_[static_cast<size_t>(index)];
}

// Both paths give the first pair with the key: the linear scan stops at it, and IndexKeys' emplace
// keeps the first of equal keys.
int TPDFDictionary::IndexOfKey(const std::string& key) const {
  if (pairs_.size() >= kIndexedFrom) {
    if (!key_index_) IndexKeys();
    const auto found = key_index_->find(key);
    return found == key_index_->end() ? -1 : found->second;
  }
  for (size_t i = 0; i < pairs_.size(); ++i)
    if (pairs_[i].first && pairs_[i].first->GetValue() == key) return static_cast<int>(i);
  return -1;
}

void TPDFDictionary::IndexKeys() const {
  key_index_ = std::make_unique<std::unordered_map<std::string, int>>();
  key_index_->reserve(pairs_.size());
  for (size_t i = 0; i < pairs_.size(); ++i)
    if (pairs_[i].first) key_index_->emplace(pairs_[i].first->GetValue(), static_cast<int>(i));
}

// The raw value when resolve is false, so a reference comes back as the reference itself.
TPDFObject* TPDFDictionary::GetValue(const std::string& key, bool resolve) const {
  const int index = IndexOfKey(key);
  if (index < 0) return nullptr;
  TPDFObject* value = pairs_[static_cast<size_t>(index)].second;
  return resolve ? Resolve(value) : value;
}

int TPDFDictionary::GetInteger(const std::string& key, int default_value) const {
  auto* number = As<TPDFNumeric>(GetValue(key, true));
  return number ? number->GetInteger() : default_value;
}

std::string TPDFDictionary::TypeValue() const {
  auto* name = As<TPDFName>(GetValue("Type", false));
  return name ? name->GetValue() : std::string();
}

// For example, a dictionary in the store used by two stored streams has weight 3, and 2 for an
// item that is one of those streams.
int TPDFDictionary::Weight(const TPDFObject* item) const {
  int weight = (InStore() ? 1 : 0) + streams_in_store_;
  if (item && item->Kind() == TPDFKind::Stream && item->InStore() && item->Owner() == Owner() &&
      static_cast<const TPDFStream*>(item)->Dictionary() == this)
    --weight;
  return weight;
}

void TPDFDictionary::CountPair(const Pair& pair, int sign) {
  CountHolder(pair.first, sign * Weight(pair.first));
  CountHolder(pair.second, sign * Weight(pair.second));
}

void TPDFDictionary::CountHeldItems(int delta) {
  for (const Pair& pair : pairs_) {
    CountHolder(pair.first, delta);
    CountHolder(pair.second, delta);
  }
}

// The stream itself is skipped, matching the one Weight subtracts for it.
void TPDFDictionary::CountStreamHolder(const TPDFObject* stream, int delta) {
  streams_in_store_ += delta;
  for (const auto& [key, value] : pairs_) {
    if (key != stream) CountHolder(key, delta);
    if (value != stream) CountHolder(value, delta);
  }
}

// On a match only the value changes; the existing key name stays and positions keep the index
// valid. An appended pair extends an index already built; otherwise the index is built by the
// first look-up past 32 pairs.
void TPDFDictionary::SetPair(TPDFName* key, TPDFObject* value) {
  if (!key || value == this) return;
  const int index = IndexOfKey(key->GetValue());
  if (index >= 0) {
    TPDFObject*& slot = pairs_[static_cast<size_t>(index)].second;
    CountHolder(slot, -Weight(slot));
    slot = value;
    CountHolder(value, Weight(value));
  } else {
    pairs_.emplace_back(key, value);
    CountPair(pairs_.back(), 1);
    if (key_index_) key_index_->emplace(key->GetValue(), static_cast<int>(pairs_.size() - 1));
  }
}

// Without an owner there is no shared name to use, so nothing is stored.
void TPDFDictionary::SetValue(const std::string& key, TPDFObject* value) {
  if (value == this || !Owner()) return;
  SetPair(Owner()->SharedName(key), value);
}

// Erasing shifts the later positions, so the index is dropped and rebuilt on the next look-up.
void TPDFDictionary::RemoveKey(const std::string& key) {
  const int index = IndexOfKey(key);
  if (index < 0) return;
  CountPair(pairs_[static_cast<size_t>(index)], -1);
  pairs_.erase(pairs_.begin() + index);
  key_index_.reset();
}

// The pair is copied first so that its name and value stay at hand while the value is released.
// Only dictionary and array values are released. The key name is offered only when the store does
// not list it.
void TPDFDictionary::DeleteKey(const std::string& key) {
  const int index = IndexOfKey(key);
  if (index < 0) return;
  auto [name, value] = pairs_[static_cast<size_t>(index)];
  if (value && value != this && (value->Kind() == TPDFKind::Dictionary || value->Kind() == TPDFKind::Array))
    value->Release();
  if (name && Owner() && TPDFStructure::ListedName(key) < 0)
    Owner()->RemoveObject(name);
  CountPair(pairs_[static_cast<size_t>(index)], -1);
  pairs_.erase(pairs_.begin() + index);
  key_index_.reset();
}

// Every key and value is offered to the store, then the holder counts of the pairs are undone.
void TPDFDictionary::Clear() {
  if (Owner()) {
    for (const auto& [key, value] : pairs_) {
      if (key) Owner()->RemoveObject(key);
      if (value) Owner()->RemoveObject(value);
    }
  }
  for (const Pair& pair : pairs_) CountPair(pair, -1);
  pairs_.clear();
  key_index_.reset();
}

// With the same owner, the source's pair pointers are shared, not copied, except for pairs whose
// value is this dictionary. With a different owner, the source is written as text and parsed into
// this store, then assigned through the same-owner path. If parsing does not give a dictionary,
// nothing changes.
void TPDFDictionary::Assign(const TPDFDictionary* source) {
  if (!source || source == this) return;
  if (source->Owner() == Owner()) {
    for (const Pair& pair : pairs_) CountPair(pair, -1);
    pairs_.clear();
    key_index_.reset();
    for (const auto& pair : source->pairs_) {
      if (pair.second == this) continue;
      pairs_.push_back(pair);
      CountPair(pair, 1);
    }
    return;
  }
  if (!Owner()) return;
  auto* copy = As<TPDFDictionary>(Owner()->ParseObject(source->ToText()));
  if (copy) Assign(copy);
}

// ---- stream ----

void TPDFStream::AppendText(std::string& out, int depth) const {
  CheckDepth(depth);
  if (dictionary_) {
    dictionary_->AppendText(out, depth + 1);
  } else {
    out += "<<\n>>\n";
  }
  // The 20 extra bytes cover "stream\n" (7) and "\nendstream" (10).
  out.reserve(out.size() + data_.size() + 20);
  out += "stream\n";
  out += data_;
  out += "\nendstream";
}

// Written at depth 1, as if the dictionary were nested one level in the stream.
std::string TPDFStream::HeaderText() const {
  std::string text;
  if (dictionary_) {
    dictionary_->AppendText(text, 1);
  } else {
    text = "<<\n>>\n";
  }
  return text + "stream\n";
}

// Releases the dictionary along with the stream.
void TPDFStream::Release() {
  if (dictionary_) dictionary_->Release();
  TPDFObject::Release();
}

void TPDFStream::OffsetObjectNumbers(int delta) {
  if (dictionary_) dictionary_->OffsetObjectNumbers(delta);
}

bool TPDFStream::RefersTo(const TPDFObject* object) const {
  return dictionary_ && dictionary_->RefersTo(object);
}

// A dictionary from another store is left uncounted.
void TPDFStream::CountHeldItems(int delta) {
  if (dictionary_ && dictionary_->Owner() == Owner()) dictionary_->CountStreamHolder(this, delta);
}

// Counts through the old dictionary are removed before the switch and added through the new one
// after it, so the old one is no longer held by this stream when it is offered.
void TPDFStream::SetDictionary(TPDFDictionary* dictionary) {
  TPDFDictionary* old = dictionary_;
  if (InStore()) CountHeldItems(-1);
  dictionary_ = dictionary;
  if (InStore()) CountHeldItems(1);
  if (old && old != dictionary && Owner()) Owner()->RemoveObject(old);
}

// The length is taken before data is moved away. A direct number /Length is changed in place;
// anything else, including a reference, is replaced by a new number.
void TPDFStream::SetData(std::string data) {
  const double length = static_cast<double>(data.size());
  data_ = std::move(data);
  if (!dictionary_ || !Owner()) return;
  if (auto* number = As<TPDFNumeric>(dictionary_->GetValue("Length", false))) {
    number->SetValue(length);
  } else {
    dictionary_->SetValue("Length", Owner()->NewNumeric(length));
  }
}

// Empty data, or a compression that gives nothing, falls back to plain storage. /Filter and
// /DecodeParms are deleted in every case.
void TPDFStream::StoreData(std::string data, bool compress) {
  std::string packed;
  if (compress && !data.empty()) {
    packed = DeflateString(data);
    if (!packed.empty()) std::string().swap(data);  // the plain data are not needed any more
  }
  if (dictionary_) {
    dictionary_->DeleteKey("Filter");
    // Parameters of the old filters would not describe the new data.
    dictionary_->DeleteKey("DecodeParms");
  }
  if (!packed.empty()) {
    SetData(std::move(packed));
    if (dictionary_ && Owner()) dictionary_->SetValue("Filter", Owner()->NewName("FlateDecode"));
  } else {
    SetData(std::move(data));
  }
}

std::string TPDFStream::GetDecodedData() const { return DecodeStreamData(*this); }

}  // namespace kestrane
