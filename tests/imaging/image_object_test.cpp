// The image object's masks and mask kind, and the bounded reading of an Exif block.
#include <gtest/gtest.h>

#include "engine/pdf_image.h"
#include "engine/pdf_structure.h"
#include "imaging/raster/exif_resolution.h"
#include "jpeg_samples.h"

namespace kestrane {
namespace {

// Exercises the PDF image object's mask entries and the Exif resolution reader. The fixture gives
// a TPDFImage a fresh dictionary and an indirect reference from its own TPDFStructure, and Value
// reads a key back as PDF text, so tests compare written syntax. The Exif test feeds
// ReadExifResolution a generated TIFF block and damaged copies of it.
class ImageObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    image_.dictionary = store_.NewDictionary();
    image_.reference = store_.NewIndRef(7, 0);
  }
  std::string Value(const std::string& key) {
    TPDFObject* value = image_.dictionary->GetValue(key, false);
    return value ? value->ToText() : "";
  }
  TPDFStructure store_;
  TPDFImage image_{&store_, "RiruvAZIImtest"};
};

TEST_F(ImageObjectTest, ColourKeyMaskClampsAndRoundsEachComponent) {
  image_.SetImageMask(0, 0, 0, 0, 0, 0);
  EXPECT_EQ(Value("Mask"), "[ 0 0 0 0 0 0 ]");
  // Each component is clamped to 0..1 and scaled by 255 with rounding, so 0.5 gives 127.5, written
  // as 128. Argument i is paired with argument i+3, so 2 and -1 become 255 and 0.
  image_.SetImageMask(0.5, 2, -1, 0.5, 2, -1);
  EXPECT_EQ(Value("Mask"), "[ 128 128 255 255 0 0 ]");
  image_.SetImageMask(0, 0, 0, 1, 1, 1);
  EXPECT_EQ(Value("Mask"), "[ 0 255 0 255 0 255 ]");
  EXPECT_EQ(image_.dictionary->Count(), 1) << "an earlier /Mask is replaced";
}

TEST_F(ImageObjectTest, MaskFromAnotherImage) {
  // Only kinds 1 (/Mask) and 2 (/SMask) are accepted; 3 and 0 return false and write nothing.
  EXPECT_FALSE(image_.SetImageMaskFromImage(12, 0, 3));
  EXPECT_FALSE(image_.SetImageMaskFromImage(12, 0, 0));
  EXPECT_EQ(image_.dictionary->Count(), 0);
  EXPECT_TRUE(image_.SetImageMaskFromImage(12, 0, 1));
  EXPECT_EQ(Value("Mask"), "12 0 R");
  EXPECT_TRUE(image_.SetImageMaskFromImage(12, 0, 2));
  EXPECT_EQ(Value("SMask"), "12 0 R");
}

TEST_F(ImageObjectTest, MaskKindFollowsTheDictionary) {
  TPDFDictionary* d = image_.dictionary;
  d->SetValue("ImageMask", store_.NewBoolean(true));
  d->SetValue("Decode", store_.NewIntegerArray({1, 0}));
  // ImageMask true with decode [1 0] reads as kind 1, with or without one bit per component. A
  // colour space, decode [0 2] or 8 bits per component each give 0.
  EXPECT_EQ(image_.GetMaskKind(), 1);
  d->SetValue("BitsPerComponent", store_.NewNumeric(1));
  EXPECT_EQ(image_.GetMaskKind(), 1);
  d->SetValue("ColorSpace", store_.NewName("DeviceGray"));
  EXPECT_EQ(image_.GetMaskKind(), 0) << "a stencil mask has no colour space";
  d->DeleteKey("ColorSpace");
  d->SetValue("Decode", store_.NewIntegerArray({0, 2}));
  EXPECT_EQ(image_.GetMaskKind(), 0);
  d->DeleteKey("Decode");
  d->SetValue("BitsPerComponent", store_.NewNumeric(8));
  EXPECT_EQ(image_.GetMaskKind(), 0);

  d->Clear();
  d->SetValue("ColorSpace", store_.NewName("DeviceGray"));
  // With the dictionary cleared, a grey colour space alone gives kind 2; adding a colour-key mask
  // brings it to 0, and GetMaskKind stores that result in mask_kind.
  EXPECT_EQ(image_.GetMaskKind(), 2);
  image_.SetImageMask(0, 0, 0, 0, 0, 0);
  EXPECT_EQ(image_.GetMaskKind(), 0) << "a grey image with a mask";
  EXPECT_EQ(image_.mask_kind, 0);

  TPDFImage without_dictionary(&store_, "x");
  without_dictionary.mask_kind = 1;
  EXPECT_EQ(without_dictionary.GetMaskKind(), 1);
}

TEST(ExifResolution, ReadsTheFirstDirectoryWithinBounds) {
  using test::ExifTiff;
  // The arguments here are byte order, the x and y numerators, a shared denominator and the unit
  // (1 none, 2 inches, 3 centimetres). The header is 8 bytes, the entry count 2 and each entry 12.
  const std::string good = ExifTiff(false, 300, 72, 1, 2);
  std::string only_x = good;
  only_x[8 + 2 + 2 * 12] = 0;  // the YResolution tag becomes tag 0 (little-endian low byte)
  only_x[8 + 2 + 2 * 12 + 1] = 0;
  std::string huge_count = good;
  huge_count[8] = '\xFF';
  huge_count[9] = '\xFF';
  std::string rational_outside = good;
  rational_outside[8 + 2 + 12 + 8 + 3] = '\x7F';  // XResolution offset far past the end
  std::string directory_outside = good;
  directory_outside.replace(4, 4, "\xFF\xFF\xFF\xFF");

  const struct {
    const char* name;
    std::string tiff;
    int32_t x, y;
  } cases[] = {
      {"inches", good, 300, 72},
      {"big-endian", ExifTiff(true, 300, 72, 1, 2), 300, 72},
      {"centimetres", ExifTiff(true, 11811, 11811, 100, 3), 300, 300},
      {"no unit is taken as inches", ExifTiff(false, 96, 96, 1, 1), 96, 96},
      {"halves to even", ExifTiff(false, 5, 7, 2, 2), 2, 4},
      {"zero denominator", ExifTiff(false, 72, 72, 0, 2), 0, 0},
      {"x without y", only_x, 0, 0},
      {"entry count past the end", huge_count, 300, 72},
      {"rational outside", rational_outside, 0, 72},
      {"directory outside", directory_outside, 0, 0},
      {"cut inside the directory", good.substr(0, 30), 0, 0},
      {"cut inside a rational", good.substr(0, good.size() - 2), 300, 0},
      {"not a tiff", "IIxx" + good.substr(4), 0, 0},
      {"empty", "", 0, 0},
  };
  // 11811/100 per centimetre times 2.54 is 299.99, read as 300. 5/2 and 7/2 round half to even,
  // giving 2 and 4. A zero denominator or a missing YResolution zeroes both axes, while a bad or
  // cut rational zeroes only its own axis.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TExifResolution r = ReadExifResolution(c.tiff);
    EXPECT_EQ(r.x, c.x);
    EXPECT_EQ(r.y, c.y);
  }
}

}  // namespace
}  // namespace kestrane
