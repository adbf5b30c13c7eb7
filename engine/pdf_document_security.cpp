// The Standard security handler on a document: reading the trailer's /Encrypt, checking
// passwords, decrypting objects on demand or all at once, and encrypting a whole document.
#include <algorithm>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "codecs/aes.h"
#include "engine/errors.h"
#include "engine/pdf_containers.h"
#include "engine/pdf_document.h"
#include "engine/pdf_security_handler.h"
#include "codecs/rc4.h"

namespace kestrane {

namespace {

// The one depth bound for every walk here: ByteCollector returns false past it, CopyDirect and
// SharedObjectSplitter throw, and CollectReferences quietly stops descending.
constexpr int kMaxDepth = TPDFObject::kMaxDepth;

using Cipher = std::string (*)(const std::string& key, const std::string& data);

// EncryptObject and DecryptObject both pick this same function for modes other than 2, because RC4
// applies the same keystream XOR in both directions.
std::string Rc4Cipher(const std::string& key, const std::string& data) { return RC4Crypt(key, data); }
// The AES calls are wrapped so that they fit the Cipher pointer type, which lets ByteCollector
// take a single function whatever the mode.
std::string AesEncryptCipher(const std::string& key, const std::string& data) {
  return AESEncryptString(key, data);
}
std::string AesDecryptCipher(const std::string& key, const std::string& data) {
  return AESDecryptString(key, data);
}

// True only for a stream whose dictionary's /Type is XRef. A non-stream, or a stream without a
// dictionary, answers false.
bool IsCrossReferenceStream(const TPDFObject* value) {
  auto* stream = As<TPDFStream>(const_cast<TPDFObject*>(value));
  return stream && stream->Dictionary() && stream->Dictionary()->TypeValue() == "XRef";
}

// New bytes for one string or stream, applied only once every object has succeeded.
struct PendingBytes {
  // The string or stream whose bytes are replaced. ApplyPending checks its kind to choose SetValue
  // or SetData.
  TPDFObject* target;
  std::string data;
};

// Computes the transformed bytes of every string and stream inside an object, each object
// once (a visited set shared across calls). False past the depth limit.
class ByteCollector {
 public:
  // The visited set and the pending list belong to the caller. EncryptAllObjects shares one pair
  // across every indirect object, so a value reachable from several objects is enciphered once.
  ByteCollector(Cipher cipher, std::unordered_set<const TPDFObject*>& visited,
                std::vector<PendingBytes>& pending)
      : cipher_(cipher), visited_(visited), pending_(pending) {}

  // Depth 0 is the object itself. When this returns false, pending may already hold entries for
  // part of the object, and the caller must not apply them.
  bool Collect(const std::string& key, TPDFObject* object, int depth) {
    if (!object) return true;
    if (depth > kMaxDepth) return false;
    switch (object->Kind()) {
      case TPDFKind::String:
        // Strings are marked visited as well, so a string shared by two containers is transformed
        // only once. When the set is shared across objects, the first object to reach the string
        // decides its key.
        if (visited_.insert(object).second)
          pending_.push_back({object, cipher_(key, static_cast<TPDFString*>(object)->GetValue())});
        return true;
      case TPDFKind::Array: {
        // A container is marked before its children are walked, so a cycle back to it returns at
        // once instead of recursing until the depth limit.
        if (!visited_.insert(object).second) return true;
        auto* array = static_cast<TPDFArray*>(object);
        for (int i = 0; i < array->Count(); ++i)
          if (!Collect(key, array->GetItem(i), depth + 1)) return false;
        return true;
      }
      case TPDFKind::Dictionary: {
        if (!visited_.insert(object).second) return true;
        for (const auto& pair : static_cast<TPDFDictionary*>(object)->Pairs())
          if (!Collect(key, pair.second, depth + 1)) return false;
        return true;
      }
      case TPDFKind::Stream: {
        if (!visited_.insert(object).second) return true;
        auto* stream = static_cast<TPDFStream*>(object);
        // The stream's raw data is queued first. Strings in its dictionary are then transformed
        // with the same key.
        pending_.push_back({object, cipher_(key, stream->GetRawData())});
        return Collect(key, stream->Dictionary(), depth + 1);
      }
      // Names, numbers, booleans and references are left alone. References are not followed, so
      // each indirect object is transformed only with the key passed for it.
      default:
        return true;
    }
  }

