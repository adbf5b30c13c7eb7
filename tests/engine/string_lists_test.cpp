/*
 * Tests two string lists that differ only in whether text comparison ignores case, plus an integer
 * list. A sorted list refuses an equal text and returns the index of the entry already there. An
 * unsorted list keeps duplicates until SetSorted(true) sorts them, and each object moves with its
 * text. Find reports an insertion index on a miss, capacity grows in fixed steps and Clear
 * releases it, and out-of-range indexes read as empty values and change nothing.
 */
#include "engine/string_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kestrane {
namespace {

// Copies every text in index order so a whole list can be compared with one vector.
std::vector<std::string> Texts(const TStringList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list.GetString(i));
  return out;
}

TEST(StringLists, SortedCaseInsensitiveListKeepsOneOfEqualTexts) {
  int a = 1, b = 2;
  TStringList list;
  EXPECT_FALSE(list.CaseSensitive());
  list.SetSorted(true);
  EXPECT_EQ(list.AddObject("Font", &a), 0);
  // With sorting on, a text equal under case folding is not added: the call returns the existing
  // index, and both the text and the object of the first add remain.
  EXPECT_EQ(list.AddObject("FONT", &b), 0);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetString(0), "Font");
  EXPECT_EQ(list.GetObject(0), &a);
  EXPECT_EQ(list.IndexOf("font"), 0);

  TCaseSensitiveStringList exact;
  EXPECT_TRUE(exact.CaseSensitive());
  exact.SetSorted(true);
  exact.AddObject("Font", &a);
  EXPECT_EQ(exact.AddObject("FONT", &b), 0);  // "FONT" orders before "Font"
  EXPECT_EQ(Texts(exact), (std::vector<std::string>{"FONT", "Font"}));
  // The case-sensitive list has no entry equal to lower-case "font" byte for byte, so the lookup
  // fails.
  EXPECT_EQ(exact.IndexOf("font"), -1);
}

TEST(StringLists, UnsortedListKeepsDuplicatesAndSortsThemTogether) {
  TStringList list;
  int x = 0;
  for (const char* t : {"b", "A", "c", "a", "B", "a"}) list.Add(t);
  list.SetObject(3, &x);
  EXPECT_EQ(list.IndexOf("a"), 1);  // the first equal text, "A"
  EXPECT_EQ(list.IndexOfObject(&x), 3);
  // A null object matches the first entry that never had an object set, which here is index 0.
  EXPECT_EQ(list.IndexOfObject(nullptr), 0);
  list.SetSorted(true);
  EXPECT_TRUE(list.Sorted());
  ASSERT_EQ(list.Count(), 6);
  std::vector<std::string> folded = Texts(list);
  // The test compares only lower-cased first letters, so it ignores how "a" and "A" are ordered
  // among themselves.
  for (auto& s : folded) s[0] = static_cast<char>(std::tolower(s[0]));
  EXPECT_EQ(folded, (std::vector<std::string>{"a", "a", "a", "b", "b", "c"}));
  EXPECT_EQ(list.GetString(list.IndexOfObject(&x)), "a");  // objects travel with texts
  int index = -1;
  EXPECT_TRUE(list.Find("B", index));
  // Entries 3 and 4 both match "B" without case, and the search may land on either.
  EXPECT_TRUE(index == 3 || index == 4);
  EXPECT_FALSE(list.Find("bb", index));
  // On a miss the index is where the text would go: "bb" sorts after both b entries and before
  // "c", so it gives 5.
  EXPECT_EQ(index, 5);
}

TEST(StringLists, FindOnEmptyAndInsertionPositions) {
  TCaseSensitiveStringList list;
  int index = -1;
  EXPECT_FALSE(list.Find("x", index));
  // Find on an empty list fails and reports insertion index 0.
  EXPECT_EQ(index, 0);
  list.SetSorted(true);
  for (const char* t : {"m", "c", "x", "a"}) list.Add(t);
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "c", "m", "x"}));
  EXPECT_FALSE(list.Find("0", index));
  EXPECT_EQ(index, 0);
  EXPECT_FALSE(list.Find("d", index));
  // "d" falls between "c" at 1 and "m" at 2, so it would go at 2; "z" sorts past every entry, so
  // it gets the count, 4.
  EXPECT_EQ(index, 2);
  EXPECT_FALSE(list.Find("z", index));
  EXPECT_EQ(index, 4);
  // Embedded zero bytes count.
  list.Add(std::string("c\0a", 3));
  // The three-byte text is longer than "c" and shares its first byte, so it sorts between "c" and
  // "m" and takes its own slot at 2.
  EXPECT_EQ(list.IndexOf(std::string("c\0a", 3)), 2);
  EXPECT_EQ(list.Count(), 5);
}

