/*
 * Tests the standard security handler helpers and TPDFDocument's encrypt, password check and
 * decrypt paths. The first tests call free functions directly: permission values and their nibble
 * round trip, numeric /P forms, check-byte permission words, password padding, user entry
 * comparison and object key sizes. Sample builds a small document with strings and streams, one
 * string shared by several objects; the document tests encrypt it and decrypt it again with either
 * password. InstallEncryption builds an /Encrypt dictionary from the same helpers, so tests can
 * feed in foreign /P forms and short /U entries. Other tests cover unrecognised dictionaries, a
 * failed Encrypt that must change nothing, and huge crypt filter lengths.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/pdf_containers.h"
#include "engine/pdf_document.h"
#include "engine/pdf_security_handler.h"

namespace kestrane {
namespace {

// Only modes other than 0 must round trip through DecodePermissionNibbles. In mode 0 the high
// nibble does not change the value in this table: 15,15 and 15,0 both give -4.
TEST(PdfSecurityHandler, PermissionValues) {
  struct Case {
    int mode;
    uint8_t low, high;
    int32_t p;
  } cases[] = {
      {0, 15, 15, -4}, {0, 0, 0, -64},      {0, 15, 0, -4},       {1, 15, 8, -1796},
      {1, 14, 8, -1800}, {2, 15, 15, -4},   {2, 0, 0, -3904},     {1, 1, 0, -3900},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PermissionValue(c.mode, c.low, c.high), c.p) << c.mode << " " << int(c.low) << " " << int(c.high);
    if (c.mode != 0) {
      uint8_t low = 0, high = 0;
      DecodePermissionNibbles(c.p, low, high);
      EXPECT_EQ(low, c.low);
      EXPECT_EQ(high, c.high);
    }
  }
}

TEST(PdfSecurityHandler, PermissionNumbersAndWords) {
  // 4294967292 is the unsigned 32-bit form of -4 and folds back to -4, 65532 stays as it is, and a
  // value beyond 32 bits gives 0.
  EXPECT_EQ(PermissionFromNumber(4294967292.0), -4);
  EXPECT_EQ(PermissionFromNumber(-1796.0), -1796);
  EXPECT_EQ(PermissionFromNumber(65532.0), 65532);
  EXPECT_EQ(PermissionFromNumber(1e12), 0);
  // Expected true for the positive 65532 and false for the signed -4.
  EXPECT_TRUE(PermissionFitsSixteenBits(65532));
  EXPECT_FALSE(PermissionFitsSixteenBits(-4));

  // The word keeps the given byte in its low eight bits. Validity depends on the rest of the word,
  // so both the bare byte and a word with one flag flipped fail.
  const uint32_t word = MakePermissionWord(0x8F);
  EXPECT_EQ(word & 0xFF, 0x8Fu);
  EXPECT_TRUE(PermissionWordIsValid(word));
  EXPECT_FALSE(PermissionWordIsValid(word ^ 0x01));  // a flag changed without the check byte
  EXPECT_FALSE(PermissionWordIsValid(0x8F));
}

TEST(PdfSecurityHandler, PasswordPaddingAndUserEntryComparison) {
  // Padding fills to 32 bytes from PasswordPadding. An empty password becomes the whole padding,
  // "abc" is followed by the first 29 padding bytes (3 + 29 = 32), and a 40-byte password is cut
  // to 32.
  EXPECT_EQ(PadPassword(""), std::string(PasswordPadding()));
  EXPECT_EQ(PadPassword("abc").substr(0, 3), "abc");
  EXPECT_EQ(PadPassword("abc").substr(3), std::string(PasswordPadding().substr(0, 29)));
  EXPECT_EQ(PadPassword(std::string(40, 'x')), std::string(32, 'x'));
  const std::string u(32, 'u');
  // Under revision 2 the second argument must match all 32 bytes, so 20 bytes fail. Under 3 and 4
  // a 16-byte prefix is enough, while 15 bytes or none fail.
  EXPECT_TRUE(UserEntryMatches(u, u, 2));
  EXPECT_TRUE(UserEntryMatches(u, u.substr(0, 16), 3));
  EXPECT_FALSE(UserEntryMatches(u, u.substr(0, 15), 3));  // fewer bytes than compared
  EXPECT_FALSE(UserEntryMatches(u, u.substr(0, 20), 2));
  EXPECT_FALSE(UserEntryMatches(u, "", 4));
}

TEST(PdfSecurityHandler, ObjectKeyLengths) {
  // The expected sizes fit the key length plus five, capped at 16: 5 gives 10, 16 stays 16. The
  // AES flag and the object number must each change the key.
  EXPECT_EQ(ComputeObjectKey(std::string(5, 'k'), 1, 0, false).size(), 10u);
  EXPECT_EQ(ComputeObjectKey(std::string(16, 'k'), 1, 0, false).size(), 16u);
  EXPECT_NE(ComputeObjectKey(std::string(16, 'k'), 1, 0, true), ComputeObjectKey(std::string(16, 'k'), 1, 0, false));
  EXPECT_NE(ComputeObjectKey(std::string(16, 'k'), 1, 0, false), ComputeObjectKey(std::string(16, 'k'), 2, 0, false));
}

// A one-page document with a few strings and two streams to encrypt.
struct Sample {
  TPDFDocument document;
  // Points at the Info Title string itself, so tests see it rewritten in place by Encrypt and
  // RemoveEncryption.
  TPDFString* title = nullptr;
  // One string object placed under Subject and Keywords in Info and under Lang in Root; every
  // place must decrypt back to the plain text.
  TPDFString* shared = nullptr;
  TPDFStream* content = nullptr;
  TPDFStream* binary = nullptr;
  int content_number = 0;
  int binary_number = 0;

  Sample() {
    document.NewDocument();
    TPDFStructure& s = document.Store();
    document.SetInfo("Title", "Secret title");
    // Looked up right after SetInfo so title refers to the same object that encryption later
    // rewrites.
    title = As<TPDFString>(document.InfoDictionary()->GetValue("Title", true));
    content = s.NewStream("0 0 1 rg 10 10 100 100 re f\n");
    content_number = document.AddObject(content)->number;
    std::string bytes;
    // Multiplying by the odd 7 and keeping the low byte cycles through all 256 byte values, giving
    // a stream that is not text.
    for (int i = 0; i < 1000; ++i) bytes.push_back(static_cast<char>(i * 7));
    binary = s.NewStream(bytes);
    // A string inside a stream's own dictionary, so decryption has to reach strings there as well.
    binary->Dictionary()->SetValue("Note", s.NewString("stream dictionary string"));
    binary_number = document.AddObject(binary)->number;
    // One string object held by two indirect objects, and twice by one of them.
    shared = s.NewString("shared text");
    document.InfoDictionary()->SetValue("Subject", shared);
    document.InfoDictionary()->SetValue("Keywords", shared);
    document.RootDictionary()->SetValue("Lang", shared);
  }
};

TEST(PdfDocumentSecurity, EncryptWritesDictionaryAndAesSizes) {
  Sample sample;
  const std::string plain_binary = sample.binary->GetRawData();
  // Mode 2 with both nibbles at 15 is expected to select AES, revision 4 and a P of -4.
  ASSERT_EQ(sample.document.Encrypt("owner", "", 2, 15, 15), 1);
  ASSERT_EQ(sample.document.EncryptionState(), 1);
  EXPECT_TRUE(sample.document.encryption.aes);
  EXPECT_EQ(sample.document.encryption.revision, 4);
  EXPECT_EQ(sample.document.encryption.permissions, -4);

  // Each stream must now be a whole number of 16-byte blocks, at least two of them, with /Length
  // rewritten to the new size.
  for (TPDFStream* stream : {sample.content, sample.binary}) {
    const size_t size = stream->GetRawData().size();
    EXPECT_EQ(size % 16, 0u);
    EXPECT_GE(size, 32u);
    EXPECT_EQ(stream->Dictionary()->GetInteger("Length", -1), static_cast<int>(size));
  }
  EXPECT_EQ(sample.title->GetValue().size(), 32u);  // 12 bytes: vector + one block

  // The encryption dictionary holds its entries in plain.
  auto* reference = As<TPDFIndRef>(sample.document.Trailer()->GetValue("Encrypt", false));
  ASSERT_NE(reference, nullptr);
  // The trailer's reference resolves, with generation 0, to the encryption dictionary itself.
  auto* dictionary = As<TPDFDictionary>(sample.document.ResolveReference(reference->RefNumber(), 0));
  ASSERT_NE(dictionary, nullptr);
  EXPECT_EQ(As<TPDFString>(dictionary->GetValue("O"))->GetValue(), sample.document.encryption.owner_entry);
  EXPECT_EQ(As<TPDFString>(dictionary->GetValue("O"))->GetValue().size(), 32u);
  // The saved text must carry the crypt filter entry but neither plain string, the shared one
  // included.
  const std::string text = sample.document.SaveToString();
  EXPECT_NE(text.find("/StrF /StdCF"), std::string::npos);
  EXPECT_EQ(text.find("Secret title"), std::string::npos);
  EXPECT_EQ(text.find("shared text"), std::string::npos);
  EXPECT_NE(sample.binary->GetRawData().substr(16), plain_binary);
}

TEST(PdfDocumentSecurity, EncryptedDocumentsDecryptWithEitherPassword) {
  struct Case {
    int mode;
    const char* owner;
    const char* user;
  } cases[] = {{0, "own", "use"}, {1, "own", "use"}, {2, "own", "use"}, {1, "", "use"}, {2, "own", ""}};
  for (const Case& c : cases) {
    for (bool as_owner : {false, true}) {
      SCOPED_TRACE(std::to_string(c.mode) + (as_owner ? " owner" : " user"));
      Sample sample;
      const std::string plain_content = sample.content->GetRawData();
      const std::string plain_binary = sample.binary->GetRawData();
      ASSERT_EQ(sample.document.Encrypt(c.owner, c.user, c.mode, 5, 3), 1);
      TPDFDocument& d = sample.document;
      // With an empty owner password the user password is expected to serve as the owner one.
      const std::string owner = *c.owner ? c.owner : c.user;
      EXPECT_TRUE(d.CheckUserPassword(c.user));
      EXPECT_TRUE(d.CheckOwnerPassword(owner));
      EXPECT_FALSE(d.CheckUserPassword("wrong"));
      EXPECT_FALSE(d.CheckOwnerPassword("wrong"));
      // A wrong password must leave working_password empty. The right one, given as user or owner,
      // must set it before RemoveEncryption can succeed.
      d.TryPassword("wrong");
      EXPECT_TRUE(d.working_password.empty());
      d.TryPassword(as_owner ? owner : c.user);
      ASSERT_FALSE(d.working_password.empty());
      ASSERT_EQ(d.RemoveEncryption(), 1);
      EXPECT_EQ(d.EncryptionState(), 0);
      EXPECT_EQ(sample.title->GetValue(), "Secret title");
      EXPECT_EQ(sample.content->GetRawData(), plain_content);
      EXPECT_EQ(sample.binary->GetRawData(), plain_binary);
      EXPECT_EQ(sample.binary->Dictionary()->GetInteger("Length", -1), static_cast<int>(plain_binary.size()));
      auto* note = As<TPDFString>(sample.binary->Dictionary()->GetValue("Note"));
      EXPECT_EQ(note->GetValue(), "stream dictionary string");
      // The shared string was split per object; each copy decrypts to the text.
      TPDFDictionary* info = d.InfoDictionary();
      EXPECT_EQ(As<TPDFString>(info->GetValue("Subject"))->GetValue(), "shared text");
      EXPECT_EQ(As<TPDFString>(info->GetValue("Keywords"))->GetValue(), "shared text");
      EXPECT_EQ(As<TPDFString>(d.RootDictionary()->GetValue("Lang"))->GetValue(), "shared text");
      EXPECT_EQ(d.SaveToString().find("/Encrypt"), std::string::npos);
    }
  }
}

TEST(PdfDocumentSecurity, FailedEncryptionLeavesDocumentPlain) {
  Sample sample;
  TPDFStructure& s = sample.document.Store();
  // Nesting deeper than any object may go.
  TPDFArray* deep = s.NewEmptyArray();
  TPDFArray* inner = deep;
  // kMaxDepth + 10 nested arrays end in a string. Encrypt must return 0 and leave streams, strings
  // and the trailer as they were, so a failure is all or nothing.
  for (int i = 0; i < TPDFObject::kMaxDepth + 10; ++i) {
    TPDFArray* next = s.NewEmptyArray();
    inner->Add(next);
    inner = next;
  }
  inner->Add(s.NewString("deep"));
  sample.document.AddObject(deep);
  const std::string before = sample.content->GetRawData();
  EXPECT_EQ(sample.document.Encrypt("o", "u", 1, 15, 15), 0);
  EXPECT_EQ(sample.document.EncryptionState(), 0);
  EXPECT_EQ(sample.content->GetRawData(), before);
  EXPECT_EQ(sample.title->GetValue(), "Secret title");
  EXPECT_EQ(sample.document.Trailer()->GetValue("Encrypt"), nullptr);
}

TEST(PdfDocumentSecurity, PermissionWordRequests) {
  Sample sample;
  TPDFDocument& d = sample.document;
  const uint32_t word = MakePermissionWord(0x8F);
  // Strengths 3 and -1 are out of range and a word whose check byte no longer matches is refused;
  // strength 2 succeeds and raises the version to 1.6.
  EXPECT_EQ(d.EncryptWithPermissionWord("o", "u", 3, word).message, TPDFDocument::kStrengthOutOfRange);
  EXPECT_EQ(d.EncryptWithPermissionWord("o", "u", -1, word).message, TPDFDocument::kStrengthOutOfRange);
  EXPECT_EQ(d.EncryptWithPermissionWord("o", "u", 1, word ^ 2).message, TPDFDocument::kCheckByteWrong);
  EXPECT_EQ(d.EncryptWithPermissionWord("o", "u", 2, word).kind, FailureKind::None);
  EXPECT_EQ(d.Version(), "1.6");
  ASSERT_EQ(d.EncryptionState(), 1);
  EXPECT_EQ(d.encryption.permissions, -1796);
  // After a successful encryption the document-level refusal comes first, even for a strength of
  // 9.
  EXPECT_EQ(d.EncryptWithPermissionWord("o", "u", 9, word).message, TPDFDocument::kAlreadyEncrypted);  // before the strength
}

// Writes an /Encrypt dictionary computed by hand with key P and stored /P text.
void InstallEncryption(TPDFDocument& d, int revision, int32_t key_p, double stored_p, const std::string& user,
                       std::string user_entry_cut = {}) {
  TPDFStructure& s = d.Store();
  // Key length in bytes: 5 for revision 2, otherwise 16, matching the /Length 128 written below.
  const size_t n = revision == 2 ? 5 : 16;
  auto* id0 = As<TPDFString>(d.DocumentID()->GetItem(0));
  const std::string o = ComputeOwnerEntry("owner", user, revision, n);
  // The file key is computed with key_p while /P receives stored_p, so a case can hash one P form
  // and store another.
  const std::string key = ComputeFileKey(user, o, key_p, id0->GetValue(), revision, n);
  std::string u = ComputeUserEntry(key, id0->GetValue(), revision);
  // When not empty, user_entry_cut is a decimal byte count that shortens /U.
  if (!user_entry_cut.empty()) u = u.substr(0, std::stoul(user_entry_cut));
  TPDFDictionary* e = s.NewDictionary();
  e->SetValue("Filter", s.NewName("Standard"));
  e->SetValue("V", s.NewNumeric(revision == 2 ? 1 : 2));
  e->SetValue("R", s.NewNumeric(revision));
  if (revision != 2) e->SetValue("Length", s.NewNumeric(128));
  e->SetValue("O", s.NewString(o, TPDFString::kHex));
  e->SetValue("U", s.NewString(u, TPDFString::kHex));
  e->SetValue("P", s.NewNumeric(stored_p));
  // AddObjectRef makes the dictionary an indirect object, and the trailer holds its reference.
  d.Trailer()->SetValue("Encrypt", d.AddObjectRef(e));
}

TEST(PdfDocumentSecurity, ReadsPermissionFormsOfOtherProducers) {
  struct Case {
    int revision;
    int32_t key_p;
    double stored_p;
    bool accepted;
  } cases[] = {
      {3, 65532, 65532, true},         // 16-bit form hashed as it stands
      {3, -4, 65532, true},            // 16-bit form written, signed value hashed
      {2, -4, 4294967292.0, true},     // unsigned form of -4
      {3, -3904, -3904, true},         // a P with every optional permission denied
      {3, -4, -8, false},              // a /P that does not match the entries
  };
  // Each case starts from a fresh document. Both passwords must pass exactly when the stored /P
  // leads back to the value hashed into the key, and the owner password must never pass as the
  // user one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored_p);
    TPDFDocument d;
    d.NewDocument();
    InstallEncryption(d, c.revision, c.key_p, c.stored_p, "user");
    ASSERT_EQ(d.EncryptionState(), 1);
    EXPECT_EQ(d.CheckUserPassword("user"), c.accepted);
    EXPECT_EQ(d.CheckOwnerPassword("owner"), c.accepted);
    EXPECT_FALSE(d.CheckUserPassword("owner"));
  }
}

TEST(PdfDocumentSecurity, ShortUserEntryIsRefused) {
  for (const char* cut : {"15", "1"}) {
    TPDFDocument d;
    d.NewDocument();
    // An empty user password with /U cut to 15 bytes or 1 byte must be refused, both being shorter
    // than the 16 bytes compared under revision 3.
    InstallEncryption(d, 3, -4, -4, "", cut);
    EXPECT_FALSE(d.CheckUserPassword(""));
  }
}

TEST(PdfDocumentSecurity, UnrecognisedDictionariesGiveStateTwo) {
  const char* variants[] = {"/Filter /Other /V 1 /R 2", "/Filter /Standard /V 5 /R 6",
                            "/Filter /Standard /V 4 /R 4 /StrF /StdCF /StmF /Identity",
                            "/Filter /Standard /V 1 /R 2 /EncryptMetadata false"};
  for (const char* text : variants) {
    TPDFDocument d;
    d.NewDocument();
    TPDFStructure& s = d.Store();
    TPDFDictionary* e = s.NewDictionary();
    std::string rest(text);
    // The variant text is only searched for markers; the dictionary itself is built entry by entry
    // from them.
    e->SetValue("Filter", s.NewName(rest.find("/Other") != std::string::npos ? "Other" : "Standard"));
    e->SetValue("V", s.NewNumeric(rest.find("/V 5") != std::string::npos ? 5 : rest.find("/V 4") != std::string::npos ? 4 : 1));
    e->SetValue("R", s.NewNumeric(rest.find("/R 6") != std::string::npos ? 6 : rest.find("/R 4") != std::string::npos ? 4 : 2));
    if (rest.find("StrF") != std::string::npos) {
      e->SetValue("StrF", s.NewName("StdCF"));
      e->SetValue("StmF", s.NewName("Identity"));
    }
    if (rest.find("EncryptMetadata") != std::string::npos) e->SetValue("EncryptMetadata", s.NewBoolean(false));
    d.Trailer()->SetValue("Encrypt", e);
    // Every variant must give state 2, refuse the empty password and refuse a new Encrypt.
    EXPECT_EQ(d.EncryptionState(), 2) << text;
    EXPECT_FALSE(d.CheckUserPassword(""));
    EXPECT_EQ(d.Encrypt("o", "u", 1, 15, 15), 0);
  }
}

TEST(PdfDocumentSecurity, EncryptClearsSixteenBitMark) {
  TPDFDocument d;
  d.NewDocument();
  d.encryption.p_fits_16_bits = true;  // as left by a loaded file with /P 65532
  ASSERT_EQ(d.Encrypt("o", "", 1, 15, 15), 1);
  ASSERT_EQ(d.EncryptionState(), 1);
  // The stored P must come back as the signed -4, and the empty user password must still check.
  EXPECT_EQ(d.encryption.permissions, -4);
  EXPECT_TRUE(d.CheckUserPassword(""));
}

// Crypt filter lengths from the file as large as a number can be: the key length is held to
// 16 bytes and no arithmetic overflows.
TEST(PdfDocumentSecurity, HugeCryptFilterLengthsAreHeld) {
  for (const char* method : {"AESV2", "V2"}) {
    // The lengths are the largest 32-bit int, a value far past any integer, and 2 to the 28th;
    // each must still give state 1.
    for (double length : {2147483647.0, 1e300, 268435456.0}) {
      SCOPED_TRACE(std::string(method) + " " + std::to_string(length));
      TPDFDocument d;
      d.NewDocument();
      TPDFStructure& s = d.Store();
      TPDFDictionary* filter = s.NewDictionary();
      filter->SetValue("CFM", s.NewName(method));
      filter->SetValue("Length", s.NewNumeric(length));
      TPDFDictionary* filters = s.NewDictionary();
      filters->SetValue("StdCF", filter);
      TPDFDictionary* e = s.NewDictionary();
      e->SetValue("Filter", s.NewName("Standard"));
      e->SetValue("V", s.NewNumeric(4));
      e->SetValue("R", s.NewNumeric(4));
      e->SetValue("CF", filters);
      e->SetValue("StrF", s.NewName("StdCF"));
      e->SetValue("StmF", s.NewName("StdCF"));
      // O and U are filler bytes, so neither password can match.
      e->SetValue("O", s.NewString(std::string(32, 'o')));
      e->SetValue("U", s.NewString(std::string(32, 'u')));
      e->SetValue("P", s.NewNumeric(-4));
      d.Trailer()->SetValue("Encrypt", e);
      EXPECT_EQ(d.EncryptionState(), 1);
      EXPECT_FALSE(d.CheckUserPassword(""));
      EXPECT_FALSE(d.CheckOwnerPassword("owner"));
    }
  }
}

}  // namespace
}  // namespace kestrane
