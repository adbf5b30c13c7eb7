// Object texts, numbers and the object store.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/pdf_number.h"
#include "engine/pdf_structure.h"

namespace kestrane {
namespace {

TEST(PdfNumber, FormatterTable) {
  struct Case {
    int width, decimals;
    double value;
    const char* expected;
  } cases[] = {
      {0, 4, 100, "100.0000"},  {0, 4, 0.12345, "0.1234"}, {10, 0, 1234, "0000001234"}, {5, 0, 0, "00000"},
      {0, 4, 1e-5, "0.0000"},   {0, 4, 1e15, "0.0000"},      {0, 4, 2.99999, "2.9999"},    {0, 0, 7.9, "7"},
      {0, 4, std::nan(""), "0.0000"}, {0, 4, std::numeric_limits<double>::infinity(), "0.0000"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatPdfNumber(c.width, c.decimals, c.value), c.expected) << c.value;
}

TEST(PdfNumber, ObjectTextCutsZerosAndPoint) {
  TPDFStructure store;
  struct Case {
    double value;
    const char* expected;
  } cases[] = {{612, "612"}, {0.5, "0.5"},   {1.0 / 3, "0.3333"}, {-2.25, "-2.25"}, {0, "0"},
               {2.99999, "2.9999"}, {1e15, "0"}, {1e-5, "0"}, {-0.0, "0"}, {-1e-5, "0"},
               {std::numeric_limits<double>::quiet_NaN(), "0"}, {-std::numeric_limits<double>::infinity(), "0"}};
  for (const Case& c : cases) EXPECT_EQ(store.NewNumeric(c.value)->ToText(), c.expected) << c.value;
}

TEST(PdfObjects, ScalarTexts) {
  TPDFStructure store;
  EXPECT_EQ(store.NewNull()->ToText(), "null");
  EXPECT_EQ(store.NewBoolean(true)->ToText(), "true");
  EXPECT_EQ(store.NewBoolean(false)->ToText(), "false");
  EXPECT_EQ(store.NewName("A B#")->ToText(), "/A#20B#23");
  EXPECT_EQ(store.NewName("\xE9")->ToText(), "/#E9");
  EXPECT_EQ(store.NewName("")->ToText(), "/");
  EXPECT_EQ(store.NewName("a(b)/[c]")->ToText(), "/a#28b#29#2F#5Bc#5D");
  EXPECT_EQ(store.NewString(std::string("a(b)\\c\r\x0b", 8))->ToText(), std::string("(a\\(b\\)\\\\c\\r\x0b)"));
  EXPECT_EQ(store.NewString(std::string("\b\t\n\f\0", 5))->ToText(), std::string("(\\b\\t\\n\\f\0)", 11));
  EXPECT_EQ(store.NewString("\x01\xAB", TPDFString::kHex)->ToText(), "<01AB>");
  EXPECT_EQ(store.NewIndRef(12, 3)->ToText(), "12 3 R");
}

TEST(PdfObjects, ArrayTextAndLineBreaks) {
  TPDFStructure store;
  EXPECT_EQ(store.NewIntegerArray({0, 0, 612, 792})->ToText(), "[ 0 0 612 792 ]");
  EXPECT_EQ(store.NewEmptyArray()->ToText(), "[ ]");
  std::vector<int> forty(40, 12345);
  const std::string text = store.NewIntegerArray(forty)->ToText();
  // "[ " + 14 items of "12345 " pass 80 bytes: the break follows the 14th item.
  const size_t first_break = text.find('\n');
  ASSERT_NE(first_break, std::string::npos);
  EXPECT_EQ(first_break, 2 + 14 * 6u);
  EXPECT_EQ(text.substr(text.size() - 7), "12345 ]");
}

TEST(PdfObjects, DictionaryTextWithStreamValue) {
  TPDFStructure store;
  TPDFDictionary* d = store.NewDictionary();
  EXPECT_EQ(d->ToText(), "<<\n>>\n");
  d->SetValue("S", store.NewStream("xy"));
  d->SetValue("N", store.NewNumeric(1));
  EXPECT_EQ(d->ToText(), "<<\n/S <<\n/Length 2\n>>\nstream\nxy\nendstream\n/N 1\n>>\n");
}

TEST(PdfObjects, DictionarySetReplaceAndSelf) {
  TPDFStructure store;
  TPDFDictionary* d = store.NewDictionary();
  d->SetValue("A", store.NewNumeric(1));
  d->SetValue("B", store.NewNumeric(2));
  d->SetValue("A", store.NewNumeric(3));
  EXPECT_EQ(d->ToText(), "<<\n/A 3\n/B 2\n>>\n");
  d->SetValue("C", d);
  EXPECT_EQ(d->Count(), 2);
  EXPECT_EQ(d->GetValue("C"), nullptr);
  d->SetValue("Nil", nullptr);
  EXPECT_EQ(d->ToText(), "<<\n/A 3\n/B 2\n/Nil null\n>>\n");
}

TEST(PdfObjects, LargeDictionaryFindsEveryKeyThroughRemovalsAndDuplicates) {
  // Past a few dozen pairs keys are looked up by an index: it must agree with the pairs after
  // appends, replacements, removals, clearing and a parsed duplicate key (the first one counts).
  TPDFStructure store;
  TPDFDictionary* d = store.NewDictionary();
  for (int i = 0; i < 200; ++i) d->SetValue("Im" + std::to_string(i), store.NewNumeric(i));
  d->SetValue("Im7", store.NewNumeric(-7));
  d->RemoveKey("Im3");
  d->DeleteKey("Im150");
  d->SetValue("Im3", store.NewNumeric(3000));
  EXPECT_EQ(d->Count(), 199);
  for (int i = 0; i < 200; ++i) {
    const int expected = i == 7 ? -7 : i == 3 ? 3000 : i;
    TPDFObject* value = d->GetValue("Im" + std::to_string(i));
    if (i == 150) {
      EXPECT_EQ(value, nullptr);
    } else {
      ASSERT_NE(value, nullptr) << i;
      EXPECT_EQ(d->GetInteger("Im" + std::to_string(i), 0), expected) << i;
      EXPECT_EQ(d->GetPair(d->IndexOfKey("Im" + std::to_string(i))).second, value) << i;
    }
  }
  EXPECT_EQ(d->IndexOfKey("Im3"), 198);  // appended again at the end
  d->Clear();
  EXPECT_EQ(d->GetValue("Im5"), nullptr);

  std::string text = "<<";
  for (int i = 0; i < 40; ++i) text += " /K" + std::to_string(i) + " " + std::to_string(i);
  text += " /K5 99 >>";
  auto* parsed = As<TPDFDictionary>(store.ParseObject(text));
  ASSERT_NE(parsed, nullptr);
  EXPECT_EQ(parsed->GetInteger("K5", 0), 99);  // a repeated key replaces the first value
  EXPECT_EQ(parsed->GetInteger("K39", 0), 39);
  EXPECT_EQ(parsed->Count(), 40);
}

TEST(PdfObjects, SharedKeyNames) {
  TPDFStructure store;
  TPDFDictionary* a = store.NewDictionary();
  TPDFDictionary* b = store.NewDictionary();
  a->SetValue("Type", store.NewNull());
  b->SetValue("Type", store.NewNull());
  EXPECT_EQ(a->GetPair(0).first, b->GetPair(0).first);
  a->SetValue("Other", store.NewNull());
  b->SetValue("Other", store.NewNull());
  EXPECT_NE(a->GetPair(1).first, b->GetPair(1).first);
  EXPECT_TRUE(a->GetPair(1).first->IsShared());
}

TEST(PdfObjects, IntegersRoundHalvesToEven) {
  TPDFStructure store;
  TPDFDictionary* d = store.NewDictionary();
  d->SetValue("A", store.NewNumeric(2.5));
  d->SetValue("B", store.NewNumeric(3.5));
  d->SetValue("C", store.NewNumeric(1e300));
  d->SetValue("D", store.NewName("x"));
  EXPECT_EQ(d->GetInteger("A", -1), 2);
  EXPECT_EQ(d->GetInteger("B", -1), 4);
  EXPECT_EQ(d->GetInteger("C", -1), std::numeric_limits<int>::max());
  EXPECT_EQ(d->GetInteger("D", -1), -1);
  EXPECT_EQ(d->GetInteger("E", -1), -1);
}

TEST(PdfObjects, ArrayCannotHoldItself) {
  TPDFStructure store;
  TPDFArray* a = store.NewEmptyArray();
  a->Add(a);
  a->Insert(0, a);
  EXPECT_EQ(a->Count(), 0);
  a->Add(store.NewNumeric(1));
  a->ReplaceItem(0, a);
  EXPECT_EQ(a->ToText(), "[ 1 ]");
}

TEST(PdfObjects, CycleOfDirectObjectsIsDroppedNotOverflowed) {
  TPDFStructure store;
  TPDFDictionary* d = store.NewDictionary();
  TPDFArray* a = store.NewEmptyArray();
  a->Add(d);
  d->SetValue("Loop", a);
  d->SetValue("Kept", store.NewNumeric(5));
  const std::string text = d->ToText();
  EXPECT_NE(text.find("/Kept 5"), std::string::npos);
  EXPECT_NE(text.find("% bug"), std::string::npos);
}

TEST(PdfStore, GrowthSteps) {
  TPDFStructure store;
  for (int i = 0; i < 901; ++i) store.NewNull();
  EXPECT_EQ(store.ArrayLength(), 1000);
  EXPECT_EQ(store.SpareSlots(), 99);
  store.NewNull();
  EXPECT_EQ(store.ArrayLength(), 1901);
  EXPECT_EQ(store.SpareSlots(), 999);
}

TEST(PdfStore, RemoveObjectKeepsHeldObjectsAlive) {
  TPDFStructure store;
  TPDFArray* array = store.NewEmptyArray();
  TPDFNumeric* held = store.NewNumeric(7);
  array->Add(held);
  const int used = store.UsedSlots();
  store.RemoveObject(held);
  EXPECT_EQ(store.UsedSlots(), used);
  EXPECT_EQ(array->ToText(), "[ 7 ]");

  TPDFNumeric* loose = store.NewNumeric(8);
  const int spare = store.SpareSlots();
  store.RemoveObject(loose);
  EXPECT_EQ(store.UsedSlots(), used);
  EXPECT_EQ(store.SpareSlots(), spare);
  // Something outside the store may still hold it: it stays readable until the store resets.
  EXPECT_EQ(loose->ToText(), "8");
}

// Whether the store gave the object back: the used slots went down by one.
bool GivenBack(TPDFStructure& store, TPDFObject* object) {
  const int used = store.UsedSlots();
  store.RemoveObject(object);
  return store.UsedSlots() == used - 1 && !object->InStore();
}

// An object is held while a container of the store's array holds it, through every way a
// container takes or drops an item, and a stream holds what its dictionary holds.
TEST(PdfStore, HoldersFollowEveryContainerChange) {
  TPDFStructure store;
  TPDFArray* array = store.NewEmptyArray();
  TPDFNumeric* a = store.NewNumeric(1);
  TPDFNumeric* b = store.NewNumeric(2);
  array->Add(a);
  array->Insert(0, a);  // held twice
  array->ReplaceItem(0, b);
  EXPECT_FALSE(GivenBack(store, a));
  array->ReplaceItem(1, b);  // a is offered by the array once no longer held
  EXPECT_FALSE(a->InStore());
  EXPECT_FALSE(GivenBack(store, b));

  TPDFDictionary* dictionary = store.NewDictionary();
  TPDFNumeric* c = store.NewNumeric(3);
  TPDFNumeric* d = store.NewNumeric(4);
  dictionary->SetValue("C", c);
  dictionary->SetValue("C", d);  // replaced in place: c is no longer held
  EXPECT_TRUE(GivenBack(store, c));
  EXPECT_FALSE(GivenBack(store, d));
  dictionary->RemoveKey("C");
  EXPECT_TRUE(GivenBack(store, d));

  // A container given back stops holding: its items can go after it.
  TPDFArray* outer = store.NewEmptyArray();
  TPDFNumeric* inner = store.NewNumeric(5);
  outer->Add(inner);
  EXPECT_FALSE(GivenBack(store, inner));
  EXPECT_TRUE(GivenBack(store, outer));
  EXPECT_TRUE(GivenBack(store, inner));

  // A stream holds its dictionary's values even when the dictionary itself is given back, and
  // never holds itself.
  TPDFStream* stream = store.NewStream("x");
  TPDFDictionary* own = stream->Dictionary();
  TPDFNumeric* e = store.NewNumeric(6);
  own->SetValue("E", e);
  own->SetValue("Self", stream);
  EXPECT_FALSE(GivenBack(store, stream));  // held by its dictionary
  EXPECT_TRUE(GivenBack(store, own));
  EXPECT_FALSE(GivenBack(store, e));       // held by the stream
  stream->SetDictionary(store.NewDictionary());
  EXPECT_TRUE(GivenBack(store, e));
  TPDFStream* looped = store.NewStream("y");
  looped->Dictionary()->SetValue("Self", looped);
  EXPECT_FALSE(GivenBack(store, looped));  // its dictionary is in the store
  EXPECT_TRUE(GivenBack(store, looped->Dictionary()));
  EXPECT_TRUE(GivenBack(store, looped));   // only itself holds it now

  // Clear and Assign move the holds with the pairs.
  TPDFDictionary* first = store.NewDictionary();
  TPDFDictionary* second = store.NewDictionary();
  TPDFNumeric* f = store.NewNumeric(7);
  first->SetValue("F", f);
  second->Assign(first);
  first->Clear();
  EXPECT_FALSE(GivenBack(store, f));
  second->Clear();  // offers f while still holding it
  EXPECT_TRUE(GivenBack(store, f));
}

TEST(PdfStore, ManyObjectsGivenBackKeepTheOthersInOrder) {
  TPDFStructure store;
  TPDFName* first = store.NewName("Same");
  std::vector<TPDFNumeric*> loose;
  for (int i = 0; i < 5000; ++i) loose.push_back(store.NewNumeric(i));
  TPDFName* second = store.NewName("Same");
  for (TPDFNumeric* number : loose) store.RemoveObject(number);
  EXPECT_EQ(store.UsedSlots(), 2);
  EXPECT_EQ(store.FindName("Same"), first);
  store.RemoveObject(first);
  EXPECT_EQ(store.FindName("Same"), second);
  EXPECT_EQ(loose[4999]->ToText(), "4999");  // still readable until the store resets
}

TEST(PdfStore, StreamDataAndFilters) {
  TPDFStructure store;
  TPDFStream* s = store.NewStream("abc");
  EXPECT_EQ(s->Dictionary()->GetInteger("Length", -1), 3);
  const std::string data(5000, 'z');
  s->StoreData(data, true);
  EXPECT_EQ(As<TPDFName>(s->Dictionary()->GetValue("Filter"))->GetValue(), "FlateDecode");
  EXPECT_LT(s->GetRawData().size(), data.size());
  EXPECT_EQ(s->Dictionary()->GetInteger("Length", -1), static_cast<int>(s->GetRawData().size()));
  s->StoreData("plain", false);
  EXPECT_EQ(s->Dictionary()->GetValue("Filter"), nullptr);
  EXPECT_EQ(s->GetRawData(), "plain");
  s->StoreData("", true);  // nothing to compress: stored plain, no filter that readers would choke on
  EXPECT_EQ(s->Dictionary()->GetValue("Filter"), nullptr);
}

}  // namespace
}  // namespace kestrane
