// The object store of one document: creates, owns and frees every PDF object of it.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/pdf_containers.h"
#include "engine/pdf_object.h"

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

  // Takes ownership of an object made by a factory or the parser.
  void AddObject(TPDFObject* object);
  // Makes sure at least n spare slots exist.
  void Reserve(int n);
  // Frees an object when allowed: not a shared name and held by no object of the store's
  // array (the containers keep a count of their holders, so this costs the same at any size).
  // The object leaves the store's array at once; its memory is returned when the store is
  // reset or destroyed, so a holder outside the store never sees it freed under it.
  void RemoveObject(TPDFObject* object);
  TPDFName* FindName(const std::string& text) const;
  // The name object to use as a dictionary key; its shared flag is set.
  TPDFName* SharedName(const std::string& text);
  void Reset();
  // Builds an object from PDF text; nullptr for what cannot be read.
  TPDFObject* ParseObject(const std::string& text);

  ResolveCallback on_resolve_reference;
  RegisterCallback on_register_object;
  int Decimals() const { return decimals_; }

  // Slots used and slots allocated in the object array (spare slots follow the used ones).
  int UsedSlots() const { return used_; }
  int ArrayLength() const { return used_ + spare_; }
  int SpareSlots() const { return spare_; }

 private:
  template <class T, class... Args>
  T* Make(Args&&... args);
  void FreeAll();
  void Compact();

  std::vector<TPDFObject*> objects_;  // in order of arrival; nullptr where one was given back
  int used_ = 0;                      // objects in the array
  std::vector<TPDFObject*> released_;  // left the array, freed at Reset
  std::unordered_map<std::string, TPDFName*> listed_names_;  // shared key names of the list
  int spare_ = 0;
  int decimals_ = 4;
};

}  // namespace kestrane
