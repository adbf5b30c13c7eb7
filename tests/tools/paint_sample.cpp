// paint_sample OUT: one Letter page drawn through the engine with every kind of painting
// operation (boxes, lines, Bezier paths, ellipses, arcs, rounded boxes, clipping, an image,
// text in the 14 standard fonts and in an installed TrueType font, rotated text, a
// transparency state and the open action), saved to OUT.
#include <cstdio>
#include <memory>
#include <string>

#include "engine/pdf_containers.h"
#include "engine/pdf_document.h"
#include "engine/pdf_font.h"
#include "engine/pdf_image.h"
#include "engine/pdf_page_tree.h"
#include "engine/pdf_painter.h"
#include "engine/pdf_structure.h"

using namespace kestrane;

namespace {

// A 2 x 2 RGB image XObject (red, green / blue, white), built directly in the store.
void MakeImage(TPDFDocument& doc, TPDFImage& image) {
  TPDFStructure& store = doc.Store();
  TPDFStream* stream =
      store.NewStream(std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12));
  TPDFDictionary* dict = stream->Dictionary();
  dict->SetValue("Type", store.NewName("XObject"));
  dict->SetValue("Subtype", store.NewName("Image"));
  dict->SetValue("Width", store.NewNumeric(2));
  dict->SetValue("Height", store.NewNumeric(2));
  dict->SetValue("ColorSpace", store.NewName("DeviceRGB"));
  dict->SetValue("BitsPerComponent", store.NewNumeric(8));
  image.resource_name = "RiruvAZIImsample1";
  image.reference = doc.AddObjectRef(stream);
  image.width = 2;
  image.height = 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: paint_sample OUT\n");
    return 2;
  }
  TPDFDocument doc;
  doc.NewDocument();  // one Letter page (612 x 792), selected
  TPDFPageTree& tree = *doc.PageTree();
  TPDFPainter& p = tree.Painter();
  const double top = tree.PageHeight();

  // The probe box: red, 100 x 100, top-left corner at (50, 50) from the page's top-left.
  p.SetFillColor(1, 0, 0);
  p.DrawBox(true, false, 50, top - 50, 100, 100);

  // Boxes and lines.
  p.SetFillColor(0, 0, 1);
  p.SetLineColor(0, 0, 0);
  p.SetLineWidth(2);
  p.DrawBox(true, true, 200, top - 50, 100, 50);
  p.SetDash(3, 1.5);
  p.DrawLine(320, top - 50, 420, top - 100);
  p.SetDash(0, 0);
  p.DrawBox(false, true, 440, top - 50, 100, 50);

  // A Bezier path, filled green.
  p.SetFillColor(0, 1, 0);
  p.StartPath(50, top - 200);
  p.CurveTo(80, top - 160, 120, top - 240, 150, top - 200);
  p.LineTo(150, top - 250);
  p.LineTo(50, top - 250);
  p.ClosePath();
  p.PaintPath(true, true);

  // Ellipse, arcs and rounded boxes.
  p.SetFillColor(1, 1, 0);
  p.DrawEllipse(true, true, 250, top - 225, 100, 50);
  p.SetFillColor(0, 1, 1);
  p.DrawArc(370, top - 225, 40, 0, 270, true, true, true, true);
  p.DrawEllipticArc(470, top - 225, 80, 40, 45, 200, false, false, false, true);
  p.SetFillColor(1, 0, 1);
  p.DrawRoundBox(true, true, 50, top - 280, 100, 50, 10);
  p.DrawRoundRect(true, false, 200, top - 280, 100, 50, 20, 10);

  // Clipping: a box clipped to a circle, between save and restore.
  p.SaveState();
  p.StartPath(370, top - 305);
  p.CurveTo(392, top - 305, 410, top - 323, 410, top - 345);
  p.CurveTo(410, top - 367, 392, top - 385, 370, top - 385);
  p.CurveTo(348, top - 385, 330, top - 367, 330, top - 345);
  p.CurveTo(330, top - 323, 348, top - 305, 370, top - 305);
  p.ClipPath();
  p.SetFillColor(0, 0.5, 0);
  p.DrawBox(true, false, 320, top - 295, 100, 100);
  p.RestoreState();

  // The image, 100 x 100 with its top-left corner at (450, 300) from the page's top-left.
  TPDFImage image;
  MakeImage(doc, image);
  tree.AddImageResource(image);
  p.DrawImage(image, 450, top - 300, 100, 100);

  // Text in the 14 standard fonts.
  p.SetTextColor(0, 0, 0);
  double y = top - 420;
  for (int i = 0; i < 14; ++i) {
    TPDFFont* font = doc.AddStandardFont(i);
    tree.AddFontResource(*font);
    p.SetFont(font, 12);
    p.DrawText(50, y, 0, "Kestrane 0123 abc");
    y -= 18;
  }

  // An installed TrueType font.
  auto arial = std::make_unique<TPDFFont>(&doc.Store(), "RiruvAZIFsample1");
  arial->SetTrueTypeFont("Arial");
  tree.AddFontResource(*arial);
  p.SetFont(arial.get(), 14);
  p.DrawText(300, top - 420, 0, "Arial TrueType");

  // Rotated text, underlined.
  p.SetDecoration(TPDFPainter::kUnderline);
  p.DrawText(400, top - 700, 450, "Rotated 45");
  p.SetDecoration(TPDFPainter::kDecorationNone);

  // A half-transparent black box.
  doc.SetTransparency(50);
  p.SetFillColor(0, 0, 0);
  p.DrawBox(true, false, 300, top - 500, 100, 50);

  doc.SetOpenAction(1, -1);
  if (!doc.SaveToFile(argv[1])) {
    std::fprintf(stderr, "paint_sample: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