TEST(StringLists, CapacityGrowthAndClear) {
  TStringList list;
  std::vector<int> capacities;
  for (int i = 0; i < 118; ++i) {
    const int before = list.Capacity();
    list.Add("item" + std::to_string(i));
    if (list.Capacity() != before) capacities.push_back(list.Capacity());
  }
  // The expected capacities grow by 4 up to 12, by 16 up to 76, then by a quarter of the current
  // capacity: 76 + 19 = 95 and 95 + 23 = 118.
  EXPECT_EQ(capacities, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
  // Deleting at 200 or at -1 does nothing. Only Delete(0) removes an item, and capacity stays 118
  // after it.
  list.Delete(200);
  list.Delete(-1);
  list.Delete(0);
  EXPECT_EQ(list.Count(), 117);
  EXPECT_EQ(list.GetString(0), "item1");
  EXPECT_EQ(list.Capacity(), 118);
  list.SetCapacity(2);  // never below the count
  EXPECT_EQ(list.Capacity(), 117);
  // Clear on a non-empty list releases its storage, so capacity drops to 0 and the next Add
  // allocates 4 again.
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Capacity(), 0);
  list.Add("again");
  EXPECT_EQ(list.Capacity(), 4);
  list.Delete(0);
  list.Clear();  // an empty list keeps its block
  EXPECT_EQ(list.Capacity(), 4);
}

TEST(StringLists, OutOfRangeIndexesAreHarmless) {
  TStringList list;
  int x = 0;
  list.Add("a");
  EXPECT_EQ(list.GetObject(1), nullptr);
  EXPECT_EQ(list.GetObject(-1), nullptr);
  list.SetObject(5, &x);
  EXPECT_EQ(list.IndexOfObject(&x), -1);
  EXPECT_EQ(list.GetString(9), "");
  list.InsertItem(7, "z", nullptr);
  list.ExchangeItems(0, 3);
  EXPECT_EQ(Texts(list), std::vector<std::string>{"a"});
}

TEST(StringLists, LargeSortsAreOrderedAndShallow) {
  // Many equal and ordered texts: the worst shapes for a simple quicksort.
  TCaseSensitiveStringList list;
  for (int i = 0; i < 200000; ++i) list.Add(i % 3 == 0 ? std::string("same") : std::to_string(200000 - i));
  list.Sort();
  std::vector<std::string> texts = Texts(list);
  EXPECT_TRUE(std::is_sorted(texts.begin(), texts.end()));
  TStringList sorted;
  sorted.SetSorted(true);
  // 7919 shares no factor with 5000, so i * 7919 % 5000 takes each value below 5000 exactly once,
  // in scrambled order. A count of 5000 therefore shows no insert was lost.
  for (int i = 0; i < 5000; ++i) sorted.Add(std::to_string(i * 7919 % 5000));
  EXPECT_EQ(sorted.Count(), 5000);
  texts = Texts(sorted);
  EXPECT_TRUE(std::is_sorted(texts.begin(), texts.end()));
}

TEST(StringLists, IntegerList) {
  TIntegerList list;
  EXPECT_EQ(list.Add(5), 0);
  EXPECT_EQ(list.Add(-7), 1);
  EXPECT_EQ(list.Add(5), 2);
  EXPECT_EQ(list.IndexOf(5), 0);
  EXPECT_EQ(list.IndexOf(-7), 1);
  EXPECT_EQ(list.IndexOf(8), -1);
  EXPECT_EQ(list.Get(1), -7);
  // An index past the end reads as 0.
  EXPECT_EQ(list.Get(3), 0);
  list.Delete(0);
  // Deleting index 0 moves the second 5 from index 2 down to 1, where IndexOf now finds it first.
  EXPECT_EQ(list.IndexOf(5), 1);
  EXPECT_EQ(list.Count(), 2);
}

}  // namespace
}  // namespace kestrane
