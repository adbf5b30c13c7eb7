// The document of the first pass: a new one-page PDF with its indirect objects, information
// entries, version and fonts, written with a cross-reference table in object-number order.
// It shares the engine's object model and object store; it stays separate from the engine's
// document because it numbers its objects in a sorted list, keeps information texts as 8-bit
// text and writes a file layout of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/pdf_font.h"
#include "engine/pdf_structure.h"
#include "engine/stream.h"
#include "firstpass/first_pass_object.h"
#include "firstpass/first_pass_page_tree.h"

namespace kestrane::firstpass {

// What the trailer's /Encrypt says, once analysed.
struct TFirstPassEncryption {
  bool present = false;
  bool analysed = false;
  int key_bits = 0;
  int revision = 0;
  int version = 0;
  std::string owner_entry;
  std::string user_entry;
  int32_t permissions = 0;
};


class TFirstPassDocument {
 public:
  using ProgressMethod = std::function<void(int percent)>;

  static constexpr int kMaxGeneration = 65535;
  // The base font of each standard font index 0..13.
  static const char* StandardFontName(int index);

  explicit TFirstPassDocument(ProgressMethod progress = {});
  ~TFirstPassDocument();
  TFirstPassDocument(const TFirstPassDocument&) = delete;
  TFirstPassDocument& operator=(const TFirstPassDocument&) = delete;

  void Clear();
  // Catalog, Pages, one Letter page, Info and /ID; page 1 is selected. Answers 1.
  int NewDocument();

  TFirstPassObject* AddObject(TPDFObject* object);
  TPDFIndRef* AddObjectRef(TPDFObject* object);
  TFirstPassObject* FindObject(int number, int generation) const { return objects_.Find(number, generation); }
  TPDFObject* ResolveReference(int number, int generation);
  const TFirstPassObjectList& Objects() const { return objects_; }
  // Inserts an object made elsewhere (by number and generation); false when the pair exists.
  bool InsertObject(std::unique_ptr<TFirstPassObject>& object);

  TPDFDictionary* RootDictionary();
  TPDFDictionary* InfoDictionary();
  TPDFDictionary* PagesDictionary();
  int PageCount();
  // 0 without /Encrypt, 1 when the standard handler is recognised, 2 otherwise.
  int EncryptionState();
  const TFirstPassEncryption& Encryption() { EncryptionState(); return encryption_; }

  // Information entries as 8-bit text (see info_text_encoding.h).
  std::string GetInfo(const std::string& key);
  void SetInfo(const std::string& key, const std::string& text);
  const std::string& Version() const { return version_; }
  void SetVersionText(const std::string& text) { version_ = text; }
  TPDFArray* DocumentID();

  // Adds standard font index 0..13 under the resource name; nullptr for another index.
  TPDFFont* AddStandardFont(int index, const std::string& resource_name);
  int FontCount() const { return static_cast<int>(fonts_.size()); }
  TPDFFont* GetFont(int index) const;
  bool OwnsFont(const TPDFFont* font) const;

  // Selects every page in turn and Flate-compresses its content; reports i * 100 / count.
  bool CompressContent();

  bool SaveToStream(TStream& stream);
  std::string SaveToString();
  // Written through a temporary file in the target's folder that replaces the target only
  // when complete; false on any failure (also for a UTF-8 name that names no file), the target
  // then keeps what it held.
  bool SaveToFile(const std::string& name);

  TPDFStructure& Store() { return *store_; }
  TPDFDictionary* Trailer() const { return trailer_; }
  TFirstPassPageTree* PageTree() const { return page_tree_.get(); }

  uint8_t check_xref_mode = 0;
  int name_counter = 0;
  double unit_factor = 1.0;
  int origin = 0;
  int compress_images = 0;
  int compress_fonts = 0;

 private:
  void ReadEncryption();
  void RebuildPageTree();
  TPDFDictionary* DictionaryEntry(TPDFDictionary* holder, const std::string& key);

  ProgressMethod progress_;
  std::unique_ptr<TPDFStructure> store_;
  TFirstPassObjectList objects_;
  TPDFDictionary* trailer_ = nullptr;
  std::unique_ptr<TFirstPassPageTree> page_tree_;
  std::vector<std::unique_ptr<TPDFFont>> fonts_;
  TFirstPassEncryption encryption_;
  std::string version_ = "1.4";
};

}  // namespace kestrane::firstpass