 private:
  Cipher cipher_;
  std::unordered_set<const TPDFObject*>& visited_;
  std::vector<PendingBytes>& pending_;
};

// Bytes are moved out of each entry, so the list is cleared afterwards rather than reused.
void ApplyPending(std::vector<PendingBytes>& pending) {
  for (PendingBytes& item : pending) {
    if (auto* string = As<TPDFString>(item.target)) {
      string->SetValue(std::move(item.data));
    } else if (auto* stream = As<TPDFStream>(item.target)) {
      stream->SetData(std::move(item.data));
    }
  }
  pending.clear();
}

// Transforms an object's strings and streams in place; false (nothing changed) past the
// depth limit.
bool TransformObject(Cipher cipher, const std::string& key, TPDFObject* object) {
  // A fresh visited set per call makes each call independent of earlier transforms.
  std::unordered_set<const TPDFObject*> visited;
  std::vector<PendingBytes> pending;
  ByteCollector collector(cipher, visited, pending);
  // When the depth limit is exceeded nothing is applied, so the object keeps all of its old bytes
  // instead of a mix.
  if (!collector.Collect(key, object, 0)) return false;
  ApplyPending(pending);
  return true;
}

// A copy of a direct object made of fresh containers and strings; other values are shared.
TPDFObject* CopyDirect(TPDFStructure& store, TPDFObject* object, int depth) {
  // A null item anywhere in the subtree throws too, which aborts the whole copy. In
  // EncryptAllObjects that exception is caught by CatchInputFailure and fails the encryption.
  if (!object || depth > kMaxDepth) throw EPdfError("object nested too deeply");
  switch (object->Kind()) {
    case TPDFKind::String: {
      auto* string = static_cast<TPDFString*>(object);
      // The string's mode is copied with its bytes, so a hex string stays hex.
      return store.NewString(string->GetValue(), string->Mode());
    }
    case TPDFKind::Array: {
      auto* array = static_cast<TPDFArray*>(object);
      TPDFArray* copy = store.NewEmptyArray();
      for (int i = 0; i < array->Count(); ++i) copy->Add(CopyDirect(store, array->GetItem(i), depth + 1));
      return copy;
    }
    case TPDFKind::Dictionary: {
      TPDFDictionary* copy = store.NewDictionary();
      for (const auto& pair : static_cast<TPDFDictionary*>(object)->Pairs())
        copy->SetPair(pair.first, CopyDirect(store, pair.second, depth + 1));
      return copy;
    }
    // Streams are among the shared values, which is why SharedObjectSplitter leaves a stream
    // reached twice in place.
    default:
      return object;
  }
}

// Gives every indirect object its own strings and containers: a direct object reached from
// a second indirect object is replaced there by a copy, so that each is encrypted once,
// with the key of the object it is written in.
class SharedObjectSplitter {
 public:
  explicit SharedObjectSplitter(TPDFStructure& store) : store_(store) {}

