// One PDF document in memory: its object store, indirect objects, trailer, page tree, images,
// fonts and encryption state; a blank document, object numbering, information entries,
// version, file identifier and the writer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/errors.h"
#include "engine/object_number_index.h"
#include "engine/pdf_ind_obj.h"
#include "engine/pdf_structure.h"
#include "engine/pdf_transparency.h"
#include "engine/stream.h"

namespace kestrane {

class TPDFPageTree;
class TPDFImage;
class TPDFFont;

// One cross-reference entry of a load, or of the table the writer builds.
struct TXRefEntry {
  int32_t number = 0;
  int32_t generation = 0;
  int64_t offset = 0;
  bool in_use = false;
  int32_t object_stream = 0;
  int32_t index_in_stream = 0;
  bool compressed = false;
};

// What the trailer's /Encrypt says, once analysed.
struct TPDFEncryptionRecord {
  bool present = false;
  bool analysed = false;
  int key_bits = 0;
  int revision = 0;
  int version = 0;
  std::string owner_entry;
  std::string user_entry;
  int32_t permissions = 0;
  bool aes = false;
  // Working state of the security handler.
  int encrypt_object_number = 0;   // the indirect /Encrypt dictionary's number, 0 when direct
  std::string file_key;            // key of the document, used for every object key
  std::string computed_key;        // key produced by the last key computation
  int32_t permissions_in_use = 0;  // P in use
  uint8_t permissions_low = 0;     // 1 print, 2 copy, 4 change, 8 annotate
  uint8_t permissions_high = 0;    // 1 fill forms, 2 extract, 4 assemble, 8 high-quality print
  int mode = 0;                    // 0 RC4 40-bit, 1 RC4 128-bit, 2 AES-128
  std::string owner_value;         // O and U being computed or compared
  std::string user_value;
  std::string owner_password;      // inputs of ComputeKeys
  std::string user_password;
  bool p_fits_16_bits = false;     // the file's /P had no bit above the lowest 16
};

class TPDFDocument {
 public:
  static constexpr const char* kDefaultPasswordToTry = "%%HWGVXYJRBUFEEPBGBTTUWWUXT%%";
  // Highest object number a cross-reference table may hold, and highest generation.
  static constexpr int kMaxObjectNumber = 8388607;
  static constexpr int kMaxGeneration = 65535;

  TPDFDocument();
  ~TPDFDocument();
  TPDFDocument(const TPDFDocument&) = delete;
  TPDFDocument& operator=(const TPDFDocument&) = delete;

  // Back to an empty document.
  void Clear();
  // A blank one-page Letter document; answers 1.
  int NewDocument();

  // Objects.
  TPDFIndObj* AddObject(TPDFObject* object);
  TPDFIndRef* AddObjectRef(TPDFObject* object);
  TPDFObject* ResolveReference(int number, int generation);
  TPDFIndObj* FindObject(int number, int generation) const;
  TPDFIndObj* FindObjectByNumber(int number) const;
  int HighestObjectNumber() const { return highest_number_; }

  TPDFDictionary* RootDictionary();
  TPDFDictionary* InfoDictionary();
  TPDFDictionary* PagesDictionary();
  int PageCount();
  // 0 without /Encrypt, 1 when the security handler is understood, 2 when it is not.
  int EncryptionState();

  void SetInfo(const std::string& key, const std::string& text);
  void SetInfoWide(const std::string& key, const std::u16string& text);
  void SetVersionText(const std::string& text);
  void SetVersion(const std::string& text);
  const std::string& Version() const { return version_; }
  TPDFArray* DocumentID();

  bool SaveToStream(TStream& stream);
  std::string SaveToString();
  // Written through a temporary file in the target's folder, renamed over the target. The
  // UTF-8 name reaches the system as it is; one that names no file (IsUsableFileName) fails.
  bool SaveToFile(const std::string& name);

  TPDFStructure& Store() { return *store_; }
  TPDFDictionary* Trailer() const { return trailer_; }
  TPDFPageTree* PageTree() const { return page_tree_.get(); }
  const std::vector<std::unique_ptr<TPDFIndObj>>& IndirectObjects() const { return objects_; }
  // Rebuilds the page tree on the catalog's /Pages and selects page 1.
  void RebuildPageTree();
  // Page number of a page reference found by selecting each page in turn; the selected page
  // stays selected. 0 when no page matches.
  int FindPageNumber(const TPDFIndRef* reference);

  // ---- resources ----
  // A new resource name: the prefix and eight lower-case hexadecimal digits.
  std::string NewResourceName(const std::string& prefix);
  int ImageCount() const { return static_cast<int>(images.size()); }
  TPDFImage* GetImage(int index) const;
  bool OwnsImage(const TPDFImage* image) const;
  // A new standard font, index 0..13 of the standard font table; nullptr for another index.
  TPDFFont* AddStandardFont(int index);
  int FontCount() const { return static_cast<int>(fonts.size()); }
  TPDFFont* GetFont(int index) const;
  bool OwnsFont(const TPDFFont* font) const;
  // Makes the selected page draw with the given opacity (percent) from here on.
  void SetTransparency(int alpha);
  // Opens the document at a page: zoom -1 fit page, -2 fit width, 0..1600 percent. 0 for a page
  // outside the document, else 1.
  int SetOpenAction(int page, int zoom);
  // Flate-compresses the content of every page; reports progress in percent.
  bool CompressContent();
  void CompressPage(int page);

