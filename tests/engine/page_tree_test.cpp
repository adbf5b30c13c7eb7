/*
 * Checks TPDFPageTree through TPDFDocument. Each test builds or edits a page tree in the
 * document's store and calls RebuildPageTree whenever it changes /Kids or /Count directly. It then
 * selects pages and checks what selection, insertion, sizing, content storage and resource
 * addition wrote into the dictionaries. BuildNested gives four pages under three root kids, so
 * lookups cannot index /Kids by page number. The selected page's content streams feed the tree's
 * painter, and StoreContent writes the painter back into the last of them.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <climits>

#include "codecs/flate.h"
#include "engine/pdf_document.h"
#include "engine/pdf_page_tree.h"
#include "tests/engine/page_test_helpers.h"

namespace kestrane {
namespace {

using test::AddKid;
using test::MakeNode;
using test::MakePage;
using test::MakeStream;
using test::RefTo;
using test::Trimmed;

// Root kids: P1, N(P2, P3), P4 — four pages, three kids, so pages are found by walking.
struct NestedTree {
  // Dictionaries as created in the document, compared by identity with what the tree returns.
  TPDFDictionary* root;
  TPDFDictionary* node;
  TPDFDictionary* pages[4];
};

// Page 1 and page 4 are root kids with the node added between them, so document order is P1, P2,
// P3, P4. The node's /Count of 2 and the root's 4 match what they hold. Pages get their parent
// when made and are added as kids afterwards.
NestedTree BuildNested(TPDFDocument& doc) {
  doc.NewDocument();
  NestedTree t{};
  t.root = doc.PagesDictionary();
  t.root->SetValue("Kids", doc.Store().NewEmptyArray());
  t.root->SetValue("Count", doc.Store().NewNumeric(4));
  t.node = MakeNode(doc, t.root, 2);
  t.pages[0] = MakePage(doc, t.root);
  t.pages[1] = MakePage(doc, t.node);
  t.pages[2] = MakePage(doc, t.node);
  t.pages[3] = MakePage(doc, t.root);
  AddKid(doc, t.root, t.pages[0]);
  AddKid(doc, t.root, t.node);
  AddKid(doc, t.node, t.pages[1]);
  AddKid(doc, t.node, t.pages[2]);
  AddKid(doc, t.root, t.pages[3]);
  // Rebuilds once after every edit, so the tree reads the finished /Kids and /Count.
  doc.RebuildPageTree();
  return t;
}

// Inflates into a 4096-byte buffer. size goes in as the capacity and comes back as the inflated
// length, so out is cut to it. Any zlib failure, including output longer than 4096 bytes, gives
// the text "(not flate)", which no expected content equals.
std::string Unpack(const std::string& data) {
  std::string out(4096, '\0');
  uLongf size = out.size();
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                 data.size()) != Z_OK)
    return "(not flate)";
  out.resize(size);
  return out;
}

// As gives null when /Contents is not an array, so callers assert before use.
TPDFArray* ContentsOf(TPDFDictionary* page) { return As<TPDFArray>(page->GetValue("Contents", true)); }

// Trimmed is needed because the painter's content ends in a newline even when nothing was drawn.
TEST(PageTree, NewDocumentSelectsPageOneWithAnEmptyMarkedStream) {
  TPDFDocument doc;
  doc.NewDocument();
  TPDFPageTree& tree = *doc.PageTree();
  EXPECT_EQ(tree.PageCount(), 1);
  EXPECT_EQ(tree.SelectedPageNumber(), 1);
  TPDFArray* contents = ContentsOf(tree.SelectedPage());
  ASSERT_NE(contents, nullptr);
  ASSERT_EQ(contents->Count(), 1);
  auto* stream = As<TPDFStream>(Resolve(contents->GetItem(0)));
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->Dictionary()->GetValue("LC")->ToText(), "/vIZI");
  ASSERT_EQ(tree.ContentStreams().size(), 1u);
  EXPECT_EQ(tree.ContentStreams()[0], stream);
  EXPECT_EQ(Trimmed(tree.Painter().GetContent()), "");
}

// GetPage also moves the walk: Parent() reports the parent of the page located last, the node
// after page 2 and the root after page 4. Numbers outside 1..Count give null.
TEST(PageTree, FlatAndNestedTreesLocateEveryPage) {
  TPDFDocument doc;
  NestedTree t = BuildNested(doc);
  TPDFPageTree& tree = *doc.PageTree();
  EXPECT_EQ(tree.GetPage(2), t.pages[1]);
  EXPECT_EQ(tree.Parent(), t.node);
  EXPECT_EQ(tree.GetPage(3), t.pages[2]);
  EXPECT_EQ(tree.GetPage(4), t.pages[3]);
  EXPECT_EQ(tree.Parent(), t.root);
  EXPECT_EQ(tree.GetPage(1), t.pages[0]);
  EXPECT_EQ(tree.GetPage(0), nullptr);
  EXPECT_EQ(tree.GetPage(5), nullptr);

  // The same pages flat: /Kids holds exactly /Count items, page n is item n-1.
  TPDFArray* flat = doc.Store().NewEmptyArray();
  // Only /Kids changes here. Pages 2 and 3 keep /Parent pointing at the node, and lookup still
  // finds every page by its position.
  for (auto* page : t.pages) flat->Add(RefTo(doc, page));
  t.root->SetValue("Kids", flat);
  doc.RebuildPageTree();
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(doc.PageTree()->GetPage(n), t.pages[n - 1]) << n;
}

// Cycles through /Kids and /Parent must neither hang nor be counted as pages.
TEST(PageTree, LoopsInKidsAndParentChainsEnd) {
  TPDFDocument doc;
  doc.NewDocument();
  TPDFDictionary* root = doc.PagesDictionary();
  root->SetValue("Count", doc.Store().NewNumeric(3));
  root->SetValue("Kids", doc.Store().NewEmptyArray());
  // The node's /Count of 5 and the root's 3 both claim more pages than can be reached.
  TPDFDictionary* node = MakeNode(doc, root, 5);
  node->SetValue("Parent", RefTo(doc, node));  // its own parent
  TPDFDictionary* page = MakePage(doc, node);
  AddKid(doc, root, node);
  AddKid(doc, node, node);  // a node holding itself
  AddKid(doc, node, root);  // and the root
  AddKid(doc, node, page);
  doc.RebuildPageTree();
  TPDFPageTree& tree = *doc.PageTree();
  // Only one page is reachable, so page 2 of the claimed 3 is null.
  EXPECT_EQ(tree.GetPage(1), page);
  EXPECT_EQ(tree.GetPage(2), nullptr);
  EXPECT_EQ(tree.SelectedPageNumber(), 1);
  EXPECT_EQ(tree.PageWidth(), 612);  // the /Parent loop holds no /MediaBox
  tree.InsertPages(2, 1, 100, 100);  // raises the counts up a looping /Parent chain
  // The node's count rises by exactly one, so the climb up the looping chain visits it once.
  EXPECT_EQ(node->GetInteger("Count", 0), 6);
  // The inserted page becomes the selection.
  EXPECT_EQ(tree.SelectedPageNumber(), 2);
}

// The root claims INT_MAX pages while holding one. PageCount reports the raw value, but far pages
// come back null. SelectPage on a page it cannot find leaves page 1 selected.
TEST(PageTree, UntrustedCountDoesNotSizeAnythingOrLoopLong) {
  TPDFDocument doc;
  doc.NewDocument();
  doc.PagesDictionary()->SetValue("Count", doc.Store().NewNumeric(INT_MAX));
  doc.RebuildPageTree();
  TPDFPageTree& tree = *doc.PageTree();
  EXPECT_EQ(tree.PageCount(), INT_MAX);
  EXPECT_EQ(tree.SelectedPageNumber(), 1);
  EXPECT_EQ(tree.GetPage(INT_MAX), nullptr);
  tree.SelectPage(INT_MAX - 1);
  EXPECT_EQ(tree.SelectedPageNumber(), 1);
  std::vector<int> progress;
  doc.on_progress = [&](int percent) { progress.push_back(percent); };
  EXPECT_TRUE(doc.CompressContent());
  // Progress reports only 0 and 100, not one step per claimed page.
  EXPECT_EQ(progress, (std::vector<int>{0, 100}));
  // Object 99 is not in the tree, and a reference that is not found gives page number 0.
  TPDFIndRef* unknown = doc.Store().NewIndRef(99, 0);
  EXPECT_EQ(tree.PageNumberOf(unknown), 0);
}

// Selecting an invalid number (0, 2 on a one-page document, or -1) keeps page 1 but still reloads
// the painter from its last stream, dropping the unsaved text.
TEST(PageTree, ReselectingReloadsThePainterFromTheLastStream) {
  TPDFDocument doc;
  doc.NewDocument();
  TPDFPageTree& tree = *doc.PageTree();
  tree.Painter().LoadContent("0 0 1 rg");
  tree.StoreContent();
  EXPECT_EQ(Trimmed(tree.ContentStreams().back()->GetRawData()), "0 0 1 rg");
  for (int number : {0, 2, -1}) {
    tree.Painter().LoadContent("unsaved");
    tree.SelectPage(number);
    EXPECT_EQ(tree.SelectedPageNumber(), 1);
    EXPECT_EQ(Trimmed(tree.Painter().GetContent()), "0 0 1 rg") << number;
  }
}

// A page's last stream is continued only if its /LC marker is a name, it holds at most 500000
// bytes, and it is either unfiltered or flate that inflates. Otherwise a new marked stream is
// appended, and StoreContent writes only to that one.
TEST(PageTree, LastStreamIsContinuedOnlyWhenMarkedSmallAndReadable) {
  struct Case {
    const char* label;
    std::string data;
    int marker;  // 0 none, 1 name, 2 string
    const char* filter;
    bool reused;
  };
  // Valid flate, so the reused case must show the painter the inflated text, not the compressed
  // bytes.
  const std::string flate = DeflateString("1 0 0 rg\n");
  // The two size cases bracket the limit: 500000 bytes is reused, one byte more is not.
  const Case cases[] = {
      {"500000 bytes", std::string(500000, 'a'), 1, nullptr, true},
      {"500001 bytes", std::string(500001, 'a'), 1, nullptr, false},
      {"no marker", "q\n", 0, nullptr, false},
      {"marker as string", "q\n", 2, nullptr, false},
      {"flate", flate, 1, "FlateDecode", true},
      {"broken flate", "not flate data", 1, "FlateDecode", false},
      {"filter not decoded", "\xff\xd8\xff", 1, "DCTDecode", false},
  };
  for (const Case& c : cases) {
    TPDFDocument doc;
    doc.NewDocument();
    TPDFPageTree& tree = *doc.PageTree();
    // Marker 1 asks MakeStream for the name form. Marker 2 adds the same text as a string, which
    // does not count.
    TPDFStream* stream = MakeStream(doc, c.data, c.marker == 1);
    if (c.marker == 2) stream->Dictionary()->SetValue("LC", doc.Store().NewString("vIZI"));
    if (c.filter) stream->Dictionary()->SetValue("Filter", doc.Store().NewName(c.filter));
    // The new /Contents is read when page 1 is selected again.
    tree.SelectedPage()->SetValue("Contents", doc.Store().NewArray({RefTo(doc, stream)}));
    tree.SelectPage(1);
    const auto& streams = tree.ContentStreams();
    if (c.reused) {
      ASSERT_EQ(streams.size(), 1u) << c.label;
      EXPECT_EQ(streams[0], stream) << c.label;
      // Filtered streams are compared by their decoded text, unfiltered ones by their raw data.
      EXPECT_EQ(Trimmed(tree.Painter().GetContent()), c.filter ? "1 0 0 rg" : c.data) << c.label;
    } else {
      ASSERT_EQ(streams.size(), 2u) << c.label;
      EXPECT_EQ(streams[0], stream) << c.label;
      EXPECT_EQ(streams[1]->Dictionary()->GetValue("LC")->ToText(), "/vIZI") << c.label;
      EXPECT_EQ(Trimmed(tree.Painter().GetContent()), "") << c.label;
      tree.Painter().LoadContent("0 g\n");
      tree.StoreContent();
      EXPECT_EQ(stream->GetRawData(), c.data) << c.label << ": the old stream is never overwritten";
      EXPECT_EQ(Trimmed(streams[1]->GetRawData()), "0 g") << c.label;
    }
  }
}

// On selection, /Contents becomes an array of stream references. A missing /Contents gets one new
// reference, a single reference is wrapped with a new marked stream after it, and a non-stream
// item gives way to a stream.
TEST(PageTree, ContentsAreMadeAnArrayOfStreams) {
  TPDFDocument doc;
  NestedTree t = BuildNested(doc);
  TPDFPageTree& tree = *doc.PageTree();
  // Page 1 had no /Contents: one new marked stream.
  TPDFArray* contents = ContentsOf(t.pages[0]);
  ASSERT_NE(contents, nullptr);
  ASSERT_EQ(contents->Count(), 1);
  EXPECT_EQ(contents->GetItem(0)->Kind(), TPDFKind::IndRef);

  // A reference to one stream becomes an array holding that reference, plus a marked stream.
  TPDFStream* single = MakeStream(doc, "q Q\n", false);
  t.pages[1]->SetValue("Contents", RefTo(doc, single));
  // A non-stream item is replaced by a new stream.
  t.pages[2]->SetValue("Contents", doc.Store().NewArray({doc.Store().NewNumeric(7), RefTo(doc, MakeStream(doc, "", true))}));
  tree.SelectPage(2);
  contents = ContentsOf(t.pages[1]);
  ASSERT_NE(contents, nullptr);
  ASSERT_EQ(contents->Count(), 2);
  EXPECT_EQ(Resolve(contents->GetItem(0)), single);
  // The wrapped stream is unmarked, so a second, marked stream follows it.
  EXPECT_EQ(tree.ContentStreams().size(), 2u);
  tree.SelectPage(3);
  contents = ContentsOf(t.pages[2]);
  ASSERT_EQ(contents->Count(), 2);
  EXPECT_NE(As<TPDFStream>(Resolve(contents->GetItem(0))), nullptr);
  EXPECT_EQ(tree.ContentStreams().size(), 2u);
}

// Size comes from the first /MediaBox on the page or up its /Parent chain. With none found, 612 x
// 792 is used and written onto the page.
TEST(PageTree, MissingMediaBoxReadsTheDefaultAndWritesIt) {
  TPDFDocument doc;
  NestedTree t = BuildNested(doc);
  TPDFPageTree& tree = *doc.PageTree();
  EXPECT_EQ(tree.PageWidth(), 612);
  EXPECT_EQ(tree.PageHeight(), 792);
  ASSERT_NE(t.pages[0]->GetValue("MediaBox"), nullptr);
  EXPECT_EQ(t.pages[0]->GetValue("MediaBox")->ToText(), "[ 0 0 612 792 ]");

  // An ancestor's box is inherited and not copied onto the page.
  t.node->SetValue("MediaBox", doc.Store().NewIntegerArray({10, 20, 210, 120}));
  tree.SelectPage(2);
  EXPECT_EQ(tree.PageWidth(), 200);
  EXPECT_EQ(tree.PageHeight(), 100);
  EXPECT_EQ(t.pages[1]->GetValue("MediaBox"), nullptr);

  // A page that reaches no box through /Parent takes the root's /MediaBox as default size.
  t.root->SetValue("MediaBox", doc.Store().NewIntegerArray({0, 0, 300, 500}));
  // Without /Parent, page 4 reaches no ancestor. The root's box then serves as the default and,
  // unlike an inherited box, is written onto the page.
  t.pages[3]->RemoveKey("Parent");
  tree.SelectPage(4);
  EXPECT_EQ(tree.PageWidth(), 300);
  EXPECT_EQ(t.pages[3]->GetValue("MediaBox")->ToText(), "[ 0 0 300 500 ]");
}

// The setters write both /MediaBox and /CropBox as [0 0 w h]. The size is cached, so a direct edit
// of /MediaBox shows only after the page is selected again.
TEST(PageTree, SetPageSizeWritesMediaBoxAndCropBox) {
  TPDFDocument doc;
  doc.NewDocument();
  TPDFPageTree& tree = *doc.PageTree();
  tree.SetPageWidth(300);
  tree.SetPageHeight(400);
  TPDFDictionary* page = tree.SelectedPage();
  EXPECT_EQ(page->GetValue("MediaBox")->ToText(), "[ 0 0 300 400 ]");
  EXPECT_EQ(page->GetValue("CropBox")->ToText(), "[ 0 0 300 400 ]");
  page->SetValue("MediaBox", doc.Store().NewIntegerArray({0, 0, 1, 1}));
  EXPECT_EQ(tree.PageWidth(), 300);  // cached until the next selection
  EXPECT_EQ(tree.PageHeight(), 400);
  tree.SelectPage(1);
  EXPECT_EQ(tree.PageWidth(), 1);
  // The edited boxes must still save to a file that passes the helper's checks.
  test::TempDir dir;
  std::string report;
  EXPECT_TRUE(test::SavesClean(doc, dir, &report)) << report;

  // Both sides at once leave the page as the two calls one after the other do.
  TPDFDocument other;
  other.NewDocument();
  other.PageTree()->SetPageSize(300, 400);
  TPDFDocument two_calls;
  two_calls.NewDocument();
  two_calls.PageTree()->SetPageWidth(300);
  two_calls.PageTree()->SetPageHeight(400);
  // SetPageSize and the two single setters must give identical page dictionaries.
  EXPECT_EQ(other.PageTree()->SelectedPage()->ToText(), two_calls.PageTree()->SelectedPage()->ToText());
  EXPECT_EQ(other.PageTree()->PageWidth(), 300);
  EXPECT_EQ(other.PageTree()->PageHeight(), 400);
}

// PageCount() + 1 appends after the last page. The root gains a second kid, and the new page is
// selected with an empty painter. It gets the default box and its /Parent points at the root,
// object 1.
TEST(PageTree, AppendingAPageToAOnePageDocument) {
  TPDFDocument doc;
  doc.NewDocument();
  TPDFPageTree& tree = *doc.PageTree();
  tree.Painter().LoadContent("0 0 1 rg\n0 0 100 100 re\nf\n");
  tree.StoreContent();
  tree.InsertPages(tree.PageCount() + 1, 1, tree.PageWidth(), tree.PageHeight());
  TPDFDictionary* root = doc.PagesDictionary();
  EXPECT_EQ(root->GetInteger("Count", 0), 2);
  auto* kids = As<TPDFArray>(root->GetValue("Kids", true));
  ASSERT_EQ(kids->Count(), 2);
  TPDFDictionary* page = tree.SelectedPage();
  EXPECT_EQ(tree.SelectedPageNumber(), 2);
  EXPECT_EQ(Resolve(kids->GetItem(1)), page);
  EXPECT_EQ(Trimmed(tree.Painter().GetContent()), "");
  EXPECT_EQ(page->GetValue("Parent")->ToText(), "1 0 R");
  EXPECT_EQ(page->GetValue("MediaBox")->ToText(), "[ 0 0 612 792 ]");
  // The page object is created before its content stream, so its object number is lower.
  EXPECT_LT(page->ObjectNumber(), tree.ContentStreams().back()->ObjectNumber());
  EXPECT_EQ(tree.PageNumberOf(As<TPDFIndRef>(kids->GetItem(1))), 2);
  test::TempDir dir;
  std::string report;
  EXPECT_TRUE(test::SavesClean(doc, dir, &report)) << report;
}

// The cache is filled first, so the numbers checked afterwards show that insertion keeps cached
// positions right.
TEST(PageTree, InsertingInsideANestedTreeKeepsNumbersConsistent) {
  TPDFDocument doc;
  NestedTree t = BuildNested(doc);
  TPDFPageTree& tree = *doc.PageTree();
  for (int n = 1; n <= 4; ++n) tree.SelectPage(n);  // fill the cache
  // Number 3 lands in the node after page 2, raising the node's /Count from 2 to 3 and the root's
  // from 4 to 5.
  tree.InsertPages(3, 1, 200, 100);  // after page 2, inside the node
  EXPECT_EQ(t.node->GetInteger("Count", 0), 3);
  EXPECT_EQ(t.root->GetInteger("Count", 0), 5);
  TPDFDictionary* added = tree.SelectedPage();
  EXPECT_EQ(tree.SelectedPageNumber(), 3);
  EXPECT_EQ(added->GetValue("Parent")->ToText(), RefTo(doc, t.node)->ToText());
  EXPECT_EQ(As<TPDFArray>(t.node->GetValue("Kids"))->Count(), 3);
  tree.SelectPage(4);
  EXPECT_EQ(tree.SelectedPage(), t.pages[2]);
  tree.SelectPage(5);
  EXPECT_EQ(tree.SelectedPage(), t.pages[3]);

  // The former first page moves to 2 and the last to 6.
  tree.InsertPages(1, 1, 200, 100);  // at the front of the root's kids
  EXPECT_EQ(t.root->GetInteger("Count", 0), 6);
  EXPECT_EQ(tree.SelectedPageNumber(), 1);
  tree.SelectPage(2);
  EXPECT_EQ(tree.SelectedPage(), t.pages[0]);
  EXPECT_EQ(tree.GetPage(6), t.pages[3]);
}

// Only unfiltered streams are compressed and given /Filter /FlateDecode. Streams already filtered,
// broken, or using a filter that is not decoded keep their bytes unchanged.
TEST(PageTree, CompressPageContentOnlyTouchesStreamsItCanDecode) {
  struct Case {
    const char* label;
    std::string data;
    std::vector<const char*> filters;  // empty: no /Filter; one: a name; more: an array
    bool as_array;
    bool recompressed;
  };
  const std::string text = "0 0 1 rg\n0 0 10 10 re\nf\n";
  const std::string flate = DeflateString(text);
  const Case cases[] = {
      {"no filter", text, {}, false, true},
      {"flate name", flate, {"FlateDecode"}, false, false},
      {"flate array of one", flate, {"FlateDecode"}, true, false},
      {"broken flate", "garbage", {"FlateDecode"}, false, false},
      {"filter not decoded", "\xff\xd8", {"DCTDecode"}, false, false},
      {"flate with a filter not decoded", flate, {"FlateDecode", "DCTDecode"}, true, false},
  };
  TPDFDocument doc;
  doc.NewDocument();
  TPDFPageTree& tree = *doc.PageTree();
  TPDFArray* contents = doc.Store().NewEmptyArray();
  std::vector<TPDFStream*> streams;
  for (const Case& c : cases) {
    TPDFStream* stream = MakeStream(doc, c.data, false);
    if (!c.filters.empty()) {
      TPDFObject* filter = nullptr;
      if (c.as_array) {
        TPDFArray* array = doc.Store().NewEmptyArray();
        for (const char* name : c.filters) array->Add(doc.Store().NewName(name));
        filter = array;
      } else {
        filter = doc.Store().NewName(c.filters[0]);
      }
      stream->Dictionary()->SetValue("Filter", filter);
    }
    contents->Add(RefTo(doc, stream));
    streams.push_back(stream);
  }
  tree.SelectedPage()->SetValue("Contents", contents);
  tree.SelectPage(1);
  // One stream per case, plus the marked stream appended because the last case stream is unmarked.
  ASSERT_EQ(tree.ContentStreams().size(), std::size(cases) + 1);
  tree.CompressPageContent();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    TPDFStream* stream = streams[i];
    if (c.recompressed) {
      EXPECT_EQ(stream->Dictionary()->GetValue("Filter")->ToText(), "/FlateDecode") << c.label;
      // Inflating the rewritten data must give back the original text.
      EXPECT_EQ(Unpack(stream->GetRawData()), text) << c.label;
    } else {
      EXPECT_EQ(stream->GetRawData(), c.data) << c.label;
    }
  }
}

// PageNumberOf must leave the selection where it was, whether it finds the page (3) or not; the
// node is no page and gives 0.
TEST(PageTree, PageNumberOfAReference) {
  TPDFDocument doc;
  NestedTree t = BuildNested(doc);
  TPDFPageTree& tree = *doc.PageTree();
  tree.SelectPage(2);
  // Kids and count differ: the document's search selects each page and comes back.
  EXPECT_EQ(tree.PageNumberOf(RefTo(doc, t.pages[2])), 3);
  EXPECT_EQ(tree.SelectedPageNumber(), 2);
  EXPECT_EQ(tree.PageNumberOf(RefTo(doc, t.node)), 0);
  EXPECT_EQ(tree.SelectedPageNumber(), 2);
}

// Resources go into the /Resources the selected page reaches. Page 2 has none of its own, so the
// node's shared dictionary gets /ExtGState /GS1 and the page stays without /Resources.
TEST(PageTree, ResourcesAreAddedToThePageOrItsParent) {
  TPDFDocument doc;
  NestedTree t = BuildNested(doc);
  TPDFPageTree& tree = *doc.PageTree();
  TPDFStructure& s = doc.Store();
  TPDFDictionary* shared = s.NewDictionary();
  t.node->SetValue("Resources", shared);
  tree.SelectPage(2);
  TPDFIndRef* first = s.NewIndRef(40, 0);
  tree.AddExtGStateResource("GS1", first);
  auto* states = As<TPDFDictionary>(shared->GetValue("ExtGState"));
  ASSERT_NE(states, nullptr);
  EXPECT_EQ(states->GetValue("GS1")->ToText(), "40 0 R");
  EXPECT_EQ(t.pages[1]->GetValue("Resources"), nullptr);

  // A different reference under the same name replaces it; another kind of value stays.
  tree.AddExtGStateResource("GS1", s.NewIndRef(41, 0));
  EXPECT_EQ(states->GetValue("GS1")->ToText(), "41 0 R");
  states->SetValue("GS2", s.NewName("Kept"));
  // GS2 holds a name, not a reference, so it is kept.
  tree.AddExtGStateResource("GS2", first);
  EXPECT_EQ(states->GetValue("GS2")->ToText(), "/Kept");

  // A /Resources that is not a dictionary is replaced on the page.
  t.pages[3]->SetValue("Resources", s.NewNumeric(3));
  tree.SelectPage(4);
  tree.AddExtGStateResource("GS3", first);
  auto* own = As<TPDFDictionary>(t.pages[3]->GetValue("Resources"));
  ASSERT_NE(own, nullptr);
  // The page's new dictionary is searched as text for the GS3 entry.
  EXPECT_EQ(own->GetValue("ExtGState")->ToText().find("/GS3 40 0 R") != std::string::npos, true);
}

}  // namespace
}  // namespace kestrane
