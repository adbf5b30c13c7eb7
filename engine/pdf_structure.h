// The object store of one document: creates, owns and frees every PDF object of it.
#pragma once

#include <deque>
#include <functional>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object_arena.h"
#include "engine/pdf_containers.h"
#include "engine/pdf_object.h"
#include "engine/resource_names.h"

namespace kestrane {

class TPDFStructure {
 public:
  // Given the asking reference, an object number and a generation: the referenced object.
  using ResolveCallback = std::function<TPDFObject*(const TPDFIndRef*, int, int)>;
  // Makes the object an indirect object of the document; answers its number and generation.
  using RegisterCallback = std::function<void(TPDFObject* asking, TPDFObject* object, int& number, int& generation)>;

  // The key names that exist once per store and are never offered for freeing.
  static constexpr const char* kSharedNameList =
      "[MediaBox][Length][CropBox][Type][Subtype][Name][Pages][Page][Parent][Font][Contents][BaseFont]"
      "[PDF][Text][ImageB][ImageC][ImageI][Resources][ProcSet][ExtGState][Type1][TrueType]"
      "[WinAnsiEncoding][Filter][FlateDecode][Annot][URI][Goto][XYZ][vIZI][RiruvAZI]";

  TPDFStructure();
  ~TPDFStructure();
  TPDFStructure(const TPDFStructure&) = delete;
  TPDFStructure& operator=(const TPDFStructure&) = delete;

  TPDFNull* NewNull();
  TPDFBoolean* NewBoolean(bool value);
  TPDFNumeric* NewNumeric(double value);
  TPDFString* NewString(std::string text, uint8_t mode = TPDFString::kLiteral);
  TPDFName* NewName(std::string text);
  TPDFIndRef* NewIndRef(int number, int generation);
  TPDFDictionary* NewDictionary();
  TPDFArray* NewEmptyArray();
  TPDFArray* NewArray(const std::vector<TPDFObject*>& objects);
  TPDFArray* NewIntegerArray(const std::vector<int>& integers);
  TPDFArray* NewNumberArray(const std::vector<double>& numbers);
  TPDFStream* NewStream(std::string data);

  // Counts at least n spare slots: the store grows its array in steps of 1,000 slots, which
  // callers expecting many objects ask for ahead. The array itself is made of chunks and needs
  // no room set aside, so the count is all that remains of a step.
  void Reserve(int n);
  // Frees an object when allowed: not a shared name and held by no object of the store's
  // array (the containers keep a count of their holders, so this costs the same at any size).
  // The object leaves the store's array at once; its memory is returned when the store is
  // reset or destroyed, so a holder outside the store never sees it freed under it.
  void RemoveObject(TPDFObject* object);
  TPDFName* FindName(const std::string& text) const;
  // The name object to use as a dictionary key; its shared flag is set.
  TPDFName* SharedName(const std::string& text);
  // The place of the text among kSharedNameList's names, or -1 when it is not one of them.
  static int ListedName(std::string_view text);
  static constexpr int kListedNames = 31;
  void Reset();
  // Builds an object from PDF text; nullptr for what cannot be read.
  TPDFObject* ParseObject(const std::string& text);

  ResolveCallback on_resolve_reference;
  RegisterCallback on_register_object;
  int Decimals() const { return decimals_; }
  // The resource names given in the store's document.
  TResourceNames& ResourceNames() { return resource_names_; }
  // Where the store's objects keep their item lists.
  std::pmr::memory_resource* Memory() { return &arena_; }

  // Slots used, and slots used plus the spare slots counted (see Reserve).
  int UsedSlots() const { return used_; }
  int ArrayLength() const { return used_ + spare_; }
  int SpareSlots() const { return spare_; }

 private:
  // Builds the object in the store's arena and enters it in the array.
  template <class T, class... Args>
  T* Make(Args&&... args);
  void AddObject(TPDFObject* object);
  void FreeAll();
  void Compact();

  TObjectArena arena_;                // the memory of every object of the store
  TResourceNames resource_names_;
  // In order of arrival; nullptr where one was given back. In chunks, so that the array grows
  // without copying what it holds.
  std::deque<TPDFObject*> objects_;
  int used_ = 0;                      // objects in the array
  std::deque<TPDFObject*> released_;  // left the array, freed at Reset
  TPDFName* listed_names_[kListedNames] = {};  // by place in the list, once made or found
  int spare_ = 0;
  int decimals_ = 4;
};

}  // namespace kestrane
