// Polygons of the metafile player: a point, a convex polygon cut to a box (a triangle gradient's
// clip, a bitmap placement's unit square), its turning sense, and the outline of a set of closed
// polygons that the non-zero rule fills as their union, without the edges that neighbours share.
#pragma once

#include <vector>

namespace kestrane::metafile {

struct TPoint {
  double x, y;
};
using TPolygon = std::vector<TPoint>;

struct TEdge {
  TPoint from, to;
};

// The part of a convex polygon inside the box from (x0, y0) to (x1, y1), cut by x >= x0, x <= x1,
// y >= y0 and y <= y1 in turn.
TPolygon CutToBox(TPolygon polygon, double x0, double y0, double x1, double y1);

// Twice the polygon's area, positive when it runs counter-clockwise (y upwards).
double SignedArea(const TPolygon& polygon);

// Appends the polygon's edges, in its order, to `edges` (edges of no length are left out).
void AddEdges(const TPolygon& polygon, std::vector<TEdge>& edges);

// The edges of closed polygons walked into closed figures that give every point the winding
// number the polygons give it, less each edge that the polygons run along both ways (an edge two
// neighbours of a mesh share): a mesh of polygons turning the same way comes out as its outer
// outline. Points must be finite; the figures depend only on the edges, not on their order.
std::vector<TPolygon> Outline(std::vector<TEdge> edges);

}  // namespace kestrane::metafile
