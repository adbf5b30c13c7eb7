/*
 * Tests the MD5 functions, checking RFC 1321 vectors and feeding input in pieces, and tests
 * TSquadStringCollection: its sorted lookup, its duplicate policies and its ownership of the
 * objects attached to strings.
 */
#include <gtest/gtest.h>

#include <string>

#include "firstpass/first_pass_md5.h"
#include "firstpass/first_pass_string_list.h"

namespace kestrane::firstpass {
namespace {

TEST(FirstPassMd5, Rfc1321SuiteAndPieces) {
  const std::pair<std::string, std::string> suite[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"}};
  for (const auto& [text, hex] : suite) EXPECT_EQ(MD5DigestToHex(MD5String(text)), hex) << text;

  // Lengths 55 and 56 sit on either side of the point where the padding and the 64-bit length no
  // longer fit in one block. Lengths 63, 64 and 65 sit around a block boundary. Pieces of 1, 63
  // and 64 bytes must all give the one-shot digest.
  for (size_t length : {55u, 56u, 63u, 64u, 65u, 200u}) {
    std::string text(length, 'x');
    for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + i % 26);
    for (size_t piece : {1u, 63u, 64u}) {
      TMD5Context context;
      MD5Init(context);
      for (size_t at = 0; at < length; at += piece) MD5Update(context, text.data() + at, std::min(piece, length - at));
      EXPECT_TRUE(MD5DigestsEqual(MD5Final(context), MD5String(text))) << length << " " << piece;
    }
  }
  TMD5Digest digest = MD5String("Deleted");
  // MD5DigestToString gives the 16 raw digest bytes, unlike the 32-character hex form.
  EXPECT_EQ(MD5DigestToString(digest).size(), 16u);
  TMD5Digest other = digest;
  // Flipping a single bit in the last byte must be enough to make two digests compare unequal.
  other[15] ^= 1;
  EXPECT_FALSE(MD5DigestsEqual(digest, other));
}

TEST(SquadStringCollection, SortedFindAndDuplicates) {
  // With sorted set, "a" lands at index 0 even though it was added after "b".
  TSquadStringCollection list;
  list.sorted = true;
  list.Add(u"b");
  list.Add(u"a");
  int index = -1;
  EXPECT_TRUE(list.Find(u"b", index));
  EXPECT_EQ(index, 1);
  // A failed Find still sets index, here to 1, the position between "a" and "b" where "ab" would
  // be inserted.
  EXPECT_FALSE(list.Find(u"ab", index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(list.Find(u"B", index));
  list.case_sensitive = false;
  // With case sensitivity off, "B" matches "b".
  EXPECT_TRUE(list.Find(u"B", index));
  EXPECT_EQ(index, 1);

  // By default a duplicate is ignored. kAccept adds it, and Find then reports the first equal
  // entry at index 1. kError throws EListError and leaves the count at 3.
  list.Add(u"b");  // ignored
  EXPECT_EQ(list.Count(), 2);
  list.duplicates = TSquadStringCollection::kAccept;
  list.Add(u"b");
  EXPECT_EQ(list.Count(), 3);
  EXPECT_TRUE(list.Find(u"b", index));
  EXPECT_EQ(index, 1);
  list.duplicates = TSquadStringCollection::kError;
  EXPECT_THROW(list.Add(u"a"), EListError);
  EXPECT_EQ(list.Count(), 3);
}

// With owns_objects set, Delete frees the attached object, and destroying the list frees the rest.
// Sort moves each object together with its string.
TEST(SquadStringCollection, OwnedObjectsAreFreed) {
  struct Counted : TSquadObject {
    explicit Counted(int& n) : n_(n) { ++n_; }
    ~Counted() override { --n_; }
    int& n_;
  };
  int alive = 0;
  {
    TSquadStringCollection list;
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
