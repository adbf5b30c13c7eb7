// Loading a document from PDF bytes: header, cross-reference information, the object list
// with the source range of every object, object-stream members, page tree and the
// linearization mark. Objects are parsed when first asked for.
#include <algorithm>
#include <string_view>

#include "engine/errors.h"
#include "engine/file_functions.h"
#include "engine/pdf_document.h"
#include "engine/pdf_page_tree.h"
#include "engine/pdf_parser.h"
#include "engine/xref_reader.h"
#include "platform/file_system.h"

namespace kestrane {

namespace {

// Digits here are the ASCII '0' to '9' only.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Object streams being opened on this thread, one inside another.
constexpr int kMaxObjectStreamNesting = 16;
// ObjectStream's guard raises this on entry and lowers it on every return, so it counts only the
// calls still open, one inside another; each thread keeps its own count.
thread_local int object_stream_depth = 0;

// Integers of an object stream's offset table: (number, offset) pairs, at most `wanted`.
std::vector<std::pair<int64_t, int64_t>> ReadOffsetTable(std::string_view text, int64_t wanted) {
  std::vector<std::pair<int64_t, int64_t>> pairs;
  // The reservation is capped by the text, since a pair needs a few characters at least; a huge /N
  // over a short table therefore does not reserve a huge vector.
  pairs.reserve(static_cast<size_t>(std::min<int64_t>(wanted, static_cast<int64_t>(text.size()) / 4 + 1)));
  size_t at = 0;
  // -1 means no first half is waiting; a lone number at the end of the table makes no pair and is
  // dropped.
  int64_t pending = -1;
  while (at < text.size() && static_cast<int64_t>(pairs.size()) < wanted) {
    const char c = text[at];
    if (IsPdfWhiteSpace(static_cast<unsigned char>(c))) {
      ++at;
      continue;
    }
    // Any character that is neither white space nor a digit ends the table; the pairs read so far
    // stand.
    if (!IsDigit(c)) break;
    int64_t value = 0;
    while (at < text.size() && IsDigit(text[at])) {
      // Once the value reaches 2^40, further digits are skipped rather than multiplied in, so a
      // long run of digits cannot overflow and stays below 2^40 * 10.
      if (value < (int64_t{1} << 40)) value = value * 10 + (text[at] - '0');
      ++at;
    }
    if (pending < 0) {
      pending = value;
    } else {
      pairs.emplace_back(pending, value);
      pending = -1;
    }
  }
  return pairs;
}

// A cross-reference section ("xref" or "N G obj") begins exactly at the offset.
bool SectionStartsAt(std::string_view text, int64_t offset) {
  if (offset < 0 || offset >= static_cast<int64_t>(text.size())) return false;
  text.remove_prefix(static_cast<size_t>(offset));
  // A classic table needs no number check.
  if (text.substr(0, 4) == "xref") return true;
  size_t at = 0;
  // Two digit runs, each followed by optional white space, then "obj": "12 0 obj" and "12 0obj"
  // pass, "12 obj" fails because the second run is empty.
  for (int run = 0; run < 2; ++run) {
    const size_t start = at;
    while (at < text.size() && IsDigit(text[at])) ++at;
    if (at == start) return false;
    while (at < text.size() && IsPdfWhiteSpace(static_cast<unsigned char>(text[at]))) ++at;
  }
  return text.substr(at, 3) == "obj";
}

// The text of an object in its source range: nothing after the last "endobj" and its end of
// line belongs to it.
std::string_view ObjectTextOfRange(std::string_view text) {
  // The last "endobj" is the one used, so text after it, such as the start of what follows, is cut
  // off; without any "endobj" the whole range is kept.
  const size_t endobj = text.rfind("endobj");
  if (endobj != std::string_view::npos) {
    size_t stop = endobj + 6;
    // A CR, an LF or a CRLF after "endobj" stays with the object, but an LF followed by CR keeps
    // only the LF.
    if (stop < text.size() && text[stop] == '\r') ++stop;
    if (stop < text.size() && text[stop] == '\n') ++stop;
    text = text.substr(0, stop);
  }
  return text;
}

}  // namespace

bool TPDFDocument::LoadFromFile(const std::string& name) {
  std::string data;
  // An unusable name or a failed read leaves an empty document, the same as a failed parse.
  if (!IsUsableFileName(name) || !platform::ReadWholeFile(name, data)) {
    Clear();
    return false;
  }
  return LoadFromString(data);
}

bool TPDFDocument::LoadFromStream(TStream& stream) {
  std::string data;
  const Failure failure = CatchInputFailure([&] {
    const int64_t size = stream.Size();
    // An empty stream or a failed seek leaves no data, and LoadFromString then fails at the header
    // check.
    if (size > 0 && stream.Seek(0, SeekOrigin::Begin) == 0) {
      data.resize(static_cast<size_t>(size));
      // The buffer shrinks to the count actually read; a negative count leaves it empty.
      data.resize(static_cast<size_t>(std::max<int64_t>(0, stream.Read(data.data(), size))));
    }
  });
  if (failure) {
    Clear();
    return false;
  }
  return LoadFromString(data);
}

bool TPDFDocument::LoadFromString(const std::string& text) {
  bool ok = false;
  const Failure failure = CatchInputFailure([&] {
    // Junk before the header: the offsets count from the "%PDF-" or from the start of the
    // file. The base at which the last section really begins is tried first.
    const size_t header = text.find("%PDF-", 1);
    bool from_header_first = false;
    if (header != std::string::npos) {
      const int64_t start = TPDFXRefReader(text).FindStartXRef();
      const std::string_view cut = std::string_view(text).substr(header);
      // Example: a header at 100 and startxref 500. When "xref" or "N G obj" lies at 600 of the
      // text but not at 500, offsets count from the header, and the cut text is tried first.
      from_header_first = SectionStartsAt(cut, start) && !SectionStartsAt(text, start);
    }
    for (int attempt = 0; attempt < 2 && !ok; ++attempt) {
      // Attempt 0 takes the base chosen above and attempt 1 takes the other; the second runs only
      // when the first fails.
      const bool cut = (attempt == 0) == from_header_first;
      if (cut && header == std::string::npos) continue;
      // Each attempt starts from an empty document, so nothing from a failed attempt remains.
      Clear();
      source_text = cut ? text.substr(header) : text;
      ok = ParseSource();
    }
  });
  if (failure) ok = false;
  if (!ok) {
    Clear();
    // The object-stream cache goes as well, so nothing decoded from rejected text is kept.
    object_stream_cache_.clear();
  }
  return ok;
}

bool TPDFDocument::ParseSource() {
  recorded_numbers_.clear();
  object_stream_cache_.clear();
  other_boundaries_.clear();
  trailer_received_ = false;
  if (!CheckHeader() || !ReadXRef()) return false;
  // Only a password the caller set differs from the default; the document is then opened with it
  // and its encryption removed.
  if (password_to_try != kDefaultPasswordToTry) {
    // A caller's password opens the document, which then loads without encryption.
    TryPassword(password_to_try);
    RemoveEncryption();
  }
  // A document encrypted without a user password opens as it stands, before its catalog
  // (perhaps inside an encrypted object stream) is read.
  if (EncryptionState() == 1 && working_password.empty()) TryPassword(std::string());

  auto* root = As<TPDFDictionary>(trailer_->GetValue("Root", true));
  // The load fails unless /Root is a dictionary and its /Pages is a dictionary.
  if (!root || !As<TPDFDictionary>(root->GetValue("Pages", true))) return false;
  RebuildPageTree();

  // Only the first 1024 bytes are searched for the linearization mark.
  const std::string_view head(source_text.data(), std::min<size_t>(source_text.size(), 1024));
  linearized = false;
  if (head.find("/Linearized") != std::string_view::npos) {
    // The first " obj" in those bytes is used, and digits are read backwards from it. For "43 0
    // obj" the first run back is "0", the generation, and the next is "43", the number.
    const size_t obj = head.find(" obj");
    if (obj != std::string_view::npos) {
      size_t end = obj;
      while (end > 0 && !IsDigit(head[end - 1])) --end;
      size_t start = end;
      while (start > 0 && IsDigit(head[start - 1])) --start;
      const std::string generation(head.substr(start, end - start));
      end = start;
      while (end > 0 && !IsDigit(head[end - 1])) --end;
      start = end;
      while (start > 0 && IsDigit(head[start - 1])) --start;
      const std::string number(head.substr(start, end - start));
      // Fewer than ten digits keeps std::stoi within int.
      if (!number.empty() && !generation.empty() && number.size() < 10 && generation.size() < 10) {
        TPDFIndObj* object = FindObject(std::stoi(number), std::stoi(generation));
        auto* dictionary = object ? As<TPDFDictionary>(object->Value()) : nullptr;
        // Only an object whose dictionary really holds /Linearized sets the flag; its entries are
        // then removed, and the object itself stays.
        if (dictionary && dictionary->IndexOfKey("Linearized") >= 0) {
          linearized = true;
          dictionary->Clear();
        }
      }
    }
  }
  return true;
}

bool TPDFDocument::CheckHeader() {
  const std::string_view head(source_text.data(), std::min<size_t>(source_text.size(), 1024));
  std::string_view after;
  // The header is searched for within the first 1024 bytes; the version is the run of digits and
  // dots after the marker. Example: "%PDF-1.7\n" gives "1.7".
  size_t found = head.find("%PDF-");
  if (found != std::string_view::npos) {
    after = head.substr(found + 5, 10);
  } else {
    // A PostScript wrapper is accepted when "PDF-" follows within 20 characters of "%!PS-Adobe-".
    found = head.find("%!PS-Adobe-");
    if (found == std::string_view::npos) return false;
    const std::string_view tail = head.substr(found + 11, 20);
    const size_t pdf = tail.find("PDF-");
    if (pdf == std::string_view::npos) return false;
    after = tail.substr(pdf + 4, 10);
  }
  // A marker at the very end of the searched text leaves nothing to read, and the header is
  // rejected.
  if (after.empty()) return false;
  size_t run = 0;
  while (run < after.size() && (IsDigit(after[run]) || after[run] == '.')) ++run;
  const std::string version(after.substr(0, run));
  if (!IsPdfNumber(version)) return false;
  version_ = version;
  return true;
}

bool TPDFDocument::ReadXRef() {
  trailer_received_ = false;
  xref_entries.clear();
  xref_entries.reserve(1000);
  section_offsets.clear();
  recorded_numbers_.clear();
  TPDFXRefReader reader(source_text);
  reader.on_entry = [this](int32_t number, int64_t offset, int32_t generation, char kind) {
    OnXRefEntry(number, offset, generation, kind);
  };
  reader.on_trailer = [this](const std::string& text) { OnTrailer(text); };
  reader.on_section = [this](int64_t offset) { OnXRefSection(offset); };
  // The object list is built even when reading fails, so the entries gathered so far still give
  // objects; the result reports only the reader's success.
  const bool ok = reader.ReadSection(reader.FindStartXRef());
  xref_entries.shrink_to_fit();
  BuildObjectList();
  return ok;
}

void TPDFDocument::OnXRefEntry(int32_t number, int64_t offset, int32_t generation, char kind) {
  // Numbers outside 1..kMaxObjectNumber are ignored, so entry 0 is never recorded; entries of any
  // kind other than 'n' and 'c' are ignored too.
  if (number < 1 || number > kMaxObjectNumber) return;
  if (kind == 'n') {
    // Only the first report of a number is kept; a later report only adds its offset to the
    // boundaries that end other objects' text.
    if (!recorded_numbers_.insert(number).second) {
      other_boundaries_.push_back(offset);  // an older copy: its start still ends the object before it
      return;
    }
    TXRefEntry entry;
    entry.number = number;
    entry.generation = generation;
    entry.offset = offset;
    entry.in_use = true;
    xref_entries.push_back(entry);
  } else if (kind == 'c') {
    // For a compressed entry the offset carries the object stream's number and the generation
    // carries the index within that stream.
    if (offset < 1 || offset > kMaxObjectNumber || generation < 0) return;
    // A repeated compressed entry is dropped without adding a boundary.
    if (!recorded_numbers_.insert(number).second) return;
    TXRefEntry entry;
    entry.number = number;
    entry.in_use = true;
    entry.compressed = true;
    entry.object_stream = static_cast<int32_t>(offset);
    entry.index_in_stream = generation;
    xref_entries.push_back(entry);
  }
}

void TPDFDocument::OnTrailer(const std::string& text) {
  // Only the first trailer that parses as a dictionary is kept; later ones are ignored.
  if (trailer_received_) return;
  auto* dictionary = As<TPDFDictionary>(store_->ParseObject(text));
  if (!dictionary) return;
  trailer_received_ = true;
  trailer_ = dictionary;
  // The keys that belong to cross-reference sections rather than to the document are removed from
  // the kept trailer.
  for (const char* key : {"Prev", "Type", "W", "Index", "Length", "Filter"}) trailer_->DeleteKey(key);
}

void TPDFDocument::OnXRefSection(int64_t offset) {
  if (offset >= 0) {
    section_offsets.push_back(offset);
    return;
  }
  // A negative value names a known section by its negated offset. Each matching record becomes 0,
  // which no positive object offset can end at or match.
  for (int64_t& known : section_offsets)
    if (known == -offset) known = 0;
}

// Compressed entries become objects at once. Each other entry with an offset inside the text gets
// a source range that ends at the next greater boundary: a section start, an older copy's start or
// another object's offset. The last range runs to the end of the text.
void TPDFDocument::BuildObjectList() {
  objects_.clear();
  by_number_.Clear();
  highest_number_ = 0;
  const int64_t size = static_cast<int64_t>(source_text.size());

  // Every place where an object's text ends: sections, other objects, older copies.
  std::vector<int64_t> ends(section_offsets.begin(), section_offsets.end());
  ends.insert(ends.end(), other_boundaries_.begin(), other_boundaries_.end());
  std::vector<int64_t> sections(section_offsets.begin(), section_offsets.end());
  std::sort(sections.begin(), sections.end());
  std::vector<size_t> located;
  for (size_t i = 0; i < xref_entries.size(); ++i) {
    const TXRefEntry& entry = xref_entries[i];
    if (entry.compressed) {
      auto object = std::make_unique<TPDFIndObj>(this);
      object->number = entry.number;
      object->compressed = true;
      object->object_stream_number = entry.object_stream;
      object->object_stream_index = entry.index_in_stream;
      IndexObject(object.get());
      objects_.push_back(std::move(object));
    } else if (entry.generation >= 0 && entry.offset > 0 && entry.offset < size) {
      ends.push_back(entry.offset);
      // The object a cross-reference stream section starts with is that stream itself.
      if (!std::binary_search(sections.begin(), sections.end(), entry.offset)) located.push_back(i);
    }
  }
  std::sort(ends.begin(), ends.end());
  // After sorting by offset, records sharing an offset are adjacent, which the shared test below
  // relies on.
  std::sort(located.begin(), located.end(),
            [this](size_t a, size_t b) { return xref_entries[a].offset < xref_entries[b].offset; });
  // Header of the text at the offset shared by the current run of records.
  int64_t shared_offset = -1;
  int shared_number = 0, shared_generation = 0;
  int64_t shared_header_length = 0;
  for (size_t k = 0; k < located.size(); ++k) {
    const TXRefEntry& entry = xref_entries[located[k]];
    // Records at the same offset share the range up to the next greater offset.
    auto next = std::upper_bound(ends.begin(), ends.end(), entry.offset);
    // Example: objects at 100 and 250 and a section at 900 give lengths 150 and 650.
    const int64_t stop = next == ends.end() ? size : std::min(*next, size);
    int64_t length = stop - entry.offset;
    // The record is shared when its neighbour in sorted order has the same offset.
    const bool shared = (k > 0 && xref_entries[located[k - 1]].offset == entry.offset) ||
                        (k + 1 < located.size() && xref_entries[located[k + 1]].offset == entry.offset);
    if (shared) {
      // Only the record the text's header names can be read there; the others keep just the
      // header, so that many records at one offset never copy its text many times.
      if (shared_offset != entry.offset) {
        shared_offset = entry.offset;
        const std::string_view text = ObjectTextOfRange(
            std::string_view(source_text.data() + entry.offset, static_cast<size_t>(length)));
        shared_header_length = static_cast<int64_t>(ReadObjectHeaderNumbers(text, shared_number, shared_generation)) + 1;
        shared_header_length = std::min<int64_t>(shared_header_length, static_cast<int64_t>(text.size()));
      }
      // Example: records 7, 8 and 9 at 400, where the text says "7 0 obj". Record 7 keeps the full
      // range; records 8 and 9 keep only the header length.
      if (entry.number != shared_number || entry.generation != shared_generation) length = shared_header_length;
    }
    auto object = std::make_unique<TPDFIndObj>(this);
    object->number = entry.number;
    object->generation = entry.generation;
    object->source_offset = entry.offset;
    object->source_length = length;
    IndexObject(object.get());
    objects_.push_back(std::move(object));
  }
}

const TPDFDocument::ObjectStreamData& TPDFDocument::ObjectStream(int number) {
  // Opening an object stream can need a member of another one (a /Filter or /Length given by
  // reference); past this depth the stream is treated as unreadable for now, not cached.
  static const ObjectStreamData unreadable;
  // Past the depth limit a static, invalid result is returned without caching, so a later call
  // from a shallower depth can still open the stream.
  if (object_stream_depth >= kMaxObjectStreamNesting) return unreadable;
  struct DepthGuard {
    DepthGuard() { ++object_stream_depth; }
    ~DepthGuard() { --object_stream_depth; }
  } guard;
  // The entry is inserted, still invalid, before it is built. A nested request for the same stream
  // finds it and stops there instead of recursing; every failure below leaves it invalid and
  // cached, so it is not retried.
  auto [it, inserted] = object_stream_cache_.try_emplace(number);
  ObjectStreamData& cached = it->second;
  if (!inserted) return cached;  // made before (or being made: then invalid)

  TPDFIndObj* container = FindObject(number, 0);
  // The container must be an uncompressed object of generation 0.
  if (!container || container->compressed) return cached;
  if (EncryptionState() == 1) container->DecryptOnce();
  auto* stream = As<TPDFStream>(container->Value());
  if (!stream || !stream->Dictionary() || stream->Dictionary()->TypeValue() != "ObjStm") return cached;
  auto* count = As<TPDFNumeric>(stream->Dictionary()->GetValue("N", false));
  auto* first = As<TPDFNumeric>(stream->Dictionary()->GetValue("First", false));
  // /N and /First must both be present and positive.
  if (!count || !first || count->GetInteger() <= 0 || first->GetInteger() <= 0) return cached;
  std::string data = stream->GetDecodedData();
  const int64_t first_offset = first->GetInteger();
  if (first_offset > static_cast<int64_t>(data.size())) return cached;
  // The offset table is the text before /First, and at most /N pairs are read from it.
  cached.members = ReadOffsetTable(std::string_view(data.data(), static_cast<size_t>(first_offset)), count->GetInteger());
  cached.first = first_offset;
  std::vector<size_t> order(cached.members.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // The stable sort keeps table order among equal offsets, so the last of them in table order gets
  // the text.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return cached.members[a].second < cached.members[b].second; });
  cached.stops.assign(order.size(), 0);
  const int64_t end = static_cast<int64_t>(data.size()) - first_offset;
  for (size_t k = 0; k < order.size(); ++k) {
    const int64_t start = cached.members[order[k]].second;
    const bool shared = k + 1 < order.size() && cached.members[order[k + 1]].second == start;
    if (shared) {
      cached.stops[order[k]] = start;
      continue;
    }
    // Example: offsets 0, 30, 30 and 55 with 80 bytes after /First give stops 30, 30, 55 and 80.
    // The first member at 30 is left empty.
    cached.stops[order[k]] = k + 1 < order.size() ? cached.members[order[k + 1]].second : end;
  }
  cached.data = std::move(data);
  cached.valid = true;
  return cached;
}

std::string TPDFDocument::GetObjectSource(const TPDFIndObj& object) {
  const int64_t size = static_cast<int64_t>(source_text.size());
  if (!object.compressed) {
    // An offset of 0, one past the end, or a zero length yields an empty text; a length past the
    // end is clipped.
    if (object.source_offset <= 0 || object.source_offset >= size || object.source_length <= 0) return {};
    const int64_t length = std::min(object.source_length, size - object.source_offset);
    return std::string(ObjectTextOfRange(
        std::string_view(source_text.data() + object.source_offset, static_cast<size_t>(length))));
  }

  // A compressed member is given a header built from its number and generation, with CR as the
  // line end; "null" stands in when its text cannot be found.
  const std::string header = std::to_string(object.number) + " " + std::to_string(object.generation) + " obj\r";
  const std::string fallback = header + "null\rendobj";
  // An object that names itself as its container would open its own stream, so it gets the
  // fallback.
  if (object.object_stream_number == object.number) return fallback;
  const ObjectStreamData& container = ObjectStream(object.object_stream_number);
  const int64_t index = object.object_stream_index;
  if (!container.valid || index < 0 || index >= static_cast<int64_t>(container.members.size())) return fallback;
  // The table entry at the member's index must carry the member's own number, or the fallback is
  // used.
  if (container.members[static_cast<size_t>(index)].first != object.number) return fallback;
  const int64_t data_size = static_cast<int64_t>(container.data.size());
  const int64_t start = container.first + container.members[static_cast<size_t>(index)].second;
  int64_t stop = data_size;
  const int64_t next = container.first + container.stops[static_cast<size_t>(index)];
  // A stop outside start..data size is ignored, and the text then runs to the end of the data.
  if (next >= start && next <= data_size) stop = next;
  if (start < 0 || start > data_size) return fallback;
  return header + container.data.substr(static_cast<size_t>(start), static_cast<size_t>(stop - start));
}

// The first object matching both number and generation is removed from the number index and from
// the list; nothing happens when none matches.
void TPDFDocument::RemoveObject(int number, int generation) {
  for (auto it = objects_.begin(); it != objects_.end(); ++it) {
    if ((*it)->number != number || (*it)->generation != generation) continue;
    by_number_.Erase(number, it->get());
    objects_.erase(it);
    return;
  }
}

int TPDFDocument::PageNumberOf(const TPDFIndRef* reference) {
  if (!reference || !page_tree_) return 0;
  TPDFObject* target = ResolveReference(reference->RefNumber(), reference->RefGeneration());
  if (!target) return 0;
  const int count = page_tree_->PageCount();
  for (int page = 1; page <= count; ++page) {
    TPDFDictionary* found = page_tree_->GetPage(page);
    if (!found) break;  // /Count promises pages the tree does not hold
    // Pages are compared as resolved dictionaries, by pointer identity.
    if (found == target) return page;
  }
  return 0;
}

}  // namespace kestrane
