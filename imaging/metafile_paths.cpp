// The path records of the metafile player: BEGINPATH to ABORTPATH. Between BEGINPATH and the
// record that paints or ends it, the drawing records add their figures to the pending path.
#include "imaging/pdf_metafile.h"

namespace kestrane {

void TPDFMetafile::PaintFigure() {
  if (poly_fill_mode_ == 1) {
    painter_.PaintPathEvenOdd(brush_on_, pen_on_);
  } else {
    painter_.PaintPath(brush_on_, pen_on_);
  }
}

// Drops any pending path; the first figure of the new path starts it.
void TPDFMetafile::DoBeginPath() {
  in_path_ = true;
  painter_.DiscardPath();
}

void TPDFMetafile::DoEndPath() { in_path_ = false; }

void TPDFMetafile::DoCloseFigure() { painter_.ClosePath(); }

void TPDFMetafile::DoFillPath() {
  PaintFigure();
  in_path_ = false;
}

void TPDFMetafile::DoStrokeAndFillPath() { painter_.PaintPath(true, true); }

void TPDFMetafile::DoStrokePath() { painter_.PaintPath(false, true); }

// Discards the pending path and ends path mode.
void TPDFMetafile::DoAbortPath() {
  painter_.DiscardPath();
  in_path_ = false;
}

}  // namespace kestrane
