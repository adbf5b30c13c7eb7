/*
 * Tests TWideStringCollection, checking sorted lookup, the duplicate policies and ownership of
 * attached objects, with the same expectations as the squad collection.
 */
#include <gtest/gtest.h>

#include <string>

#include "firstpass/wide_string_collection.h"

namespace kestrane::firstpass {
namespace {

// Sorting keeps "a" before "b". A failed Find reports where the text would be inserted, and
// case-insensitive matching finds "B".
TEST(WideStringCollection, SortedFindAndDuplicates) {
  TWideStringCollection list;
  list.sorted = true;
  list.Add(u"b");
  list.Add(u"a");
  int index = -1;
  EXPECT_TRUE(list.Find(u"b", index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(list.Find(u"ab", index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(list.Find(u"B", index));
  list.case_sensitive = false;
  EXPECT_TRUE(list.Find(u"B", index));
  EXPECT_EQ(index, 1);

  // Duplicates are ignored by default and added under kAccept. kError throws EListError without
  // changing the count.
  list.Add(u"b");  // ignored
  EXPECT_EQ(list.Count(), 2);
  list.duplicates = TWideStringCollection::kAccept;
  list.Add(u"b");
  EXPECT_EQ(list.Count(), 3);
  EXPECT_TRUE(list.Find(u"b", index));
  EXPECT_EQ(index, 1);
  list.duplicates = TWideStringCollection::kError;
  EXPECT_THROW(list.Add(u"a"), EListError);
  EXPECT_EQ(list.Count(), 3);
}

// Owned objects follow their strings through Sort. Delete frees one object, and destroying the
// list frees the other.
TEST(WideStringCollection, OwnedObjectsAreFreed) {
  struct Counted : TCollectionObject {
    explicit Counted(int& count) : n(count) { ++n; }
    ~Counted() override { --n; }
    int& n;
  };
  int alive = 0;
  {
    TWideStringCollection list;
    list.owns_objects = true;
    list.AddObject(u"z", new Counted(alive));
    list.AddObject(u"y", new Counted(alive));
    list.Sort();
    EXPECT_EQ(list.Strings(0), u"y");
    list.Delete(0);
    EXPECT_EQ(alive, 1);
  }
  EXPECT_EQ(alive, 0);
}

}  // namespace
}  // namespace kestrane::firstpass