  // Answers the object to keep in place of object (itself or its copy).
  TPDFObject* Visit(TPDFObject* object, int owner, int depth) {
    // A null slot is kept as it is.
    if (!object) return object;
    if (depth > kMaxDepth) throw EPdfError("object nested too deeply");
    const TPDFKind kind = object->Kind();
    if (kind != TPDFKind::String && kind != TPDFKind::Array && kind != TPDFKind::Dictionary &&
        kind != TPDFKind::Stream)
      return object;
    // owners_ maps each string, container or stream to the object number that first reached it.
    auto found = owners_.find(object);
    if (found != owners_.end()) {
      // For example, a direct dictionary D first reached from object 5 and then from object 7 is
      // copied to D′. D′ is registered to 7 and put in 7's tree in place of D. A stream reached
      // twice stays shared and is keyed by its first owner.
      if (found->second == owner || kind == TPDFKind::Stream) return object;
      // CopyDirect copies the whole subtree, so the loops below register the copy's fresh strings
      // and containers under the new owner.
      object = CopyDirect(store_, object, depth);
    }
    // The object is registered before its children are walked, so a cycle inside one owner stops
    // at the check above.
    owners_[object] = owner;
    if (auto* array = As<TPDFArray>(object)) {
      for (int i = 0; i < array->Count(); ++i) {
        TPDFObject* item = array->GetItem(i);
        TPDFObject* kept = Visit(item, owner, depth + 1);
        if (kept != item) array->ReplaceItem(i, kept);
      }
    } else if (auto* dictionary = As<TPDFDictionary>(object)) {
      // The pairs are copied first, so that SetPair calls made during the loop do not change the
      // sequence being walked.
      const std::vector<TPDFDictionary::Pair> pairs(dictionary->Pairs().begin(), dictionary->Pairs().end());
      for (const auto& pair : pairs) {
        TPDFObject* kept = Visit(pair.second, owner, depth + 1);
        if (kept != pair.second) dictionary->SetPair(pair.first, kept);
      }
    } else if (auto* stream = As<TPDFStream>(object)) {
      TPDFObject* kept = Visit(stream->Dictionary(), owner, depth + 1);
      // The kept value is either the stream's own dictionary or a CopyDirect of it, and both are
      // dictionaries.
      if (kept != stream->Dictionary()) stream->SetDictionary(static_cast<TPDFDictionary*>(kept));
    }
    return object;
  }

 private:
  TPDFStructure& store_;
  std::unordered_map<const TPDFObject*, int> owners_;
};

// References found in an object's direct containers (a stream's dictionary is not visited).
void CollectReferences(TPDFObject* object, std::vector<std::pair<int, int>>& out, int depth) {
  // References nested past the depth limit are not collected, so the objects they name are not
  // reached from here.
  if (!object || depth > kMaxDepth) return;
  if (auto* reference = As<TPDFIndRef>(object)) {
    out.emplace_back(reference->RefNumber(), reference->RefGeneration());
  } else if (auto* array = As<TPDFArray>(object)) {
    for (int i = array->Count() - 1; i >= 0; --i) CollectReferences(array->GetItem(i), out, depth + 1);
  } else if (auto* dictionary = As<TPDFDictionary>(object)) {
    const auto& pairs = dictionary->Pairs();
    for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) CollectReferences(it->second, out, depth + 1);
  }
}

// A missing key, or a value of another kind, gives 0.0.
double DirectNumber(TPDFDictionary* dictionary, const char* key) {
  auto* number = As<TPDFNumeric>(dictionary->GetValue(key, false));
  return number ? number->GetValue() : 0.0;
}

// A missing key, or a value of another kind, gives 0. That is how an absent /V or /R leads to an
// unsupported state.
int DirectInteger(TPDFDictionary* dictionary, const char* key) {
  auto* number = As<TPDFNumeric>(dictionary->GetValue(key, false));
  return number ? number->GetInteger() : 0;
}

// A missing key, or a value that is not a name, gives an empty string.
std::string DirectName(TPDFDictionary* dictionary, const char* key) {
  auto* name = As<TPDFName>(dictionary->GetValue(key, false));
  return name ? name->GetValue() : std::string();
}

std::string DirectBytes(TPDFDictionary* dictionary, const char* key) {
  auto* string = As<TPDFString>(dictionary->GetValue(key, false));
  return string ? string->GetValue() : std::string();
}

// This is empty when the document has no /ID or its first item is not a string. Resolve lets that
// item be an indirect object.
std::string FirstIdElement(TPDFDocument& document) {
  TPDFArray* id = document.DocumentID();
  auto* first = As<TPDFString>(Resolve(id ? id->GetItem(0) : nullptr));
  return first ? first->GetValue() : std::string();
}

}  // namespace

