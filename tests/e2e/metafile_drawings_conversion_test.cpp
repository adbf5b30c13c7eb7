// Real drawings: a few drawings of the Debian package xfig-libs (labels, arcs, arrows, rounded
// boxes, fills) written as EMF by fig2dev, converted through Vorlenta and rendered by
// pdftocairo, against emf2svg-conv + rsvg-convert renderings of the same EMF at the same size.
// The pixels that differ after a one-pixel tolerance stay a small share of the page, and every
// label of the drawing is text that pdftotext finds.
//
// The reference renderer has faults of its own, which the bound absorbs: it draws rounded
// corners with twice their radius, fills hatched brushes solid, leaves out boxes whose corners
// come in reverse order and draws an arc of more than half a turn as the short arc; drawings
// that lean on those are not used here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include "support/library_exports.h"
#include "support/test_support.h"
#include "support/tool_paths.h"

namespace tool = kestrane::test::tool;

namespace {

using kestrane::test::DecodeImageRgb;
using kestrane::test::Conversion;
using kestrane::test::LoadVorlenta;
using kestrane::test::PdfRenderComplaints;
using kestrane::test::QpdfCheckClean;
using kestrane::test::RenderPageRgb;
using kestrane::test::RunCommand;
using kestrane::test::ShellQuote;
using kestrane::test::TempDir;


// The words of the labels of a drawing: the text objects of the .fig file ("4 ..." lines, the
// text after the thirteenth field, ended by \001).
std::set<std::string> LabelWords(const std::string& fig) {
  std::set<std::string> words;
  std::istringstream lines(kestrane::test::ReadFile(fig));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("4 ", 0) != 0) continue;
    size_t at = 0;
    for (int field = 0; field < 13 && at != std::string::npos; ++field) {
      at = line.find(' ', at);
      if (at != std::string::npos) ++at;
    }
    if (at == std::string::npos) continue;
    std::istringstream text(line.substr(at, line.find("\\001") - at));
    for (std::string word; text >> word;) words.insert(word);
  }
  return words;
}

// The share of pixels (0..1) where one image has a colour that the other has nowhere within one
// pixel (channels within 64 of each other count as the same colour).
double DifferingShare(const std::string& a, const std::string& b, int w, int h) {
  auto near = [&](const std::string& image, int x, int y, const unsigned char* colour) {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int px = x + dx, py = y + dy;
        if (px < 0 || py < 0 || px >= w || py >= h) continue;
        const auto* q = reinterpret_cast<const unsigned char*>(image.data()) + (size_t(py) * w + px) * 3;
        if (std::abs(q[0] - colour[0]) <= 64 && std::abs(q[1] - colour[1]) <= 64 && std::abs(q[2] - colour[2]) <= 64) {
          return true;
        }
      }
    }
    return false;
  };
  long differing = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const size_t at = (size_t(y) * w + x) * 3;
      const auto* ca = reinterpret_cast<const unsigned char*>(a.data()) + at;
      const auto* cb = reinterpret_cast<const unsigned char*>(b.data()) + at;
      if (!near(b, x, y, ca) || !near(a, x, y, cb)) ++differing;
    }
  }
  return double(differing) / (double(w) * h);
}

TEST(MetafileDrawingsConversion, XfigDrawingsMatchAnIndependentRenderer) {
  ASSERT_NE(LoadVorlenta(), nullptr);
  const char* drawings[] = {"Logic/oneshot.fig",
                            "Examples/cassette.fig",
                            "Examples/bath.fig",
                            "Computers/high_speed_disk.fig",
                            "Electronic/Schematic/Classic/simple_device-inch/3ph_servo.fig",
                            "Electronic/Schematic/Classic/simple_tubes/flashlamp_U-in.fig"};
  TempDir dir;
  for (const char* drawing : drawings) {
    SCOPED_TRACE(drawing);
    const std::string emf = dir.File("drawing.EMF"), pdf = dir.File("drawing.pdf"), svg = dir.File("drawing.svg");
    ASSERT_EQ(RunCommand(tool::kFig2Dev + " -L emf " + ShellQuote(tool::kXfigLibraries + drawing) + " " + ShellQuote(emf)), 0);
    ASSERT_EQ((Conversion{.source = emf, .target = pdf, .compress = 1}.Run()), 1);
    std::string report;
    EXPECT_TRUE(QpdfCheckClean(pdf, &report)) << report;
    EXPECT_EQ(PdfRenderComplaints(pdf), "");
    int w = 0, h = 0, rw = 0, rh = 0;
    const std::string ours = RenderPageRgb(pdf, 1, w, h);
    ASSERT_FALSE(ours.empty());
    const std::string png = dir.File("reference.png");
    ASSERT_EQ(RunCommand(tool::kEmf2SvgConv + " -i " + ShellQuote(emf) + " -o " + ShellQuote(svg)), 0);
    ASSERT_EQ(RunCommand(tool::kRsvgConvert + " -b white -w " + std::to_string(w) + " -h " + std::to_string(h) + " " +
                         ShellQuote(svg) + " -o " + ShellQuote(png)),
              0);
    const std::string reference = DecodeImageRgb(png, rw, rh);
    ASSERT_EQ(rw, w);
    ASSERT_EQ(rh, h);
    const double share = DifferingShare(ours, reference, w, h);
    std::printf("    %s: %d x %d, %.2f %% of the pixels differ\n", drawing, w, h, 100 * share);
    EXPECT_LT(share, 0.02);
    std::string text;
    ASSERT_EQ(RunCommand(tool::kPdfToText + " " + ShellQuote(pdf) + " -", &text), 0);
    std::set<std::string> found;
    std::istringstream words(text);
    for (std::string word; words >> word;) found.insert(word);
    const std::set<std::string> labels = LabelWords(tool::kXfigLibraries + drawing);
    EXPECT_FALSE(labels.empty());
    for (const std::string& label : labels) EXPECT_TRUE(found.count(label)) << label << " not in: " << text;
  }
}

}  // namespace
