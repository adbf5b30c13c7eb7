// Damaged text and bitmap records of EMF and placeable WMF files: a record whose string,
// advances or bitmap reach past its end, or whose string or advances start inside its fixed
// fields, draws nothing, and the metafile's form says that its picture is not whole (the export
// then answers 9007). Each record is played whole first, where it draws and leaves the picture
// whole; a text without advances or of no characters, advances up to the record's end, a bitmap
// place of offset 0 and size 0 and a SETDIBTODEV of some scan lines are no damage.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/pdf_image.h"
#include "engine/pdf_structure.h"
#include "imaging/metafile_test_helpers.h"
#include "support/bmp_builder.h"

namespace {

using namespace kestrane;
using namespace kestrane::test;

constexpr int64_t kOne = 0x3F800000;  // 1.0f
constexpr int64_t kSrcCopy = 0xCC0020;

// What a metafile file draws (the content its player writes) and why its picture is not whole.
struct Played {
  std::string content;
  Failure reason;
};

Played PlayFile(const std::string& file) {
  Played out;
  TPDFStructure store;
  TPDFImage image(&store, "Im");
  EXPECT_TRUE(LoadMetafile(image, file));
  out.reason = image.unreadable_reason;
  std::string emf;
  int width = 0, height = 0;
  bool enhanced = true;
  EXPECT_TRUE(ReadMetafileData(file, emf, width, height, enhanced));
  PlayerFixture f;
  f.player.enhanced_source = enhanced;
  f.player.PlayRecords(emf);
  out.content = f.player.Painter().Buffer();
  return out;
}

// An 8 x 8 bottom-up bitmap: 24 bits of one colour, or 1 bit (two palette entries).
DibParts Bitmap(uint16_t bits) {
  BmpSpec spec;
  spec.width = 8;
  spec.height = 8;
  spec.bit_count = bits;
  spec.pixels = std::string(size_t((8 * bits + 31) / 32 * 4 * 8), '\x55');
  if (bits == 1) spec.palette = {0x000000, 0xFFFFFF};
  return SplitBmp(BuildBmp(spec));
}

using Damage = std::function<void(std::string&)>;

void Set32(std::string& record, size_t at, uint64_t value) {
  for (int i = 0; i < 4; ++i) record[at + i] = static_cast<char>(value >> (8 * i));
}
// The 32-bit field at `at` of an EMF record set to `value`.
Damage Field(size_t at, uint32_t value) {
  return [=](std::string& r) { Set32(r, at, value); };
}
// The 32-bit field at `at` of an EMF record set to the record's size + 64.
Damage PastEnd(size_t at) {
  return [=](std::string& r) { Set32(r, at, r.size() + 64); };
}
// Parameter word `i` of a WMF record set to `value`.
Damage Word(size_t i, uint16_t value) {
  return [=](std::string& r) {
    r[6 + 2 * i] = static_cast<char>(value);
    r[7 + 2 * i] = static_cast<char>(value >> 8);
  };
}
// A WMF record cut to its first `bytes` bytes, its size in words following.
Damage KeepWmf(size_t bytes) {
  return [=](std::string& r) {
    r.resize(bytes);
    Set32(r, 0, bytes / 2);
  };
}

struct Case {
  const char* what;
  bool wmf;
  std::string record;
  Damage damage;
  bool damaged;       // false: the change is no damage, the record still draws
  const char* drawn;  // an operator the whole record writes (none for the objects)
};

// A record of each kind, whole, and the change that damages it (or, for two, does not).
std::vector<Case> Cases() {
  const DibParts colour = Bitmap(24), mono = Bitmap(1);
  const std::string packed = mono.info + mono.bits;  // 40 + 8 + 32 bytes
  const std::string poly_text = EmfRec(97, {0, 0, 0, 0, 1, 0, 0, 1, 5, 5, 2, 80, 0, 0, 0, 0, 0, 0, 0x620061});
  // "ab" with advances up to the record's end: one per character, a pair per character, and
  // four, the last two spare.
  const std::string advanced_text = EmfTextRec(10, 20, u"ab", 0, {5, 5});
  const std::string paired_text = EmfTextRec(10, 20, u"ab", 0x2000, {5, 0, 5, 0});
  const std::string spare_advances = EmfTextRec(10, 20, u"ab", 0, {5, 5, 5, 5});
  const std::string small_text = EmfRec(108, {5, 5, 2, 0x300, 1, 0, 0, 0x6968});
  const std::string stretch_dibits =
      EmfBitmapRec(81, {0, 0, 0, 0, 10, 10, 0, 0, 8, 8, 0, 0, 0, 0, 0, kSrcCopy, 40, 40}, {{&colour, 48}});
  const std::string bit_blt = EmfBitmapRec(
      76, {0, 0, 0, 0, 10, 10, 40, 40, kSrcCopy, 0, 0, kOne, 0, 0, kOne, 0, 0, 0, 0, 0, 0, 0, 0}, {{&colour, 84}});
  const std::string stretch_blt =
      EmfBitmapRec(77, {0, 0, 0, 0, 10, 10, 40, 40, kSrcCopy, 0, 0, kOne, 0, 0, kOne, 0, 0, 0, 0, 0, 0, 0, 0, 8, 8},
                   {{&colour, 84}});
  const std::string mask_blt = EmfBitmapRec(
      78, {0, 0, 0, 0, 10, 10, 8, 8, 0xAACC0020, 0, 0, kOne, 0, 0, kOne, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {{&colour, 84}, {&mono, 112}});
  const std::string plg_blt = EmfBitmapRec(79, {0,    0, 0, 0, 10, 10, 50, 10, 10, 50, 0, 0, 8, 8, kOne, 0, 0,
                                                kOne, 0, 0, 0, 0,  0,  0,  0,  0,  0,  0, 0, 0, 0, 0,    0},
                                           {{&colour, 96}, {&mono, 124}});
  const std::string set_dibits =
      EmfBitmapRec(80, {0, 0, 0, 0, 10, 10, 0, 0, 8, 8, 0, 0, 0, 0, 0, 0, 8}, {{&colour, 48}});
  const std::string alpha_blend =
      EmfBitmapRec(114, {0, 0, 0, 0, 10, 10, 40, 40, 0x800000, 0, 0, kOne, 0, 0, kOne, 0, 0, 0, 0, 0, 0, 0, 0, 8, 8},
                   {{&colour, 84}});
  const std::string transparent_blt =
      EmfBitmapRec(116, {0, 0, 0, 0, 10, 10, 40, 40, 0xFF00FF, 0, 0, kOne, 0, 0, kOne, 0, 0, 0, 0, 0, 0, 0, 0, 8, 8},
                   {{&colour, 84}});
  const std::string no_bitmap =
      EmfBitmapRec(76, {0, 0, 0, 0, 10, 10, 40, 40, 0xF00021, 0, 0, kOne, 0, 0, kOne, 0, 0, 0, 0, 0, 0, 0, 0}, {});
  // Brushes of DIB_RGB_COLORS; a geometric pen of a DIB pattern brush, 4 units wide.
  const std::string pattern_brush = EmfBitmapRec(94, {1, 0, 0, 0, 0, 0}, {{&colour, 16}});
  const std::string mono_brush = EmfBitmapRec(93, {1, 0, 0, 0, 0, 0}, {{&mono, 16}});
  const std::string pen = EmfBitmapRec(95, {1, 0, 0, 0, 0, 0x10000, 4, 5, 0, 0, 0}, {{&colour, 12}});
  // WMF records: parameters in the record's order (y before x).
  const std::string wmf_stretch_dib = WmfRecWithData(0x0F43, {0x20, 0xCC, 0, 8, 8, 0, 0, 40, 40, 10, 10}, packed);
  const std::string wmf_dib_bitblt = WmfRecWithData(0x0940, {0x20, 0xCC, 0, 0, 8, 8, 10, 10}, packed);
  const std::string wmf_dib_stretchblt = WmfRecWithData(0x0B41, {0x20, 0xCC, 8, 8, 0, 0, 40, 40, 10, 10}, packed);
  const std::string wmf_set_dib = WmfRecWithData(0x0D33, {0, 8, 0, 0, 0, 8, 8, 10, 10}, packed);
  std::string device_bitmap;  // 8 x 8 one-bit pixels, two bytes a row
  for (int v : {0, 8, 8, 2}) Put16(device_bitmap, uint16_t(v));
  device_bitmap += std::string("\x01\x01", 2) + std::string(16, '\x0F');
  const std::string wmf_bitblt = WmfRecWithData(0x0922, {0x20, 0xCC, 0, 0, 8, 8, 10, 10}, device_bitmap);
  const std::string wmf_pattern = WmfRecWithData(0x0142, {5, 0}, packed);

  return {
      {"EXTTEXTOUTW, its string past its end", false, EmfTextRec(10, 20, u"abc"), PastEnd(48), true, "BT"},
      {"EXTTEXTOUTW of 0xFFFFFF characters", false, EmfTextRec(10, 20, u"abc"), Field(44, 0xFFFFFF), true, "BT"},
      {"EXTTEXTOUTW, its advances past its end", false, advanced_text, PastEnd(72), true, "BT"},
      {"EXTTEXTOUTW of twice its characters, its advances past its end", false, advanced_text, Field(44, 4), true,
       "BT"},
      {"EXTTEXTOUTW of advance pairs, twice its characters", false, paired_text, Field(44, 4), true, "BT"},
      {"EXTTEXTOUTW, its advances a byte past its end", false, spare_advances, Field(72, 89), true, "BT"},
      {"EXTTEXTOUTW, its advances up to its end", false, spare_advances, Field(72, 88), false, "BT"},
      {"EXTTEXTOUTW without advances", false, advanced_text, Field(72, 0), false, "BT"},
      {"EXTTEXTOUTW, its string inside its fixed fields", false, advanced_text, Field(48, 8), true, "BT"},
      {"EXTTEXTOUTW, its advances inside its fixed fields", false, advanced_text, Field(72, 8), true, "BT"},
      {"EXTTEXTOUTW of no characters, its string and advances at 0", false, advanced_text,
       [](std::string& r) { Set32(r, 44, 0), Set32(r, 48, 0), Set32(r, 72, 0); }, false, nullptr},
      {"EXTTEXTOUTA of twice its characters, its advances past its end", false,
       EmfTextRec(10, 20, u"abc", 0, {5, 5, 5}, {0, 0, 0, 0}, false), Field(44, 6), true, "BT"},
      {"POLYTEXTOUTW, a block's string inside its blocks", false, poly_text, Field(52, 76), true, "BT"},
      {"EXTTEXTOUTA, its string past its end", false, EmfTextRec(10, 20, u"abc", 0, {}, {0, 0, 0, 0}, false),
       PastEnd(48), true, "BT"},
      {"POLYTEXTOUTW, a block's string past its end", false, poly_text, PastEnd(52), true, "BT"},
      {"POLYTEXTOUTW of blocks past its end", false, poly_text, Field(36, 3), true, "BT"},
      {"SMALLTEXTOUT of 0xFFFFFF characters", false, small_text, Field(16, 0xFFFFFF), true, "BT"},
      {"STRETCHDIBITS, its BITMAPINFO past its end", false, stretch_dibits, PastEnd(48), true, "Do"},
      {"STRETCHDIBITS, its bits past its end", false, stretch_dibits, PastEnd(56), true, "Do"},
      {"STRETCHDIBITS, its bits' size past its end", false, stretch_dibits, PastEnd(60), true, "Do"},
      {"BITBLT, its bits past its end", false, bit_blt, PastEnd(92), true, "Do"},
      {"BITBLT without a bitmap, its places at its end", false, no_bitmap,
       [](std::string& r) { Set32(r, 84, r.size()), Set32(r, 92, r.size()); }, false, "re"},
      {"STRETCHBLT, its BITMAPINFO's size past its end", false, stretch_blt, PastEnd(88), true, "Do"},
      {"MASKBLT, its mask's bits past its end", false, mask_blt, PastEnd(120), true, "Do"},
      {"PLGBLT, its mask's BITMAPINFO past its end", false, plg_blt, PastEnd(124), true, "Do"},
      {"SETDIBITSTODEVICE, its bits past its end", false, set_dibits, PastEnd(56), true, "Do"},
      {"ALPHABLEND, its bits' size past its end", false, alpha_blend, PastEnd(96), true, "Do"},
      {"TRANSPARENTBLT, its BITMAPINFO past its end", false, transparent_blt, PastEnd(84), true, "Do"},
      {"CREATEDIBPATTERNBRUSHPT, its bits past its end", false, pattern_brush, PastEnd(24), true, nullptr},
      {"CREATEMONOBRUSH, its BITMAPINFO past its end", false, mono_brush, PastEnd(16), true, nullptr},
      {"EXTCREATEPEN, its bits' size past its end", false, pen, PastEnd(24), true, nullptr},
      {"WMF TEXTOUT, its string past its end", true, WmfRec(0x0521, {3, 0x6564, 0x66, 40, 10}), Word(0, 200), true,
       "BT"},
      {"WMF EXTTEXTOUT, its string past its end", true, WmfRec(0x0A32, {20, 10, 3, 0, 0x6261, 0x63}), Word(2, 200),
       true, "BT"},
      {"WMF STRETCHDIB, its rows cut", true, wmf_stretch_dib, KeepWmf(wmf_stretch_dib.size() - 4), true, "Do"},
      {"WMF DIBBITBLT, its header cut", true, wmf_dib_bitblt, KeepWmf(6 + 16 + 20), true, "Do"},
      {"WMF DIBBITBLT of eight words: no bitmap, no reserved word", true, wmf_dib_bitblt, KeepWmf(6 + 16), true, "Do"},
      {"WMF DIBSTRETCHBLT, its colour table cut", true, wmf_dib_stretchblt, KeepWmf(6 + 20 + 40 + 4), true, "Do"},
      {"WMF SETDIBTODEV, its rows cut", true, wmf_set_dib, KeepWmf(wmf_set_dib.size() - 4), true, "Do"},
      {"WMF SETDIBTODEV of its first four scan lines", true, wmf_set_dib,
       [](std::string& r) { Word(1, 4)(r), KeepWmf(r.size() - 16)(r); }, false, "Do"},
      {"WMF BITBLT, its device bitmap's rows cut", true, wmf_bitblt, KeepWmf(wmf_bitblt.size() - 2), true, "Do"},
      {"WMF DIBCREATEPATTERNBRUSH, its rows cut", true, wmf_pattern, KeepWmf(wmf_pattern.size() - 4), true, nullptr},
  };
}

TEST(MetafileDamagedRecords, DamagedRecordsDrawNothingAndLeaveThePictureNotWhole) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    const auto file = [&](const std::string& r) {
      return c.wmf ? BuildWmf(0, 0, 100, 100, 96, {r}) : BuildEmf(100, 100, {r});
    };
    const Played whole = PlayFile(file(c.record));
    EXPECT_FALSE(whole.reason) << whole.reason.message;
    if (c.drawn) {
      EXPECT_NE(Ops(whole.content).find(c.drawn), std::string::npos) << whole.content;
    }
    std::string changed = c.record;
    c.damage(changed);
    const Played played = PlayFile(file(changed));
    EXPECT_EQ(played.reason.kind, c.damaged ? FailureKind::Truncated : FailureKind::None) << played.reason.message;
    if (c.drawn) {
      EXPECT_EQ(Ops(played.content).find(c.drawn) != std::string::npos, !c.damaged) << played.content;
    }
  }
}

}  // namespace