// ---- State ----

int TPDFDocument::EncryptionState() {
  // The trailer is read only once. Encrypt and RemoveEncryption reset analysed, so the next call
  // reads the changed trailer.
  if (!encryption.analysed) ReadEncryption();
  if (!encryption.present) return 0;
  // 0 means there is no /Encrypt, 1 a Standard handler this code supports, and 2 an /Encrypt it
  // does not support. ReadEncryption leaves version at 0 on every early return.
  return encryption.version != 0 ? 1 : 2;
}

void TPDFDocument::ReadEncryption() {
  TPDFEncryptionRecord& e = encryption;
  // Every field is reset before the early returns. An unsupported /Encrypt therefore leaves
  // nothing from an earlier reading behind.
  e.key_bits = 0;
  e.revision = 0;
  e.version = 0;
  e.owner_entry.clear();
  e.user_entry.clear();
  e.permissions = 0;
  e.aes = false;
  e.encrypt_object_number = 0;
  e.analysed = true;
  TPDFObject* entry = trailer_ ? trailer_->GetValue("Encrypt", false) : nullptr;
  e.present = entry != nullptr;
  if (!entry) return;
  // The number is kept so that StaysPlain can leave this object unencrypted. A direct /Encrypt
  // leaves it at 0.
  if (auto* reference = As<TPDFIndRef>(entry)) {
    e.encrypt_object_number = reference->RefNumber();
    entry = ResolveReference(reference->RefNumber(), reference->RefGeneration());
  }
  auto* dictionary = As<TPDFDictionary>(entry);
  // A /Encrypt that is not a dictionary, or a filter other than Standard, gives state 2.
  if (!dictionary || DirectName(dictionary, "Filter") != "Standard") return;
  // Files that leave their metadata in plain are not understood.
  if (auto* flag = As<TPDFBoolean>(dictionary->GetValue("EncryptMetadata", false)))
    if (!flag->GetValue()) return;

  const int v = DirectInteger(dictionary, "V");
  const int r = DirectInteger(dictionary, "R");
  const int length = DirectInteger(dictionary, "Length");
  int key_bits = 0;
  bool aes = false;
  if ((v == 1 || v == 2) && (r == 2 || r == 3)) {
    // V=2 with /Length 128 gives 128 bits. V=1 ignores /Length and gives 40, and so does V=2
    // without a positive /Length.
    key_bits = (v == 2 && length > 0) ? length : 40;
  } else if (v == 4 && r == 4 && DirectName(dictionary, "StrF") == "StdCF" &&
             DirectName(dictionary, "StmF") == "StdCF") {
    auto* filters = As<TPDFDictionary>(dictionary->GetValue("CF", false));
    auto* filter = filters ? As<TPDFDictionary>(filters->GetValue("StdCF", false)) : nullptr;
    if (!filter) return;
    const std::string method = DirectName(filter, "CFM");
    // A length in bytes; anything beyond 16 bytes is cut later, so it is held well below
    // the point where it would overflow as bits.
    const int filter_length = std::min(DirectInteger(filter, "Length"), 1 << 16);
    if (method == "AESV2") {
      aes = true;
      // AESV2 without a positive /Length gives 128 bits, while V2 falls back to 40.
      key_bits = filter_length > 0 ? filter_length * 8 : 128;
    } else if (method == "V2") {
      key_bits = filter_length > 0 ? filter_length * 8 : 40;
    } else {
      return;
    }
  } else {
    return;
  }
  e.version = v;
  e.revision = r;
  e.key_bits = key_bits;
  e.aes = aes;
  e.owner_entry = DirectBytes(dictionary, "O");
  e.user_entry = DirectBytes(dictionary, "U");
  e.permissions = PermissionFromNumber(DirectNumber(dictionary, "P"));
  // Mode 0 is 40-bit RC4, mode 1 is RC4 with any other key length, and mode 2 is AES. Encrypt
  // takes the same numbering and writes the modes as V1/R2, V2/R3 and V4/R4.
  e.mode = aes ? 2 : (key_bits == 40 ? 0 : 1);
}

