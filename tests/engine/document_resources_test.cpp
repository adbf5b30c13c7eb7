/*
 * Tests how TPDFDocument and TResourceNames make resource names, and how fonts, images,
 * transparency states, the open action and content compression end up in the page and root
 * dictionaries. Names must be the prefix plus eight lowercase hex digits. They must never repeat
 * within one document, even when the clock, random seed and counter repeat. Several tests end by
 * saving the document and requiring a clean report from test::SavesClean.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/pdf_document.h"
#include "engine/pdf_font.h"
#include "engine/pdf_image.h"
#include "engine/pdf_page_tree.h"
#include "engine/pdf_transparency.h"
#include "engine/resource_names.h"
#include "codecs/md5_digest.h"
#include "platform/clock_random.h"
#include "tests/engine/page_test_helpers.h"

namespace kestrane {
namespace {

using test::Trimmed;

TEST(DocumentResources, ANameAlreadyGivenIsDrawnAgainUntilItIsNew) {
  // The same text, as a random source that repeats itself gives it, makes a new name each time;
  // the first is the prefix and the first eight digits of the text's digest, as always.
  TResourceNames names;
  const std::string first = names.NewName("RiruvAZIIm", "same");
  EXPECT_EQ(first, "RiruvAZIIm" + MD5DigestToHex(MD5String("same")).substr(0, 8));
  std::set<std::string> given{first};
  for (int i = 0; i < 5; ++i) {
    const std::string again = names.NewName("RiruvAZIIm", "same");
    EXPECT_EQ(again.size(), first.size());
    // The prefix is ten characters long, so this checks that everything after it is lowercase hex.
    EXPECT_EQ(again.find_first_not_of("0123456789abcdef", 10), std::string::npos) << again;
    EXPECT_TRUE(given.insert(again).second) << again;
  }
  // Names of other prefixes never meet these, so their digits may repeat.
  EXPECT_EQ(names.NewName("RiruvAZIF", "same"), "RiruvAZIF" + first.substr(10));
  // After Clear the names given are forgotten, so the first draw repeats the first name.
  names.Clear();
  EXPECT_EQ(names.NewName("RiruvAZIIm", "same"), first);
}

TEST(DocumentResources, ADocumentNeverGivesANameTwice) {
  // Under a stopped clock, with the generator reseeded and the counter set back, the document
  // hashes the very text it hashed before: the name it gets is a new one all the same.
  platform::SetClockForTesting([] { return int64_t{1700000000000000}; });
  TPDFDocument doc;
  std::set<std::string> names;
  for (int i = 0; i < 3; ++i) {
    platform::SeedRandomForTesting(7);
    // Each round rebuilds the same hashed text, so a distinct name can only come from the document
    // remembering the names it gave.
    doc.name_counter = 0;
    EXPECT_TRUE(names.insert(doc.NewResourceName("RiruvAZIF")).second);
  }
  platform::SetClockForTesting(nullptr);
}

TPDFDictionary* SubDictionary(TPDFDictionary* holder, const std::string& key) {
  // A null holder gives null, so calls can be chained through dictionaries that may be missing.
  return holder ? As<TPDFDictionary>(holder->GetValue(key, true)) : nullptr;
}

TEST(DocumentResources, GeneratedNamesArePrefixAndEightHexDigits) {
  platform::SetClockForTesting([] { return int64_t{1700000000000000}; });  // one instant for all
  TPDFDocument doc;
  std::set<std::string> names;
  for (const char* prefix : {"RiruvAZIIm", "RiruvAZIF", "RiruvAZIGS"}) {
    for (int i = 0; i < 20; ++i) {
      const std::string name = doc.NewResourceName(prefix);
      const std::string tail = name.substr(std::string(prefix).size());
      EXPECT_EQ(name.rfind(prefix, 0), 0u) << name;
      EXPECT_EQ(tail.size(), 8u) << name;
      EXPECT_EQ(tail.find_first_not_of("0123456789abcdef"), std::string::npos) << name;
      names.insert(name);
    }
  }
  platform::SetClockForTesting(nullptr);
  // Twenty names for each of three prefixes are all distinct, and the counter advanced once per
  // name: 3 × 20 = 60.
  EXPECT_EQ(names.size(), 60u);
  EXPECT_EQ(doc.name_counter, 60);
}

TEST(DocumentResources, StandardFontsAreNewObjectsEachTime) {
  TPDFDocument doc;
  doc.NewDocument();
  TPDFFont* a = doc.AddStandardFont(4);
  TPDFFont* b = doc.AddStandardFont(4);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_NE(a->ResourceName(), b->ResourceName());
  EXPECT_EQ(a->Dictionary()->GetValue("BaseFont")->ToText(), "/Helvetica");
  EXPECT_EQ(doc.AddStandardFont(13)->Dictionary()->GetValue("BaseFont")->ToText(), "/ZapfDingbats");
  // Indexes 14 and -1 are refused with null and add no font. The count of 3 is a, b and the
  // ZapfDingbats font.
  EXPECT_EQ(doc.AddStandardFont(14), nullptr);
  EXPECT_EQ(doc.AddStandardFont(-1), nullptr);
  EXPECT_EQ(doc.FontCount(), 3);
  // GetFont counts from zero: index 1 is the second font added, and index 3 is past the three
  // held.
  EXPECT_EQ(doc.GetFont(1), b);
  EXPECT_EQ(doc.GetFont(3), nullptr);
  EXPECT_TRUE(doc.OwnsFont(a));

  TPDFPageTree& tree = *doc.PageTree();
  tree.AddFontResource(*a);
  // Adding the same font a second time still leaves one /Font entry, which points at the font's
  // indirect reference.
  tree.AddFontResource(*a);
  auto* fonts = SubDictionary(tree.PageResources(), "Font");
  ASSERT_NE(fonts, nullptr);
  EXPECT_EQ(fonts->Count(), 1);
  EXPECT_EQ(fonts->GetValue(a->ResourceName())->ToText(), a->Reference()->ToText());
  test::TempDir dir;
  std::string report;
  EXPECT_TRUE(test::SavesClean(doc, dir, &report)) << report;
}

TEST(DocumentResources, FormImageBringsItsResourcesToThePage) {
  TPDFDocument doc;
  doc.NewDocument();
  TPDFStructure& s = doc.Store();
  auto inner = std::make_shared<TPDFImage>(&s, doc.NewResourceName("RiruvAZIIm"));
  inner->reference = doc.AddObjectRef(s.NewStream("x"));
  TPDFImage form(&s, doc.NewResourceName("RiruvAZIIm"));
  form.reference = doc.AddObjectRef(s.NewStream("q Q"));
  auto font = std::make_shared<TPDFFont>(&s, doc.NewResourceName("RiruvAZIF"));
  font->SetStandardFont("Courier", 1);
  form.fonts.push_back(font.get());
  form.images.push_back(inner.get());
  TPDFTransparency state;
  state.alpha = 50;
  state.resource_name = "RiruvAZIGS00000000";
  // Object number 77 is arbitrary; the page's /ExtGState entry must print this reference as "77 0
  // R".
  state.reference = s.NewIndRef(77, 0);
  form.ext_gstates.push_back(&state);

  TPDFPageTree& tree = *doc.PageTree();
  // Adding the form image alone must bring its own XObject entry into the page resources. It must
  // also bring the nested image, the font and the graphics state.
  tree.AddImageResource(form);
  TPDFDictionary* resources = tree.PageResources();
  auto* xobjects = SubDictionary(resources, "XObject");
  ASSERT_NE(xobjects, nullptr);
  EXPECT_EQ(xobjects->GetValue(form.resource_name)->ToText(), form.reference->ToText());
  EXPECT_EQ(xobjects->GetValue(inner->resource_name)->ToText(), inner->reference->ToText());
  EXPECT_NE(SubDictionary(resources, "Font")->GetValue(font->ResourceName()), nullptr);
  EXPECT_EQ(SubDictionary(resources, "ExtGState")->GetValue("RiruvAZIGS00000000")->ToText(), "77 0 R");
}

TEST(DocumentResources, OneTransparencyStatePerAlphaSharedByPages) {
  TPDFDocument doc;
  doc.NewDocument();
  TPDFPageTree& tree = *doc.PageTree();
  tree.InsertPages(2, 1, 612, 792);
  tree.SelectPage(1);
  doc.SetTransparency(75);
  // A copy is taken so that the name and reference stay readable after later calls add states to
  // the vector.
  const TPDFTransparency state = doc.transparencies.at(0);
  const std::string line = "/" + state.resource_name + " gs";
  EXPECT_NE(Trimmed(tree.Painter().GetContent()).find(line), std::string::npos);
  tree.StoreContent();
  tree.SelectPage(2);
  // The same alpha on another page reuses the existing state. The vector still holds one entry,
  // and page 2 gets the same gs line.
  doc.SetTransparency(75);
  tree.StoreContent();
  ASSERT_EQ(doc.transparencies.size(), 1u);
  EXPECT_EQ(Trimmed(tree.Painter().GetContent()), line);

  auto* gs = As<TPDFDictionary>(Resolve(state.reference));
  ASSERT_NE(gs, nullptr);
  // Alpha 75 is written as 0.75 for both ca and CA, with /SMask /None.
  EXPECT_EQ(gs->GetValue("ca")->ToText(), "0.75");
  EXPECT_EQ(gs->GetValue("CA")->ToText(), "0.75");
  EXPECT_EQ(gs->GetValue("SMask")->ToText(), "/None");
  for (int page = 1; page <= 2; ++page) {
    tree.SelectPage(page);
    auto* states = SubDictionary(tree.PageResources(), "ExtGState");
    ASSERT_NE(states, nullptr) << page;
    EXPECT_EQ(states->GetValue(state.resource_name)->ToText(), state.reference->ToText()) << page;
    EXPECT_EQ(Trimmed(tree.Painter().GetContent()), line) << page;
  }

  // A new alpha makes a second state, and alpha 100 is written as 1.
  doc.SetTransparency(100);
  ASSERT_EQ(doc.transparencies.size(), 2u);
  EXPECT_EQ(As<TPDFDictionary>(Resolve(doc.transparencies[1].reference))->GetValue("ca")->ToText(), "1");
  tree.StoreContent();
  test::TempDir dir;
  std::string report;
  EXPECT_TRUE(test::SavesClean(doc, dir, &report)) << report;
}

TEST(DocumentResources, OpenActionDestinations) {
  TPDFDocument doc;
  doc.NewDocument();
  // Zoom -1 fits the page, and -2 fits its width at top 792. A positive zoom is a percentage at
  // the top-left corner, so 150 gives 1.5. Zoom 0 is written as 0, and 1601 gives a destination
  // with the page alone.
  const struct {
    int zoom;
    const char* destination;
  } cases[] = {
      {-1, "[ 2 0 R /Fit ]"},
      {-2, "[ 2 0 R /FitH 792 ]"},
      {150, "[ 2 0 R /XYZ 0 792 1.5 ]"},
      {0, "[ 2 0 R /XYZ 0 792 0 ]"},
      {1601, "[ 2 0 R ]"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(doc.SetOpenAction(1, c.zoom), 1);
    auto* action = SubDictionary(doc.RootDictionary(), "OpenAction");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->GetValue("Type")->ToText(), "/Action");
    EXPECT_EQ(action->GetValue("S")->ToText(), "/GoTo");
    EXPECT_EQ(action->GetValue("D")->ToText(), c.destination) << c.zoom;
  }
  // Page 0 and page 2 are refused with 0 and leave the last open action in place.
  EXPECT_EQ(doc.SetOpenAction(0, -1), 0);
  EXPECT_EQ(doc.SetOpenAction(2, -1), 0);
  EXPECT_EQ(SubDictionary(doc.RootDictionary(), "OpenAction")->GetValue("D")->ToText(), "[ 2 0 R ]");
  test::TempDir dir;
  std::string report;
  EXPECT_TRUE(test::SavesClean(doc, dir, &report)) << report;
}

TEST(DocumentResources, CompressContentCompressesEveryPageAndReportsProgress) {
  TPDFDocument doc;
  doc.NewDocument();
  TPDFPageTree& tree = *doc.PageTree();
  tree.InsertPages(2, 1, 612, 792);
  tree.InsertPages(3, 1, 612, 792);
  for (int page = 1; page <= 3; ++page) {
    tree.SelectPage(page);
    tree.Painter().LoadContent("0 0 1 rg\n10 10 100 100 re\nf");
    tree.StoreContent();
  }
  std::vector<int> progress;
  doc.on_progress = [&](int percent) { progress.push_back(percent); };
  EXPECT_TRUE(doc.CompressContent());
  // Three pages give one report each: 1·100/3 = 33, 2·100/3 = 66, and then 100.
  EXPECT_EQ(progress, (std::vector<int>{33, 66, 100}));
  for (int page = 1; page <= 3; ++page) {
    tree.SelectPage(page);
    TPDFStream* stream = tree.ContentStreams().back();
    EXPECT_EQ(stream->Dictionary()->GetValue("Filter")->ToText(), "/FlateDecode") << page;
    // The compressed stream is continued: the painter reads it back decoded.
    EXPECT_EQ(Trimmed(tree.Painter().GetContent()), "0 0 1 rg\n10 10 100 100 re\nf") << page;
  }
  test::TempDir dir;
  std::string report;
  EXPECT_TRUE(test::SavesClean(doc, dir, &report)) << report;
}

}  // namespace
}  // namespace kestrane
