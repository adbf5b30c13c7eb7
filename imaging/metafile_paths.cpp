// The path records of the metafile player: BEGINPATH to ABORTPATH. Between BEGINPATH and the
// record that paints or ends it, the drawing records add their figures to the pending path.
#include "imaging/pdf_metafile.h"

namespace kestrane {

void TPDFMetafile::PaintFigure() {
  if (FPolyFillMode == 1) {
    FPainter.PaintPathEvenOdd(FBrushOn, FPenOn);
  } else {
    FPainter.PaintPath(FBrushOn, FPenOn);
  }
}

// Drops any pending path; the first figure of the new path starts it.
void TPDFMetafile::DoBeginPath() {
  FInPath = true;
  FPainter.DiscardPath();
}

void TPDFMetafile::DoEndPath() { FInPath = false; }

void TPDFMetafile::DoCloseFigure() { FPainter.ClosePath(); }

void TPDFMetafile::DoFillPath() {
  PaintFigure();
  FInPath = false;
}

void TPDFMetafile::DoStrokeAndFillPath() { FPainter.PaintPath(true, true); }

void TPDFMetafile::DoStrokePath() { FPainter.PaintPath(false, true); }

// Discards the pending path and ends path mode.
void TPDFMetafile::DoAbortPath() {
  FPainter.DiscardPath();
  FInPath = false;
}

}  // namespace kestrane
