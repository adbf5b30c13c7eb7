// One indirect object of a document: number, generation, and its parsed value or the place
// of its text (a loaded object is parsed on first use).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrane {

class TPDFDocument;
class TPDFDictionary;
class TPDFObject;

// Reads the object number and generation an object's text starts with, as parsing does (any
// bytes before a number are skipped; a token that is not a plain integer counts as 0).
// Answers the position behind the generation.
size_t ReadObjectHeaderNumbers(std::string_view text, int& number, int& generation);

class TPDFIndObj {
 public:
  explicit TPDFIndObj(TPDFDocument* document) : document_(document) {}

  // The value, parsed on first use.
  TPDFObject* Value();
  // (Re)parses the value from the object's text.
  void Parse();
  // The object's text, wherever it lies now.
  std::string GetSourceText() const;
  // The object as it stands in a file: "N G obj", the value's text, "endobj".
  std::string WriteToString();
  // Encrypts a value held decrypted again and clears the mark.
  void Reencrypt();
  // Decrypts the value with its object key unless it is held decrypted.
  void DecryptOnce();
  // Turns the value back into text and lets the value go.
  void Compact();

  TPDFDocument* Document() const { return document_; }

  int number = 0;
  int generation = 0;
  bool parsed = false;
  TPDFObject* value = nullptr;     // owned by the document's store
  int64_t source_offset = 0;       // 0-based offset of the text in the document's source
  int64_t source_length = 0;
  bool held_decrypted = false;
  bool compacted = false;
  std::string kept_text;
  bool spilled = false;
  bool compressed = false;         // member of an object stream
  int object_stream_number = 0;
  int object_stream_index = 0;

 private:
  // Locates the data of a stream whose dictionary ends at `dictionary_end` of `rest`:
  // "stream" and one end of line must follow it, and /Length (direct or by reference) must
  // be a number (a negative one counts as 0). `start` is 0-based in `rest`.
  bool FindStreamData(const std::string& rest, size_t dictionary_end, TPDFDictionary* dictionary, size_t& start,
                      int64_t& length);

  TPDFDocument* document_;
};

}  // namespace kestrane
