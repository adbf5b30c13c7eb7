// The path records of the metafile player: BEGINPATH to ABORTPATH. Between BEGINPATH and the
// record that paints or ends it, the drawing records add their figures to the pending path.
#include "imaging/metafile/metafile_player.h"

namespace kestrane {

void TMetafilePlayer::PaintFigure() {
  if (poly_fill_mode == 1) {
    painter.PaintPathEvenOdd(BrushFills(), pen_on);
  } else {
    painter.PaintPath(BrushFills(), pen_on);
  }
}

// Drops any pending path; the first figure of the new path starts it.
void TMetafilePlayer::DoBeginPath() {
  in_path = true;
  painter.DiscardPath();
}

void TMetafilePlayer::DoEndPath() { in_path = false; }

void TMetafilePlayer::DoCloseFigure() { painter.ClosePath(); }

void TMetafilePlayer::DoFillPath() {
  PaintFigure();
  in_path = false;
}

void TMetafilePlayer::DoStrokeAndFillPath() { painter.PaintPath(true, true); }

void TMetafilePlayer::DoStrokePath() { painter.PaintPath(false, true); }

// Discards the pending path and ends path mode.
void TMetafilePlayer::DoAbortPath() {
  painter.DiscardPath();
  in_path = false;
}

}  // namespace kestrane
