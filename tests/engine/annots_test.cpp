/*
 * Checks that the page tree's shared TPDFAnnots object follows page selection, and that its
 * page-number callback answers through the tree. Selecting a page with /Annots, given directly or
 * as an indirect reference, swaps in that page's array and keeps the index, tags and lists.
 * Selecting a page without /Annots clears all of them.
 */
#include <gtest/gtest.h>

#include "engine/pdf_annots.h"
#include "engine/pdf_document.h"
#include "engine/pdf_page_tree.h"
#include "tests/engine/page_test_helpers.h"

namespace kestrane {
namespace {

TEST(Annots, SelectionHandsOverOrResetsTheAnnotsArray) {
  TPDFDocument doc;
  doc.NewDocument();
  TPDFPageTree& tree = *doc.PageTree();
  tree.InsertPages(2, 1, 612, 792);
  tree.InsertPages(3, 1, 612, 792);
  TPDFStructure& s = doc.Store();
  TPDFArray* first = s.NewEmptyArray();
  TPDFArray* third = s.NewEmptyArray();
  // Pages 1 and 3 get an /Annots array and page 2 gets none, so the selections below cover each
  // case.
  tree.GetPage(1)->SetValue("Annots", first);
  tree.GetPage(3)->SetValue("Annots", doc.AddObjectRef(third));  // resolved on selection

  tree.SelectPage(1);
  TPDFAnnots& annots = tree.Annots();
  EXPECT_EQ(annots.AnnotsArray(), first);
  // These values are set only so that the later selections can show which state survives a page
  // change.
  annots.SetCurrentIndex(2);
  annots.Tags().push_back({7, "tag"});
  annots.FirstList().push_back({});

  // Another page with /Annots: the array changes, the lists and the index stay.
  tree.SelectPage(3);
  EXPECT_EQ(annots.AnnotsArray(), third);
  EXPECT_EQ(annots.CurrentIndex(), 2);
  EXPECT_EQ(annots.Tags().size(), 1u);

  // A page without /Annots resets everything.
  tree.SelectPage(2);
  EXPECT_EQ(annots.AnnotsArray(), nullptr);
  EXPECT_EQ(annots.CurrentIndex(), -1);
  EXPECT_TRUE(annots.Tags().empty());
  EXPECT_TRUE(annots.FirstList().empty());
  EXPECT_TRUE(annots.SecondList().empty());
}

TEST(Annots, PageNumberCallbackAsksThePageTree) {
  TPDFDocument doc;
  doc.NewDocument();
  TPDFPageTree& tree = *doc.PageTree();
  tree.InsertPages(2, 1, 612, 792);
  // The callback must map this reference back to 2, the position the page was just inserted at.
  TPDFIndRef* second = tree.PageReference();
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(tree.Annots().on_page_number);
  EXPECT_EQ(tree.Annots().on_page_number(second), 2);
}

}  // namespace
}  // namespace kestrane