// Both password checks call this before matching. It sets the 16-bit flag and the two permission
// nibbles from the file's /P.
void TPDFDocument::DecodePermissions(int32_t permissions) {
  encryption.permissions_in_use = permissions;
  encryption.p_fits_16_bits = PermissionFitsSixteenBits(permissions);
  DecodePermissionNibbles(permissions, encryption.permissions_low, encryption.permissions_high);
}

// ---- Keys ----

void TPDFDocument::ComputeKeys() {
  // Revision and key length come from the mode, not from a loaded file's entries. The owner entry
  // is built first because the file key hashes it, and the user entry is then derived from that
  // key.
  TPDFEncryptionRecord& e = encryption;
  e.computed_key.clear();
  const int revision = RevisionOfMode(e.mode);
  const size_t key_length = KeyLengthOfMode(e.mode);
  const std::string id0 = FirstIdElement(*this);
  int32_t p = PermissionValue(e.mode, e.permissions_low, e.permissions_high);
  // Encrypt clears owner_value before calling, so a new owner entry is computed there.
  if (e.owner_value.empty())
    e.owner_value = ComputeOwnerEntry(e.owner_password, e.user_password, revision, key_length);
  // Encrypt clears p_fits_16_bits, so P is never masked on that path.
  if (e.p_fits_16_bits) p &= 0xFFFF;
  e.permissions_in_use = p;
  e.computed_key = ComputeFileKey(e.user_password, e.owner_value, p, id0, revision, key_length);
  e.user_value = ComputeUserEntry(e.computed_key, id0, revision);
}

// This reads file_key, which is set only after a password is accepted or by Encrypt, not
// computed_key. The last argument selects the AES form of the object key.
std::string TPDFDocument::ObjectKey(int number, int generation) {
  return ComputeObjectKey(encryption.file_key, number, generation, encryption.mode == 2);
}

// ---- Passwords ----

namespace {

// Tries a user password against the file's entries: /P as it stands, then, when it fits 16
// bits, its sign-extended 16-bit form. On a match the key and P in use are stored.
bool MatchUserPassword(TPDFDocument& document, const std::string& password) {
  // The key length comes from the file's revision and /Length. Unlike ComputeKeys, this does not
  // use the mode.
  TPDFEncryptionRecord& e = document.encryption;
  const int revision = e.revision;
  const size_t key_length = KeyLengthForFile(revision, e.key_bits);
  const std::string id0 = FirstIdElement(document);
  std::vector<int32_t> candidates{e.permissions};
  if (PermissionFitsSixteenBits(e.permissions)) {
    // For example, /P 65532 (0xFFFC), when it passes the 16-bit check, also tries -4, which is
    // 0xFFFC read as a signed 16-bit value.
    const auto extended = static_cast<int32_t>(static_cast<int16_t>(e.permissions & 0xFFFF));
    if (extended != e.permissions) candidates.push_back(extended);
  }
  for (int32_t p : candidates) {
    std::string key = ComputeFileKey(password, e.owner_entry, p, id0, revision, key_length);
    std::string user = ComputeUserEntry(key, id0, revision);
    // A match stores the key in computed_key only. TryPassword and RemoveEncryption copy it to
    // file_key.
    if (UserEntryMatches(user, e.user_entry, revision)) {
      e.computed_key = std::move(key);
      e.user_value = std::move(user);
      e.permissions_in_use = p;
      return true;
    }
  }
  return false;
}

}  // namespace

bool TPDFDocument::CheckUserPassword(const std::string& password) {
  const int state = EncryptionState();
  // An unencrypted document accepts only the empty password, and state 2 rejects every password.
  if (state == 0) return password.empty();
  if (state != 1) return false;
  DecodePermissions(encryption.permissions);
  return MatchUserPassword(*this, password);
}

