// Container kinds of the PDF object model: array, dictionary and stream.
#pragma once

#include <memory>
#include <memory_resource>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/pdf_object.h"

namespace kestrane {

// The item lists of arrays and dictionaries take their memory from the owner store's arena.
class TPDFArray : public TPDFObject {
 public:
  explicit TPDFArray(TPDFStructure* owner);
  TPDFKind Kind() const override { return TPDFKind::Array; }
  void AppendText(std::string& out, int depth) const override;
  void Release() override;
  void OffsetObjectNumbers(int delta) override;
  bool RefersTo(const TPDFObject* object) const override;

  int Count() const { return static_cast<int>(items_.size()); }
  TPDFObject* GetItem(int index) const;
  // Appends an item; an array is never added to itself.
  void Add(TPDFObject* object);
  // index 0..Count: moves the later items up; any other index does nothing.
  void Insert(int index, TPDFObject* object);
  // index 0..Count-1: offers the old item to the store, then stores the new one.
  void ReplaceItem(int index, TPDFObject* object);
  // Makes sure at least n more items fit without growing.
  void Reserve(int n);
  int SpareSlots() const { return static_cast<int>(items_.capacity() - items_.size()); }

 private:
  void CountHeldItems(int delta) override;
  int Weight() const { return InStore() ? 1 : 0; }

  std::pmr::vector<TPDFObject*> items_;
};

class TPDFDictionary : public TPDFObject {
 public:
  using Pair = std::pair<TPDFName*, TPDFObject*>;
  explicit TPDFDictionary(TPDFStructure* owner);
  TPDFKind Kind() const override { return TPDFKind::Dictionary; }
  void AppendText(std::string& out, int depth) const override;
  void Release() override;
  void OffsetObjectNumbers(int delta) override;
  bool RefersTo(const TPDFObject* object) const override;

  int Count() const { return static_cast<int>(pairs_.size()); }
  // (nullptr, nullptr) outside 0..Count-1.
  Pair GetPair(int index) const;
  int IndexOfKey(const std::string& key) const;
  TPDFObject* GetValue(const std::string& key, bool resolve = false) const;
  // The value, resolved, rounded to an integer when it is a number; else the default.
  int GetInteger(const std::string& key, int default_value) const;
  // The /Type value when it is a name (not resolved), else empty.
  std::string TypeValue() const;
  // Replaces the value of an equal key in place, else appends the pair.
  void SetPair(TPDFName* key, TPDFObject* value);
  // SetPair with the store's shared key name; ignored when value is this dictionary.
  void SetValue(const std::string& key, TPDFObject* value);
  // Removes the pair without offering anything to the store.
  void RemoveKey(const std::string& key);
  // Removes the pair, releasing a container value and offering an unlisted key name.
  void DeleteKey(const std::string& key);
  void Clear();
  // Makes the pairs a copy of another dictionary's pairs.
  void Assign(const TPDFDictionary* source);

  const std::pmr::vector<Pair>& Pairs() const { return pairs_; }

 private:
  friend class TPDFStream;
  void CountHeldItems(int delta) override;
  // A stream of the store whose dictionary this is entered or left the store's array: it
  // holds (through this dictionary) every item but itself.
  void CountStreamHolder(const TPDFObject* stream, int delta);
  // How many holders in the store's array hold an item through one of its pairs: this
  // dictionary and the streams whose dictionary it is, a stream never counting as holding itself.
  int Weight(const TPDFObject* item) const;
  void CountPair(const Pair& pair, int sign);

  // From this many pairs on, keys are found through an index instead of one by one: the
  // resources of a metafile's form may name hundreds of thousands of images.
  static constexpr size_t kIndexedFrom = 32;
  void IndexKeys() const;

  std::pmr::vector<Pair> pairs_;
  // Each key's first pair; built on the first look-up of a large dictionary, extended by
  // appended pairs and dropped when pairs are removed.
  mutable std::unique_ptr<std::unordered_map<std::string, int>> key_index_;
  int streams_in_store_ = 0;  // streams in the store's array whose dictionary this is
};

class TPDFStream : public TPDFObject {
 public:
  // The dictionary is created by the owner store.
  TPDFStream(TPDFStructure* owner, TPDFDictionary* dictionary) : TPDFObject(owner), dictionary_(dictionary) {}
  TPDFKind Kind() const override { return TPDFKind::Stream; }
  void AppendText(std::string& out, int depth) const override;
  void Release() override;
  void OffsetObjectNumbers(int delta) override;
  bool RefersTo(const TPDFObject* object) const override;

  TPDFDictionary* Dictionary() const { return dictionary_; }
  // The text before the data: the dictionary's text and "stream" with its line feed.
  std::string HeaderText() const;
  void SetDictionary(TPDFDictionary* dictionary);
  const std::string& GetRawData() const { return data_; }
  // Stores data and sets /Length to its byte count.
  void SetData(std::string data);
  // Stores data Flate-compressed (with /Filter /FlateDecode) or plain (without /Filter).
  void StoreData(std::string data, bool compress);
  // The data with its filters undone (the filter chain); empty when a filter fails.
  std::string GetDecodedData() const;

 private:
  void CountHeldItems(int delta) override;

  TPDFDictionary* dictionary_;
  std::string data_;
};

}  // namespace kestrane