  // Text of an object from the loaded source, or cut from its object stream.
  std::string GetObjectSource(const TPDFIndObj& object);

  // ---- loading (pdf_document_loading.cpp) ----
  // Loads a whole PDF file by UTF-8 name; false (and an empty document) when it cannot be read.
  bool LoadFromFile(const std::string& name);
  // Loads the stream's bytes from its start.
  bool LoadFromStream(TStream& stream);
  bool LoadFromString(const std::string& text);
  // The object of that number, whatever its generation; removes the first such object.
  void RemoveObject(int number, int generation);
  // Page number of the page a reference names; 0 when none.
  int PageNumberOf(const TPDFIndRef* reference);
  // The object's encryption key; the hooks used by reading and saving encrypted documents.
  std::string ObjectKey(int number, int generation);
  void DecryptObject(const std::string& key, TPDFObject* object);
  void EncryptObject(const std::string& key, TPDFObject* object);

  // ---- Standard security handler ----
  // Encrypts every string and stream of every indirect object and writes a new /Encrypt
  // (mode 0 RC4 40-bit, 1 RC4 128-bit, 2 AES-128; nibbles as in TPDFEncryptionRecord).
  // Answers 1; 0 when the document is already encrypted, the mode is unknown or any object
  // fails, and then nothing in the document has changed.
  int Encrypt(const std::string& owner, const std::string& user, int mode, uint8_t low, uint8_t high);
  // The facade's request: strength 0..2 and a permission word (MakePermissionWord). Answers no
  // failure on success, else an EncryptFailed failure whose message is kAlreadyEncrypted,
  // kStrengthOutOfRange, kCheckByteWrong or "encryption failed". Strength 2 raises the version
  // to 1.6.
  static constexpr const char* kAlreadyEncrypted = "the document is already encrypted";
  static constexpr const char* kStrengthOutOfRange = "encryption strength outside 0..2";
  static constexpr const char* kCheckByteWrong = "permission word without its check byte";
  Failure EncryptWithPermissionWord(const std::string& owner, const std::string& user, int strength,
                                    uint32_t permission_word);
  // P, O (when empty), the computed key and U from the record's fields.
  void ComputeKeys();
  // Encrypts all objects; false (with nothing changed) when any object fails.
  bool EncryptAllObjects(bool compact);
  void ReadEncryption();
  void DecodePermissions(int32_t permissions);
  bool CheckUserPassword(const std::string& password);
  bool CheckOwnerPassword(const std::string& password);
  void TryPassword(const std::string& password);
  void DecryptObjectTree(int number, int generation);
  void DecryptReferences(TPDFObject* object);
  void DecryptAllObjects(bool compact);
  int RemoveEncryption();

  // ---- state shared with loading, resources, security and the facade ----
  std::vector<TXRefEntry> xref_entries;
  std::vector<int64_t> section_offsets;
  int name_counter = 0;
  std::string source_text;              // the whole file of a loaded document
  std::vector<std::shared_ptr<TPDFImage>> images;
  std::vector<std::shared_ptr<TPDFFont>> fonts;
  std::vector<TPDFTransparency> transparencies;
  std::function<void(int percent)> on_progress;
  TPDFEncryptionRecord encryption;
  std::string working_password;
  bool linearized = false;
  double unit_factor = 1.0;
  int origin = 0;
  int compress_images = 0;
  int compress_fonts = 0;
  bool fill_colour_set = false;
  std::string password_to_try = kDefaultPasswordToTry;
  std::string file_name;  // UTF-8

 protected:
  void RegisterObject(TPDFObject* object, int& number, int& generation);
  // Encrypted (as last analysed) under a handler it understands, with the document's key known.
  bool EncryptedUnderKnownKey() const;
  void IndexObject(TPDFIndObj* object);

  std::unique_ptr<TPDFStructure> store_;
  std::vector<std::unique_ptr<TPDFIndObj>> objects_;
  TObjectNumberIndex by_number_;  // last object of each number
  int highest_number_ = 0;
  TPDFDictionary* trailer_ = nullptr;
  std::unique_ptr<TPDFPageTree> page_tree_;

  // ---- loading state ----
  // The decoded data and offset table of one object stream, made on first use.
  struct ObjectStreamData {
    bool valid = false;
    std::string data;
    int64_t first = 0;
    std::vector<std::pair<int64_t, int64_t>> members;  // (object number, offset after /First)
    // Where each member's text ends (offset after /First): at the next greater member offset;
    // of members sharing one offset only the last keeps the text, the others end where they start.
    std::vector<int64_t> stops;
  };
  bool ParseSource();
  bool CheckHeader();
  bool ReadXRef();
  void BuildObjectList();
  void OnXRefEntry(int32_t number, int64_t offset, int32_t generation, char kind);
  void OnTrailer(const std::string& text);
  void OnXRefSection(int64_t offset);
  const ObjectStreamData& ObjectStream(int number);
  std::unordered_set<int> recorded_numbers_;
  bool trailer_received_ = false;
  std::unordered_map<int, ObjectStreamData> object_stream_cache_;
  std::vector<int64_t> other_boundaries_;  // starts of objects that newer sections replaced

  bool version_set_ = false;
  std::string version_;
};

}  // namespace kestrane