bool TPDFDocument::CheckOwnerPassword(const std::string& password) {
  const int state = EncryptionState();
  if (state == 0) return password.empty();
  if (state != 1) return false;
  DecodePermissions(encryption.permissions);
  const int revision = encryption.revision;
  const std::string owner_key =
      ComputeOwnerKey(password, revision, KeyLengthForFile(revision, encryption.key_bits));
  // The owner key recovers a user password from /O, and that password is then checked as a user
  // password. A good owner password therefore leaves the same stored key and P as a user match.
  return MatchUserPassword(*this, RecoverUserPassword(owner_key, encryption.owner_entry, revision));
}

void TPDFDocument::TryPassword(const std::string& password) {
  if (CheckUserPassword(password) || CheckOwnerPassword(password)) {
    // The "!" prefix makes working_password non-empty even for an empty password.
    // DecryptObjectTree and RemoveEncryption test for that, and RemoveEncryption strips the prefix
    // with substr(1).
    working_password = "!" + password;
    encryption.file_key = encryption.computed_key;
  } else {
    // A failed password leaves working_password empty, and then DecryptObjectTree and
    // RemoveEncryption do nothing.
    working_password.clear();
  }
}

// ---- Objects ----

namespace {

// The /Encrypt dictionary and cross-reference streams are never encrypted.
bool StaysPlain(const TPDFDocument& document, const TPDFObject* object) {
  if (!object) return true;
  // A direct /Encrypt leaves the number at 0, which matches no object here.
  if (object->IsIndirect() && document.encryption.encrypt_object_number != 0 &&
      object->ObjectNumber() == document.encryption.encrypt_object_number)
    return true;
  return IsCrossReferenceStream(object);
}

}  // namespace

void TPDFDocument::EncryptObject(const std::string& key, TPDFObject* object) {
  if (StaysPlain(*this, object)) return;
  // The result is not checked, so an object nested past the depth limit is left unchanged.
  TransformObject(encryption.mode == 2 ? AesEncryptCipher : Rc4Cipher, key, object);
}

void TPDFDocument::DecryptObject(const std::string& key, TPDFObject* object) {
  if (StaysPlain(*this, object)) return;
  TransformObject(encryption.mode == 2 ? AesDecryptCipher : Rc4Cipher, key, object);
}

bool TPDFDocument::EncryptAllObjects(bool) {
  // A value that cannot be read or encrypted fails the encryption.
  bool encrypted = false;
  // Exceptions thrown inside, such as those from CopyDirect, are turned into the returned failure,
  // and encrypted stays false.
  const Failure failure = CatchInputFailure([&] {
    // Object streams are not written (their members are); cross-reference streams stay plain.
    std::unordered_set<int> object_streams;
    for (const auto& object : objects_)
      if (object->compressed && object->object_stream_number > 0)
        object_streams.insert(object->object_stream_number);

    std::vector<TPDFIndObj*> targets;
    for (const auto& object : objects_) {
      // Object streams themselves, cross-reference streams and objects with no value are not
      // enciphered.
      if (object_streams.count(object->number)) continue;
      TPDFObject* value = object->Value();
      if (!value || IsCrossReferenceStream(value)) continue;
      targets.push_back(object.get());
    }

    SharedObjectSplitter splitter(*store_);
    std::unordered_set<const TPDFObject*> top_values;
    for (TPDFIndObj* object : targets) {
      // When two indirect objects share one top-level value, the second gets a copy that carries
      // its own number and generation.
      if (!top_values.insert(object->value).second) {
        object->value = CopyDirect(*store_, object->value, 0);
        object->value->SetIndirect(object->number, object->generation);
      }
      // One splitter serves every target, so ownership is tracked across the whole document and
      // not just within one object.
      object->value = splitter.Visit(object->value, object->number, 0);
    }

    // One visited set across all targets means that streams still shared after splitting are
    // enciphered once, with the key of the first object that reaches them.
    std::unordered_set<const TPDFObject*> visited;
    std::vector<PendingBytes> pending;
    ByteCollector collector(encryption.mode == 2 ? AesEncryptCipher : Rc4Cipher, visited, pending);
    for (TPDFIndObj* object : targets) {
      // Returning here applies nothing, though copies made while splitting stay in place.
      if (!collector.Collect(ObjectKey(object->number, object->generation), object->value, 0)) return;
    }
    ApplyPending(pending);
    // Everything is now held in encrypted form, and this includes members of object streams.
    for (const auto& object : objects_) object->held_decrypted = false;
    encrypted = true;
  });
  return encrypted && !failure;
}

