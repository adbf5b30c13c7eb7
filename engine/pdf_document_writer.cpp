// Writing a whole document: header, objects, a classic cross-reference table and the trailer.
#include <algorithm>
#include <unordered_set>

#include "engine/block_writer.h"
#include "engine/pdf_document.h"
#include "engine/errors.h"
#include "engine/pdf_number.h"
#include "engine/file_functions.h"
#include "engine/file_stream.h"
#include "platform/atomic_file_writer.h"

namespace kestrane {

namespace {

// Keys of a cross-reference stream dictionary or of an update chain that a whole file
// with a classic table must not carry in its trailer.
const char* const kStaleTrailerKeys[] = {"XRefStm", "Prev", "Type", "W", "Index", "Filter", "DecodeParms", "Length"};

// The header carries digit "." digit; anything else is written as 1.4.
std::string HeaderVersion(const std::string& version) {
  const bool valid = version.size() == 3 && version[1] == '.' && version[0] >= '0' && version[0] <= '9' &&
                     version[2] >= '0' && version[2] <= '9';
  return valid ? version : "1.4";
}

// Free numbers between written objects are listed as free lines, so an ordinary file has one
// section "0 n"; a longer run of unused numbers starts a new subsection instead, so a file that
// names one huge object number does not grow a table of millions of free lines.
constexpr int kLongestFreeRun = 1024;

// Entry 0, then the written entries sorted by number (the last written of a number wins),
// with the free numbers between them up to kLongestFreeRun filled in.
std::vector<TXRefEntry> TableEntries(std::vector<TXRefEntry> written) {
  std::stable_sort(written.begin(), written.end(),
                   [](const TXRefEntry& a, const TXRefEntry& b) { return a.number < b.number; });
  std::vector<TXRefEntry> table;
  table.reserve(written.size() + 1);
  TXRefEntry head;
  head.generation = TPDFDocument::kMaxGeneration;
  table.push_back(head);
  for (size_t i = 0; i < written.size(); ++i) {
    if (i + 1 < written.size() && written[i + 1].number == written[i].number) continue;
    const int gap = written[i].number - table.back().number - 1;
    if (gap > 0 && gap <= kLongestFreeRun) {
      for (int n = table.back().number + 1; n < written[i].number; ++n) {
        TXRefEntry free_entry;
        free_entry.number = n;
        table.push_back(free_entry);
      }
    }
    table.push_back(written[i]);
  }
  return table;
}

// The table's text: a subsection line "first count" before each run of consecutive numbers,
// then one 20-byte line per entry.
std::string TableText(const std::vector<TXRefEntry>& table) {
  std::string text;
  text.reserve(table.size() * 20 + 32);
  for (size_t start = 0; start < table.size();) {
    size_t end = start + 1;
    while (end < table.size() && table[end].number == table[end - 1].number + 1) ++end;
    text += std::to_string(table[start].number) + " " + std::to_string(end - start) + "\n";
    for (size_t i = start; i < end; ++i) {
      text += FormatPdfNumber(10, 0, static_cast<double>(table[i].offset));
      text += ' ';
      text += FormatPdfNumber(5, 0, table[i].generation);
      text += table[i].in_use ? " n \n" : " f \n";
    }
    start = end;
  }
  return text;
}

// Decrypts an object the writer encrypted for writing once it is written (or the write failed).
struct PlainAgain {
  TPDFIndObj* object = nullptr;
  PlainAgain() = default;
  PlainAgain(const PlainAgain&) = delete;
  PlainAgain& operator=(const PlainAgain&) = delete;
  ~PlainAgain() {
    if (!object) return;
    // On failure the object stays encrypted and unmarked, which the next save writes as it is.
    CatchInputFailure([this] { object->DecryptOnce(); });
  }
};

}  // namespace

bool TPDFDocument::SaveToStream(TStream& stream) {
  // An object that cannot be parsed or written, or a short write, fails the save.
  bool saved = false;
  const Failure failure = CatchInputFailure([&] {
    TBlockWriter out(stream);
    out.Write("%PDF-" + HeaderVersion(version_) + "\n");
    out.Write("%\xE2\xE3\xCF\xD3\n");

    std::unordered_set<int> object_streams;
    int highest = 0;
    for (const auto& object : objects_) {
      if (object->object_stream_number > 0) object_streams.insert(object->object_stream_number);
      if (object->number >= 1 && object->number <= kMaxObjectNumber) highest = std::max(highest, object->number);
    }

    // One entry per written object, in writing order (a later object with the same number wins).
    std::vector<TXRefEntry> written;
    written.reserve(objects_.size());

    const bool encrypted = EncryptionState() == 1;
    for (const auto& object : objects_) {
      if (object->number < 1 || object->number > kMaxObjectNumber) continue;
      if (object_streams.count(object->number)) continue;
      std::string text;
      // A stream's data goes to the file as it is held, not through a copy of the object text.
      const TPDFStream* stream = nullptr;
      // An object held in plain is written encrypted and then held in plain again, so that
      // drawing and saving can go on.
      PlainAgain plain_again;
      if (object->parsed || object->compressed) {
        if (!object->parsed) object->Parse();
        if (encrypted && object->held_decrypted) {
          object->Reencrypt();
          plain_again.object = object.get();
        }
        stream = As<TPDFStream>(object->Value());
        text = stream ? std::to_string(object->number) + " " + std::to_string(object->generation) + " obj\n" +
                            stream->HeaderText()
                      : object->WriteToString();
      } else {
        text = object->GetSourceText();
      }
      TXRefEntry entry;
      entry.number = object->number;
      if (text.empty()) {
        written.push_back(entry);  // free, offset 0, generation 0
        continue;
      }
      if (text.back() != '\n' && text.back() != '\r') text += '\n';
      entry.offset = out.Position();
      entry.generation = std::clamp(object->generation, 0, kMaxGeneration);
      entry.in_use = true;
      written.push_back(entry);
      out.Write(text);
      if (stream) {
        out.Write(stream->GetRawData());
        out.Write("\nendstream\nendobj\n");
      }
    }

    const int64_t xref_offset = out.Position();
    xref_entries = TableEntries(std::move(written));
    out.Write("xref\n" + TableText(xref_entries));

    for (const char* key : kStaleTrailerKeys) trailer_->RemoveKey(key);
    trailer_->SetValue("Size", store_->NewNumeric(static_cast<double>(highest) + 1));
    out.Write("trailer\n" + trailer_->ToText());
    out.Write("startxref\n" + std::to_string(xref_offset) + "\n%%EOF\n");
    out.Flush();
    saved = true;
  });
  return saved && !failure;
}

std::string TPDFDocument::SaveToString() {
  TMemoryStream stream;
  if (!SaveToStream(stream)) return {};
  return stream.TakeData();
}

bool TPDFDocument::SaveToFile(const std::string& name) {
  if (!IsUsableFileName(name)) return false;
  platform::AtomicFileWriter writer;
  if (!writer.Open(name)) return false;
  TFileStream stream(writer.Handle(), false);
  if (!SaveToStream(stream)) {
    writer.Abort();
    return false;
  }
  return writer.Commit();
}

}  // namespace kestrane
