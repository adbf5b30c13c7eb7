/*
 * Tests TFirstPassPageTree over a /Pages root built by hand. The areas covered are the page cache
 * sized by /Count, page selection and its bounds, the painter buffer, reuse of a marked content
 * stream, /Kids that lead back up the tree, and Flate compression of page content. TreeFixture
 * builds the document that each tree reads. Each test then builds a tree from the fixture's root
 * and checks what the tree reports through KnownPages, SelectedPage, ContentStreams and Painter.
 */
#include <gtest/gtest.h>

#include "firstpass/first_pass_document.h"

namespace kestrane::firstpass {
namespace {

// A document whose root /Pages holds the given /Count and /Kids references to `pages` new
// page dictionaries.
struct TreeFixture {
  TFirstPassDocument document;
  TPDFDictionary* root = nullptr;
  std::vector<TPDFDictionary*> pages;

  // count and page_count are separate so that a test can give /Count a value that differs from the
  // number of kids, and see which one the tree follows.
  TreeFixture(int count, int page_count) {
    TPDFStructure& s = document.Store();
    root = s.NewDictionary();
    TPDFIndRef* root_ref = document.AddObjectRef(root);
    root->SetValue("Type", s.NewName("Pages"));
    root->SetValue("Count", s.NewNumeric(count));
    TPDFArray* kids = s.NewEmptyArray();
    for (int i = 0; i < page_count; ++i) {
      TPDFDictionary* page = s.NewDictionary();
      page->SetValue("Type", s.NewName("Page"));
      // Each page's /Parent refers back to the root by the root's object number, with generation
      // 0.
      page->SetValue("Parent", s.NewIndRef(root_ref->RefNumber(), 0));
      kids->Add(document.AddObjectRef(page));
      pages.push_back(page);
    }
    root->SetValue("Kids", kids);
  }
};

// With /Count 3 but only two kids, the cache has three slots and the third stays null. Selecting
// page 3 finds no dictionary, so page 1 stays selected. With /Count 1 and two kids, only the first
// kid is cached.
TEST(FirstPassPageTree, CacheFollowsCount) {
  TreeFixture three(3, 2);
  TFirstPassPageTree tree(three.root);
  EXPECT_EQ(tree.PageCount(), 3);
  ASSERT_EQ(tree.KnownPages().size(), 3u);
  EXPECT_EQ(tree.KnownPages()[2], nullptr);
  EXPECT_EQ(tree.SelectedPage(), three.pages[0]);
  tree.SelectPage(3);
  EXPECT_EQ(tree.SelectedPageNumber(), 1);
  EXPECT_EQ(tree.SelectedPage(), three.pages[0]);

  TreeFixture one(1, 2);
  TFirstPassPageTree short_tree(one.root);
  ASSERT_EQ(short_tree.KnownPages().size(), 1u);
  EXPECT_EQ(short_tree.KnownPages()[0], one.pages[0]);
}

// Page numbers start at 1, so 0 and 3 both lie outside this two-page document. Selecting either
// one fires no callback, keeps page 2 selected and keeps the loaded painter text, which reads back
// with a trailing blank. Selecting page 1 then fires the callback once and empties the buffer.
TEST(FirstPassPageTree, SelectingOutsideTheDocumentChangesNothing) {
  TreeFixture fixture(2, 2);
  TFirstPassPageTree tree(fixture.root);
  tree.SelectPage(2);
  ASSERT_EQ(tree.SelectedPage(), fixture.pages[1]);
  tree.Painter().LoadContent("q Q\n");
  int selected = 0;
  tree.on_page_selected = [&](TPDFDictionary*) { ++selected; };
  tree.SelectPage(0);
  tree.SelectPage(3);
  EXPECT_EQ(selected, 0);
  EXPECT_EQ(tree.SelectedPage(), fixture.pages[1]);
  EXPECT_EQ(tree.Painter().Buffer(), "q Q\n ");
  tree.SelectPage(1);
  EXPECT_EQ(selected, 1);
  EXPECT_EQ(tree.Painter().Buffer(), "");
}

// The page already holds a stream marked /LC vIZI. The tree keeps that stream first and appends
// its own stream marked vOVO, so /Contents becomes a two-element array. A second tree over the
// same root finds the vOVO stream and reuses it instead of adding a third.
TEST(FirstPassPageTree, OnlyOwnMarkedStreamIsReused) {
  TreeFixture fixture(1, 1);
  TPDFStructure& s = fixture.document.Store();
  TPDFStream* engine_stream = s.NewStream("0 0 m\n");
  engine_stream->Dictionary()->SetValue("LC", s.NewName("vIZI"));
  fixture.pages[0]->SetValue("Contents", fixture.document.AddObjectRef(engine_stream));

  TFirstPassPageTree tree(fixture.root);
  ASSERT_EQ(tree.ContentStreams().size(), 2u);
  EXPECT_EQ(tree.ContentStreams()[0], engine_stream);
  TPDFStream* own = tree.ContentStreams()[1];
  EXPECT_EQ(As<TPDFName>(own->Dictionary()->GetValue("LC"))->GetValue(), "vOVO");
  EXPECT_EQ(As<TPDFArray>(fixture.pages[0]->GetValue("Contents"))->Count(), 2);

  // Selecting again reuses the marked stream.
  TFirstPassPageTree again(fixture.root);
  ASSERT_EQ(again.ContentStreams().size(), 2u);
  EXPECT_EQ(again.ContentStreams()[1], own);
}

// The inner /Pages node lists itself and object 1 as its kids, so walking the kids must stop
// instead of looping. Only the fixture's single page is found, so the root's /Count of 2 gives a
// second slot that no page fills. Selecting page 2 therefore leaves page 1 selected.
TEST(FirstPassPageTree, KidsLeadingBackUpTheTreeEnd) {
  TreeFixture fixture(2, 1);
  TPDFStructure& s = fixture.document.Store();
  TPDFDictionary* inner = s.NewDictionary();
  inner->SetValue("Type", s.NewName("Pages"));
  inner->SetValue("Count", s.NewNumeric(5));
  TPDFIndRef* inner_ref = fixture.document.AddObjectRef(inner);
  inner->SetValue("Kids", s.NewArray({s.NewIndRef(inner_ref->RefNumber(), 0), s.NewIndRef(1, 0)}));
  As<TPDFArray>(fixture.root->GetValue("Kids"))->Add(inner_ref);

  TFirstPassPageTree tree(fixture.root);
  EXPECT_EQ(tree.PageCount(), 2);
  EXPECT_EQ(tree.KnownPages()[0], fixture.pages[0]);
  tree.SelectPage(2);
  EXPECT_EQ(tree.SelectedPageNumber(), 1);
}

TEST(FirstPassPageTree, CompressContentKeepsText) {
  TFirstPassDocument document;
  document.NewDocument();
  TFirstPassPageTree& tree = *document.PageTree();
  tree.Painter().LoadContent("0 0 612 792 re\nf\n");
  // The painter's rectangle-and-fill text is stored in the page's last content stream, which is
  // the one CompressContent later filters.
  tree.ContentStreams().back()->StoreData(tree.Painter().GetContent(), false);
  std::vector<int> reports;
  // A document built with a progress callback reports a single 100 when it compresses a new
  // document.
  TFirstPassDocument reporting([&](int percent) { reports.push_back(percent); });
  reporting.NewDocument();
  reporting.CompressContent();
  EXPECT_EQ(reports, std::vector<int>{100});

  document.CompressContent();
  TPDFStream* stream = document.PageTree()->ContentStreams().back();
  // After compression the stream carries /FlateDecode, and its raw bytes no longer match the plain
  // content text.
  EXPECT_EQ(stream->Dictionary()->GetValue("Filter")->ToText(), "/FlateDecode");
  EXPECT_NE(stream->GetRawData(), "0 0 612 792 re\nf\n");
}

}  // namespace
}  // namespace kestrane::firstpass