int TPDFDocument::Encrypt(const std::string& owner, const std::string& user, int mode, uint8_t low,
                          uint8_t high) {
  // This works only on a document with no /Encrypt, and mode must be 0, 1 or 2.
  if (EncryptionState() != 0 || mode < 0 || mode > 2) return 0;
  TPDFEncryptionRecord& e = encryption;
  e.owner_password = owner;
  e.user_password = user;
  // Only the low four bits of each permission byte are kept.
  e.permissions_low = low & 15;
  e.permissions_high = high & 15;
  e.owner_value.clear();
  e.user_value.clear();
  e.mode = mode;
  // A /P read from a loaded file has no bearing on the new entries.
  e.p_fits_16_bits = false;
  ComputeKeys();
  // file_key must be set before EncryptAllObjects, because ObjectKey reads it for each object.
  e.file_key = e.computed_key;
  if (!EncryptAllObjects(false)) {
    // On failure the trailer is left as it was, with no /Encrypt.
    e.file_key.clear();
    return 0;
  }

  TPDFStructure& s = *store_;
  trailer_->DeleteKey("Encrypt");
  TPDFDictionary* dictionary = s.NewDictionary();
  dictionary->SetValue("Filter", s.NewName("Standard"));
  if (mode == 0) {
    dictionary->SetValue("V", s.NewNumeric(1));
    dictionary->SetValue("R", s.NewNumeric(2));
  } else if (mode == 1) {
    dictionary->SetValue("V", s.NewNumeric(2));
    dictionary->SetValue("R", s.NewNumeric(3));
    dictionary->SetValue("Length", s.NewNumeric(128));
  } else {
    dictionary->SetValue("V", s.NewNumeric(4));
    dictionary->SetValue("R", s.NewNumeric(4));
    dictionary->SetValue("Length", s.NewNumeric(128));
    dictionary->SetValue("StrF", s.NewName("StdCF"));
    dictionary->SetValue("StmF", s.NewName("StdCF"));
    TPDFDictionary* filter = s.NewDictionary();
    filter->SetValue("AuthEvent", s.NewName("DocOpen"));
    filter->SetValue("Length", s.NewNumeric(16));
    filter->SetValue("CFM", s.NewName("AESV2"));
    TPDFDictionary* filters = s.NewDictionary();
    filters->SetValue("StdCF", filter);
    dictionary->SetValue("CF", filters);
  }
  // /O and /U are the entries ComputeKeys produced and are written as hex strings.
  dictionary->SetValue("O", s.NewString(e.owner_value, TPDFString::kHex));
  dictionary->SetValue("U", s.NewString(e.user_value, TPDFString::kHex));
  dictionary->SetValue("P", s.NewNumeric(e.permissions_in_use));
  trailer_->SetValue("Encrypt", AddObjectRef(dictionary));
  // With analysed cleared, the next EncryptionState reads the new /Encrypt.
  e.analysed = false;
  return 1;
}

Failure TPDFDocument::EncryptWithPermissionWord(const std::string& owner, const std::string& user,
                                                int strength, uint32_t permission_word) {
  if (EncryptionState() != 0) return {FailureKind::EncryptFailed, kAlreadyEncrypted};
  // Each rejection returns its own message, and nothing is changed before these checks pass.
  if (strength < 0 || strength > 2) return {FailureKind::EncryptFailed, kStrengthOutOfRange};
  if (!PermissionWordIsValid(permission_word)) return {FailureKind::EncryptFailed, kCheckByteWrong};
  // Strength 2 (AES) also raises the document's version to 1.6.
  if (strength == 2) SetVersion("1.6");
  // Permission word 0x5A gives low 0xA and high 0x5. Bits above bit 7 are not passed on.
  const auto low = static_cast<uint8_t>(permission_word & 15);
  const auto high = static_cast<uint8_t>((permission_word >> 4) & 15);
  if (Encrypt(owner, user, strength, low, high) != 1) return {FailureKind::EncryptFailed, "encryption failed"};
  return {};
}

