// Writing the first-pass document: header, every indirect object in object-number order, a
// classic cross-reference table and the trailer as it stands.
#include <algorithm>

#include "engine/block_writer.h"
#include "engine/errors.h"
#include "engine/pdf_number.h"
#include "engine/file_functions.h"
#include "engine/file_stream.h"
#include "firstpass/first_pass_document.h"
#include "platform/atomic_file_writer.h"

namespace kestrane::firstpass {

namespace {

struct XRefLine {
  int64_t offset = 0;
  int generation = 0;
  bool in_use = true;
};

}  // namespace

bool TFirstPassDocument::SaveToStream(TStream& stream) {
  TBlockWriter out(stream);
  out.Write("%PDF-" + version_ + "\n");
  out.Write("%\xE2\xE3\xCF\xD3\n");

  const int highest = objects_.HighestNumber();
  if (highest < 0 || highest > 8388607) throw EPdfError("object number outside the table");
  std::vector<XRefLine> lines(static_cast<size_t>(highest) + 1);
  lines[0] = {0, kMaxGeneration, false};

  for (int i = 0; i < objects_.Count(); ++i) {
    TFirstPassObject* object = objects_.Items(i);
    if (object->number < 0) continue;
    XRefLine& line = lines[static_cast<size_t>(object->number)];
    std::string text;
    if (object->parsed) {
      text = object->WriteToString();
    } else if (object->compressed) {
      // A member of an object stream is written inside that stream.
      line = {0, 0, !object->IsDeleted()};
      continue;
    } else {
      text = object->source_text;
    }
    if (text.empty()) {
      line = {0, 0, false};
      continue;
    }
    if (text.back() != '\n' && text.back() != '\r') text += '\n';
    line = {out.Position(), std::clamp(object->generation, 0, kMaxGeneration), !object->IsDeleted()};
    out.Write(text);
  }

  const int64_t xref_offset = out.Position();
  out.Write("xref\n0 " + std::to_string(lines.size()) + "\n");
  std::string table;
  table.reserve(lines.size() * 20);
  for (const XRefLine& line : lines) {
    table += FormatPdfNumber(10, 0, static_cast<double>(line.offset));
    table += ' ';
    table += FormatPdfNumber(5, 0, line.generation);
    table += line.in_use && line.offset != 0 ? " n \n" : " f \n";
  }
  out.Write(table);
  out.Write("trailer\n" + trailer_->ToText());
  out.Write("startxref\n" + std::to_string(xref_offset) + "\n%%EOF\n");
  out.Flush();
  return true;
}

std::string TFirstPassDocument::SaveToString() {
  TMemoryStream stream;
  bool saved = false;
  if (CatchInputFailure([&] { saved = SaveToStream(stream); }) || !saved) return {};
  return stream.TakeData();
}

bool TFirstPassDocument::SaveToFile(const std::string& name) {
  // A short write or an object that cannot be written fails the save; the writer's destructor
  // then removes its temporary file and the target stays as it was.
  bool saved = false;
  const Failure failure = CatchInputFailure([&] {
    if (!IsUsableFileName(name)) return;
    platform::AtomicFileWriter writer;
    if (!writer.Open(name)) return;
    bool written = false;
    {
      TFileStream stream(writer.Handle(), false);
      written = SaveToStream(stream);
    }
    if (!written) {
      writer.Abort();
      return;
    }
    saved = writer.Commit();
  });
  return saved && !failure;
}

}  // namespace kestrane::firstpass
