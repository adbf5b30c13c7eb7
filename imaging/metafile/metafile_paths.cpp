// The path records of the metafile player: BEGINPATH to ABORTPATH. Between BEGINPATH and the
// record that paints or ends it, the drawing records add their figures to the pending path.
#include "imaging/metafile/metafile_player.h"

namespace kestrane {

void TMetafilePlayer::PaintFigure() {
  if (poly_fill_mode_ == 1) {
    painter_.PaintPathEvenOdd(brush_on_, pen_on_);
  } else {
    painter_.PaintPath(brush_on_, pen_on_);
  }
}

// Drops any pending path; the first figure of the new path starts it.
void TMetafilePlayer::DoBeginPath() {
  in_path_ = true;
  painter_.DiscardPath();
}

void TMetafilePlayer::DoEndPath() { in_path_ = false; }

void TMetafilePlayer::DoCloseFigure() { painter_.ClosePath(); }

void TMetafilePlayer::DoFillPath() {
  PaintFigure();
  in_path_ = false;
}

void TMetafilePlayer::DoStrokeAndFillPath() { painter_.PaintPath(true, true); }

void TMetafilePlayer::DoStrokePath() { painter_.PaintPath(false, true); }

// Discards the pending path and ends path mode.
void TMetafilePlayer::DoAbortPath() {
  painter_.DiscardPath();
  in_path_ = false;
}

}  // namespace kestrane
