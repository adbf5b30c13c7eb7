// Indirect objects of a loaded file: where a stream's data starts after its "stream" line, and
// which /Length forms give a stream.
#include "engine/pdf_ind_obj.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/pdf_containers.h"
#include "engine/pdf_document.h"

namespace kestrane {
namespace {

// A one-page file whose object 4 is `object4` and object 5 is `object5` (both as written
// between "N 0 obj" LF and LF "endobj").
std::string FileWith(const std::string& object4, const std::string& object5) {
  // Objects 1 to 3 are a fixed catalog, page tree and page, so only objects 4 and 5 change from
  // case to case.
  const std::string bodies[] = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
                                "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 60 40 ] >>", object4, object5};
  std::string pdf = "%PDF-1.4\n";
  // The table covers objects 0 to 5; entry 0 heads the free list, and each in-use entry is added
  // as its object is written.
  std::string table = "xref\n0 6\n0000000000 65535 f \n";
  for (int i = 0; i < 5; ++i) {
    char line[32];
    // The offset is read before the object is appended, so it points at the object's "N 0 obj"
    // line; %010zu pads it to ten digits, making each entry the 20 bytes an xref line needs.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", pdf.size());
    table += line;
    pdf += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  }
  // startxref must give the offset of the "xref" keyword, which comes right after the last object.
  const size_t xref = pdf.size();
  return pdf + table + "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
}

TEST(IndirectObjects, StreamLineEndsAndLengthForms) {
  struct Case {
    const char* name;
    std::string object4;
    std::string object5;
    bool stream;        // object 4 reads as a stream (else as its plain dictionary)
    std::string data;   // the stream's data
  };
  // Object 5 is a plain integer, so "/Length 5 0 R" resolves to 5.
  const std::string five = "5";
  // A length that cannot be found (missing, naming a missing object, or looping back to object 4)
  // leaves object 4 as its dictionary. So does a keyword running straight into the data. Bad
  // numeric lengths still make a stream: a negative one takes nothing, and a too-large one stops
  // after the object's endobj line.
  const Case cases[] = {
      {"CR LF", "<< /Length 5 >>stream\r\nHELLO\r\nendstream", five, true, "HELLO"},
      {"LF", "<< /Length 5 >>\nstream\nHELLO\nendstream", five, true, "HELLO"},
      {"lone CR", "<< /Length 5 >>\nstream\rHELLO\rendstream", five, true, "HELLO"},
      {"blank CR LF", "<< /Length 5 >>\nstream \r\nHELLO\nendstream", five, true, "HELLO"},
      {"data that begins with an end of line", "<< /Length 6 >>\nstream\r\n\nHELLO\nendstream", five, true, "\nHELLO"},
      {"keyword running on", "<< /Length 5 >>\nstreamHELLO\nendstream", five, false, ""},
      {"length by reference", "<< /Length 5 0 R >>\nstream\nHELLO\nendstream", five, true, "HELLO"},
      {"length naming a missing object", "<< /Length 9 0 R >>\nstream\nHELLO\nendstream", five, false, ""},
      {"length missing", "<< /Filter /FlateDecode >>\nstream\nHELLO\nendstream", five, false, ""},
      {"length naming the stream itself", "<< /Length 4 0 R >>\nstream\nHELLO\nendstream", five, false, ""},
      {"lengths naming each other", "<< /Length 5 0 R >>\nstream\nHELLO\nendstream",
       "<< /Length 4 0 R >>\nstream\nWORLD\nendstream", false, ""},
      {"negative length", "<< /Length -3 >>\nstream\nHELLO\nendstream", five, true, ""},
      {"length past the data", "<< /Length 9 >>\nstream\nHELLO\nendstream", five, true, "HELLO\nend"},
      {"length past the object", "<< /Length 500 >>\nstream\nHELLO\nendstream", five, true,
       "HELLO\nendstream\nendobj\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPDFDocument document;
    ASSERT_TRUE(document.LoadFromString(FileWith(c.object4, c.object5)));
    TPDFObject* value = document.ResolveReference(4, 0);
    ASSERT_NE(value, nullptr);
    auto* stream = As<TPDFStream>(value);
    // The parsed object's text is printed on failure, showing what kind was read instead.
    ASSERT_EQ(stream != nullptr, c.stream) << value->ToText();
    if (stream) {
      EXPECT_EQ(stream->GetRawData(), c.data);
      // /Length says how many bytes were taken.
      auto* length = As<TPDFNumeric>(stream->Dictionary()->GetValue("Length", false));
      // In the negative and oversized cases the length reads 0 and 23, not -3 and 500.
      ASSERT_NE(length, nullptr);
      EXPECT_EQ(length->GetInteger(), static_cast<int>(c.data.size()));
    } else {
      // Where no stream is made, object 4 must still load as a dictionary.
      EXPECT_NE(As<TPDFDictionary>(value), nullptr);
    }
  }
}

}  // namespace
}  // namespace kestrane