// ---- Decryption ----

void TPDFDocument::DecryptObjectTree(int number, int generation) {
  // This walks the objects with an explicit stack instead of recursion. Objects already marked
  // held_decrypted are skipped, which also stops cycles between references.
  if (EncryptionState() != 1 || working_password.empty()) return;
  std::vector<std::pair<int, int>> pending{{number, generation}};
  while (!pending.empty()) {
    const auto [n, g] = pending.back();
    pending.pop_back();
    TPDFIndObj* object = FindObject(n, g);
    // A missing object is skipped without failing the walk.
    if (!object || object->held_decrypted) continue;
    // An object that cannot be read or decrypted keeps the state it reached.
    CatchInputFailure([&] {
      if (object->compressed) {
        // Members of an object stream are plain once cut from their decrypted stream.
        object->Value();
        object->held_decrypted = true;
      } else {
        object->DecryptOnce();
      }
      // References inside the new value are pushed, so the walk goes on to every object reachable
      // within the depth limit.
      CollectReferences(object->value, pending, 0);
    });
  }
}

void TPDFDocument::DecryptReferences(TPDFObject* object) {
  std::vector<std::pair<int, int>> references;
  CollectReferences(object, references, 0);
  // The list is walked from its end, which undoes the reverse order that CollectReferences
  // produces, so references are handled in document order.
  for (auto it = references.rbegin(); it != references.rend(); ++it) DecryptObjectTree(it->first, it->second);
}

// Uncompressed objects, including the object streams, are decrypted first. The second pass can
// then reparse members from their decrypted streams.
void TPDFDocument::DecryptAllObjects(bool) {
  for (const auto& object : objects_) {
    if (object->compressed || object->held_decrypted) continue;
    // An object that cannot be decrypted stays as it is (and is written as it is).
    CatchInputFailure([&] { object->DecryptOnce(); });
  }
  for (const auto& object : objects_) {
    if (!object->compressed) continue;
    CatchInputFailure([&] {
      object->Parse();
      object->held_decrypted = false;
    });
  }
}

int TPDFDocument::RemoveEncryption() {
  // This needs a password accepted earlier through TryPassword.
  if (EncryptionState() != 1 || working_password.empty()) return 0;
  const std::string password = working_password.substr(1);
  // The password is checked again so that computed_key and the P in use are current before
  // decrypting.
  if (!CheckUserPassword(password) && !CheckOwnerPassword(password)) return 0;
  encryption.file_key = encryption.computed_key;
  DecryptAllObjects(false);

  // The entry is read before the key is removed so that the referenced object can still be found
  // and erased.
  TPDFObject* entry = trailer_->GetValue("Encrypt", false);
  trailer_->RemoveKey("Encrypt");
  if (auto* reference = As<TPDFIndRef>(entry)) {
    const int number = reference->RefNumber();
    const int generation = reference->RefGeneration();
    reference->Release();
    TPDFIndObj* object = FindObject(number, generation);
    // The object is dropped from both by_number_ and objects_, and only when it holds a
    // dictionary.
    if (object && As<TPDFDictionary>(object->Value())) {
      by_number_.Erase(number, object);
      for (auto it = objects_.begin(); it != objects_.end(); ++it) {
        if (it->get() == object) {
          objects_.erase(it);
          break;
        }
      }
    }
  }
  for (const auto& object : objects_) object->held_decrypted = false;
  // The next EncryptionState reads the trailer again and, with /Encrypt gone, answers 0.
  encryption.analysed = false;
  return 1;
}

}  // namespace kestrane
