/*
 * Checks the PDF object parser through TPDFStructure::ParseObject and the free helpers
 * ParsePdfObject, ParsePdfNumber and IsPdfNumber. A local Read helper turns each parsed object
 * into a short tagged line. That lets one table pin down comments, dictionaries, references,
 * numbers, string escapes, hex strings, names and keywords. Separate tests check that very deep
 * nesting still parses and prints, and where the reported end offset stops.
 */
#include "engine/pdf_parser.h"

#include <gtest/gtest.h>

#include "engine/pdf_structure.h"

namespace kestrane {
namespace {

// The text an object gives, compacted to one line for comparison; "nil" for nothing.
std::string Read(const std::string& text) {
  TPDFStructure store;
  TPDFObject* object = store.ParseObject(text);
  if (!object) return "nil";
  std::string out;
  // Strings, names, references and numbers get a kind prefix, so a literal and a hex string with
  // equal bytes compare differently. Any other object falls back to its ToText form below.
  if (auto* string = As<TPDFString>(object)) return (string->Mode() == TPDFString::kHex ? "hex:" : "lit:") + string->GetValue();
  if (auto* name = As<TPDFName>(object)) return "name:" + name->GetValue();
  if (auto* ref = As<TPDFIndRef>(object)) return "ref:" + std::to_string(ref->RefNumber()) + "," + std::to_string(ref->RefGeneration());
  if (auto* number = As<TPDFNumeric>(object)) {
    char buffer[64];
    // %.10g keeps ten significant digits, so 3.1415926535 reads back as 3.141592653, and whole
    // values print without a point, as in num:12.
    std::snprintf(buffer, sizeof buffer, "num:%.10g", number->GetValue());
    return buffer;
  }
  // ToText may span several lines; breaks become spaces and trailing spaces are cut so a whole
  // dictionary compares as one line.
  for (char c : object->ToText()) out += (c == '\n' || c == '\r') ? ' ' : c;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Each row pairs input text with what Read must report. Some rows fix edge cases: "<<>>" reads as
// an empty hex string, not a dictionary, and "[]" yields nothing. A key without a value or a
// non-name key is dropped, a repeated key keeps its last value, and "12 0 obj" reads only the
// number.
TEST(PdfParser, ReadsEachKindAsTheTextSays) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"  % note\n/Type", "name:Type"},
      {"% one\n  % two\r\n  /Type", "name:Type"},  // any run of blanks and comments
      {"<< >>", "<< >>"},
      {"<<>>", "hex:"},
      {"[ ]", "[ ]"},
      {"[]", "nil"},
      {"<< /A 1 /B >>", "<< /A 1 >>"},
      {"<< 1 2 >>", "<< >>"},
      {"<< /K 1 /K 2 >>", "<< /K 2 >>"},
      {"12 0 R", "ref:12,0"},
      {"12 0 obj", "num:12"},
      {"12.0 0 R", "num:12"},
      {"12 0R", "ref:12,0"},
      {"4294967296 0 R", "num:4294967296"},  // does not fit 32 bits: not a reference
      {"1 99999999999 R", "num:1"},
      {".5", "num:0.5"},
      {"5.", "num:5"},
      {"-", "num:0"},
      {"+5", "num:5"},
      {"-3.25", "num:-3.25"},
      {"1.2.3", "num:1.2"},
      {"123456789", "num:123456789"},
      {"3.1415926535", "num:3.141592653"},
      {"(a(b)c)", "lit:a(b)c"},
      {"(a\\)b)", "lit:a)b"},
      {"(a", "nil"},
      {"(x\\101y)", "lit:xAy"},
      {"(\\0053)", "lit:\x05" "3"},
      {"(\\777)", "lit:\xFF"},
      {"(\\q)", "lit:\\q"},
      {"(a\\\r\nb)", "lit:ab"},
      {"(a\r\nb)", "lit:a\nb"},
      {"(\\n\\t)", "lit:\n\t"},
      {"<48 65 6c 6C6F>", "hex:Hello"},
      {"<414>", "hex:A@"},
      {"<>", "hex:"},
      {"/A#20B", "name:A B"},
      {"/A#2", "name:A#2"},
      {"/", "name:"},
      {"/a/b", "name:a"},
      {"true]", "true"},
      {"trueX", "nil"},
      {"true", "true"},
      {"null", "null"},
      {"}", "nil"},
      {"", "nil"},
  };
  // The input text is streamed on failure so the failing row can be found in the table.
  for (const auto& c : cases) EXPECT_EQ(Read(c.text), c.expected) << "text: " << c.text;
}

TEST(PdfParser, NestingIsBounded) {
  // Ten thousand "[" read without exhausting the stack; the value stays writable.
  TPDFStructure store;
  // 10000 opening brackets then as many closing ones; the test asks only for some object back and
  // a ToText that does not throw.
  TPDFObject* deep = store.ParseObject(std::string(10000, '[') + std::string(10000, ']'));
  ASSERT_NE(deep, nullptr);
  EXPECT_NO_THROW(deep->ToText());
  // Inserting at position 0 with length 0 puts 3000 unclosed "<< /A " openers ahead of 18000
  // blanks, so the text ends without any closing marker.
  TPDFObject* dictionaries = store.ParseObject(std::string(3000 * 6, ' ').replace(0, 0, [] {
    std::string s;
    for (int i = 0; i < 3000; ++i) s += "<< /A ";
    return s;
  }()));
  ASSERT_NE(dictionaries, nullptr);
  EXPECT_NO_THROW(dictionaries->ToText());
}

TEST(PdfParser, EndOffsetAndNumberText) {
  TPDFStructure store;
  size_t end = 0;
  // Two leading spaces plus the 15 characters of the dictionary give 17, so end points at the
  // first byte of "stream".
  ASSERT_NE(ParsePdfObject(store, "  << /Length 5 >>stream", end), nullptr);
  EXPECT_EQ(end, 17u);
  EXPECT_DOUBLE_EQ(ParsePdfNumber("-0.5"), -0.5);
  // A trailing letter makes ParsePdfNumber give 0. The IsPdfNumber rows fix its current answers on
  // signs and dots, including true for empty text.
  EXPECT_DOUBLE_EQ(ParsePdfNumber("12a"), 0);
  EXPECT_TRUE(IsPdfNumber("-1-2"));
  EXPECT_FALSE(IsPdfNumber("1.2.3"));
  EXPECT_FALSE(IsPdfNumber("1-2"));
  EXPECT_TRUE(IsPdfNumber(""));
}

}  // namespace
}  // namespace kestrane
