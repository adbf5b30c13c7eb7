/*
 * Parses an indirect object's text into a value on demand and turns it back into text. Parse
 * checks the header and the "obj" keyword and parses the value into the document's store. For an
 * uncompressed dictionary followed by "stream", it cuts the data by /Length, resolving a
 * referenced length through the document. Compact releases the value and keeps its text in
 * kept_text, which the next Parse reads instead of the document source. held_decrypted tracks
 * decryption, switched by DecryptOnce and Reencrypt.
 */
#include "engine/pdf_ind_obj.h"

#include <exception>
#include <string_view>

#include "engine/errors.h"
#include "engine/pdf_document.h"
#include "engine/pdf_parser.h"

namespace kestrane {

namespace {

bool IsNumberByte(char c) { return (c >= '0' && c <= '9') || c == '.'; }
// The PDF white-space bytes: NUL, tab, line feed, form feed, carriage return and space.
bool IsBlank(char c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

// Header readers over `text` from `pos`: each moves `pos` past what it read.
void SkipToNumber(std::string_view text, size_t& pos) {
  while (text.size() - pos > 1 && !IsNumberByte(text[pos])) ++pos;
}

std::string_view ReadNumberToken(std::string_view text, size_t& pos) {
  SkipToNumber(text, pos);
  // The token loop stops before the last byte, so a number never ends at the text's final byte;
  // fewer than two bytes left give an empty token, which counts as 0.
  if (text.size() - pos < 2) return {};
  const size_t start = pos;
  while (pos + 1 < text.size() && IsNumberByte(text[pos])) ++pos;
  return text.substr(start, pos - start);
}

// True when the keyword "obj" follows (white space before it is skipped); `pos` then stands
// on the object's value.
bool ReadObjKeyword(const std::string& text, size_t& pos) {
  while (text.size() - pos > 1 && IsBlank(text[pos])) ++pos;
  if (text.compare(pos, 3, "obj") != 0) return false;
  if (pos + 3 < text.size()) {
    const unsigned char after = static_cast<unsigned char>(text[pos + 3]);
    if (!IsPdfWhiteSpace(after) && !IsPdfDelimiter(after)) return false;
  }
  pos += 3;
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  return true;
}

int DecimalValue(std::string_view token) {
  // Tokens over ten bytes, with a non-digit, or above 2147483647 count as 0: "1.5" and
  // "2147483648" both give 0.
  if (token.empty() || token.size() > 10) return 0;
  long long value = 0;
  for (const char c : token) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value > 2147483647LL ? 0 : static_cast<int>(value);
}

// The text starts (after white space) with exactly "number generation obj".
bool StartsWithOwnHeader(const std::string& text, int number, int generation) {
  size_t pos = 0;
  auto integer = [&](int& value) {
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    const size_t start = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
    if (pos == start) return false;
    value = DecimalValue(text.substr(start, pos - start));
    return true;
  };
  int n = -1, g = -1;
  if (!integer(n) || !integer(g) || n != number || g != generation) return false;
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  return text.compare(pos, 3, "obj") == 0;
}

// /Length values given by reference are resolved through objects that may themselves be
// streams; this bounds that chain.
thread_local int length_resolution_depth = 0;

}  // namespace

size_t ReadObjectHeaderNumbers(std::string_view text, int& number, int& generation) {
  size_t pos = 0;
  number = DecimalValue(ReadNumberToken(text, pos));
  generation = DecimalValue(ReadNumberToken(text, pos));
  return pos;
}

TPDFObject* TPDFIndObj::Value() {
  // Parse always leaves a value, the null object when parsing fails, so Value parses at most once.
  if (!parsed) Parse();
  return value;
}

bool TPDFIndObj::FindStreamData(const std::string& rest, size_t dictionary_end, TPDFDictionary* dictionary,
                                size_t& start, int64_t& length) {
  size_t at = dictionary_end;
  while (at < rest.size() && IsBlank(rest[at])) ++at;
  if (rest.compare(at, 6, "stream") != 0) return false;
  at += 6;
  const size_t after_keyword = at;
  while (at < rest.size() && (rest[at] == ' ' || rest[at] == '\t')) ++at;
  if (at < rest.size() && rest[at] == '\r') {
    ++at;
    if (at < rest.size() && rest[at] == '\n') ++at;
  } else if (at < rest.size() && rest[at] == '\n') {
    ++at;
  } else if (at == after_keyword && at < rest.size()) {
    return false;  // "stream" runs on into another word
  }
  TPDFObject* length_value = dictionary->GetValue("Length", false);
  if (auto* reference = As<TPDFIndRef>(length_value)) {
    length_value = nullptr;
    // Each thread counts its own nesting; beyond 8 lengths resolved within one another, the length
    // counts as absent and no stream is found.
    if (length_resolution_depth < 8) {
      ++length_resolution_depth;
      const Failure failure = CatchInputFailure([&] {
        if (TPDFIndObj* target = document_->FindObject(reference->RefNumber(), reference->RefGeneration()))
          length_value = target->Value();
      });
      if (failure) length_value = nullptr;
      --length_resolution_depth;
    }
  }
  auto* number = As<TPDFNumeric>(length_value);
  if (!number) return false;
  start = at;
  length = number->GetInteger();
  if (length < 0) length = 0;
  return true;
}

void TPDFIndObj::Parse() {
  // parsed is set and value cleared before anything is read, so a /Length reference back to this
  // object finds no value instead of starting Parse again.
  parsed = true;
  TPDFObject* old = value;
  value = nullptr;
  if (old) old->Release();
  TPDFStructure& store = document_->Store();

  std::string text;
  if (compacted) {
    text = kept_text;
  } else {
    text = document_->GetObjectSource(*this);
    held_decrypted = false;
    // A member of an object stream, with encryption state 1, is held decrypted exactly when its
    // container (object_stream_number, generation 0) is.
    if (compressed && document_->EncryptionState() == 1) {
      const TPDFIndObj* container = document_->FindObject(object_stream_number, 0);
      held_decrypted = container && container->held_decrypted;
    }
  }

  int n = 0, g = 0;
  size_t pos = ReadObjectHeaderNumbers(text, n, g);
  TPDFObject* result = nullptr;
  // The value is parsed only when the header's numbers match this object and "obj" follows;
  // otherwise the object becomes the null object below.
  if (n == number && g == generation && !text.empty() && ReadObjKeyword(text, pos)) {
    const std::string rest = text.substr(pos);
    size_t end = 0;
    // A value that cannot be parsed leaves the object without one.
    if (CatchInputFailure([&] { result = ParsePdfObject(store, rest, end); })) result = nullptr;
    auto* dictionary = As<TPDFDictionary>(result);
    size_t start = 0;
    int64_t length = 0;
    if (dictionary && !compressed && FindStreamData(rest, end, dictionary, start, length)) {
      // The data end at /Length or at the end of the text, whichever comes first, and /Length is
      // rewritten to the bytes taken: /Length 100 with 60 bytes left gives 60.
      std::string data = start < rest.size() ? rest.substr(start, static_cast<size_t>(length)) : std::string();
      const double taken = static_cast<double>(data.size());
      TPDFStream* stream = store.NewStream(std::move(data));
      stream->Dictionary()->Assign(dictionary);
      stream->Dictionary()->SetValue("Length", store.NewNumeric(taken));
      result = stream;
    }
  }
  if (!result) result = store.NewNull();
  // n and g equal number and generation whenever a value was parsed; a null from a mismatched
  // header carries the header's numbers.
  result->SetIndirect(n, g);
  value = result;
}

std::string TPDFIndObj::GetSourceText() const {
  if (compacted) return kept_text;
  std::string text = document_->GetObjectSource(*this);
  if (compressed || text.empty() || StartsWithOwnHeader(text, number, generation)) return text;
  // Text that does not begin with this object's own header is not copied: the object is
  // written from its value.
  return const_cast<TPDFIndObj*>(this)->WriteToString();
}

std::string TPDFIndObj::WriteToString() {
  // The value is parsed here if needed, which is why GetSourceText casts away const to call this.
  TPDFObject* object = Value();
  std::string text = std::to_string(number) + " " + std::to_string(generation) + " obj\n";
  if (object) {
    object->AppendText(text, 0);
  } else {
    text += "null";
  }
  if (text.back() != '\n') text += '\n';
  text += "endobj\n";
  return text;
}

void TPDFIndObj::Reencrypt() {
  if (!held_decrypted || !value) return;
  document_->EncryptObject(document_->ObjectKey(number, generation), value);
  held_decrypted = false;
}

void TPDFIndObj::DecryptOnce() {
  TPDFObject* object = Value();
  if (held_decrypted || !object) return;
  // The mark is set before decrypting and only Reencrypt clears it, so repeated calls decrypt the
  // value once.
  held_decrypted = true;
  document_->DecryptObject(document_->ObjectKey(number, generation), object);
}

// The text is kept in memory: a spill file would only move it to the page cache.
void TPDFIndObj::Compact() {
  if (!parsed || !value) return;
  std::string text = std::to_string(number) + " " + std::to_string(generation) + " obj\n" + value->ToText();
  if (value->Kind() != TPDFKind::Dictionary) text += '\n';
  text += "endobj\n";
  value->Release();
  value = nullptr;
  // With compacted set, Parse reads kept_text and leaves held_decrypted as it is, so a value held
  // decrypted keeps that mark after reparsing.
  parsed = false;
  compacted = true;
  kept_text = std::move(text);
}

}  // namespace kestrane
