#include "engine/object_number_index.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

#include "engine/pdf_document.h"

namespace kestrane {
namespace {

TEST(ObjectNumberIndex, FindsWhatWasSetNearAndFar) {
  TPDFDocument owner;
  std::vector<std::unique_ptr<TPDFIndObj>> objects;
  auto make = [&] { return objects.emplace_back(std::make_unique<TPDFIndObj>(&owner)).get(); };
  TObjectNumberIndex index;
  // Numbers in the table, far beyond it (hostile files), negative, and the largest.
  const std::vector<int> numbers = {1, 2, 4095, 4096, 100000, 2000000000, INT_MAX, -1, 0, 3};
  std::vector<TPDFIndObj*> set;
  for (int number : numbers) {
    set.push_back(make());
    index.Set(number, set.back());
  }
  for (size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(index.Find(numbers[i]), set[i]) << numbers[i];
  EXPECT_EQ(index.Find(5), nullptr);
  EXPECT_EQ(index.Find(99999), nullptr);
  EXPECT_EQ(index.Find(INT_MIN), nullptr);

  // A later object of a number replaces the earlier one, also once the table has grown over a
  // number first kept far away.
  for (int number = 5; number < 30000; ++number) index.Set(number, make());
  EXPECT_EQ(index.Find(100000), set[4]);
  TPDFIndObj* later = make();
  index.Set(100000, later);
  EXPECT_EQ(index.Find(100000), later);

  // Erase forgets a number only for the object it holds.
  index.Erase(100000, set[4]);
  EXPECT_EQ(index.Find(100000), later);
  index.Erase(100000, later);
  EXPECT_EQ(index.Find(100000), nullptr);
  index.Erase(2000000000, set[5]);
  EXPECT_EQ(index.Find(2000000000), nullptr);
  index.Erase(-1, set[7]);
  EXPECT_EQ(index.Find(-1), nullptr);

  index.Clear();
  for (int number : numbers) EXPECT_EQ(index.Find(number), nullptr);
}

}  // namespace
}  // namespace kestrane
