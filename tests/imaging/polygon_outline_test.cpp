#include "imaging/metafile/polygon_outline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace kestrane::metafile {
namespace {

// The winding number of the closed figures around a point (none of their edges through it).
int Winding(const std::vector<TPolygon>& figures, double x, double y) {
  int winding = 0;
  for (const TPolygon& f : figures) {
    for (size_t i = 0; i < f.size(); ++i) {
      const TPoint &p = f[i], &q = f[(i + 1) % f.size()];
      const double side = (q.x - p.x) * (y - p.y) - (x - p.x) * (q.y - p.y);
      if (p.y <= y && q.y > y && side > 0) ++winding;
      if (p.y > y && q.y <= y && side < 0) --winding;
    }
  }
  return winding;
}

std::vector<TEdge> EdgesOf(const std::vector<TPolygon>& polygons) {
  std::vector<TEdge> edges;
  for (const TPolygon& p : polygons) AddEdges(p, edges);
  return edges;
}

size_t Points(const std::vector<TPolygon>& figures) {
  size_t n = 0;
  for (const TPolygon& f : figures) n += f.size();
  return n;
}

// A grid of squares from (0, 0), `side` units each, every square two triangles turning the same
// way (counter-clockwise), or either way when `mixed`.
std::vector<TPolygon> Mesh(int columns, int rows, double side, bool mixed, std::mt19937& random) {
  std::vector<TPolygon> mesh;
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < columns; ++i) {
      const TPoint a{i * side, j * side}, b{(i + 1) * side, j * side}, c{(i + 1) * side, (j + 1) * side},
          d{i * side, (j + 1) * side};
      for (TPolygon t : {TPolygon{a, b, c}, TPolygon{a, c, d}}) {
        if (mixed && random() % 2) std::swap(t[1], t[2]);
        mesh.push_back(t);
      }
    }
  }
  return mesh;
}

// The figures wind around every point as often as the polygons together do.
void ExpectSameWinding(const std::vector<TPolygon>& polygons, const std::vector<TPolygon>& figures) {
  for (double y = -0.37; y < 11; y += 0.71) {
    for (double x = -0.29; x < 11; x += 0.53) {
      ASSERT_EQ(Winding(figures, x, y), Winding(polygons, x, y)) << x << "," << y;
    }
  }
}

TEST(PolygonOutline, MeshesComeOutAsTheirOutline) {
  std::mt19937 random(7);
  // Two triangles of a square: the diagonal they share cancels out.
  const std::vector<TPolygon> square = Mesh(1, 1, 4, false, random);
  const std::vector<TPolygon> one = Outline(EdgesOf(square));
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].size(), 4u);
  ExpectSameWinding(square, one);
  // A 5 x 4 mesh: only its 18 boundary edges are left, as one figure.
  const std::vector<TPolygon> mesh = Mesh(5, 4, 2, false, random);
  const std::vector<TPolygon> outline = Outline(EdgesOf(mesh));
  EXPECT_EQ(Points(outline), 18u);
  ExpectSameWinding(mesh, outline);
  // The same edges in another order give the same figures.
  std::vector<TEdge> shuffled = EdgesOf(mesh);
  std::shuffle(shuffled.begin(), shuffled.end(), random);
  const std::vector<TPolygon> again = Outline(shuffled);
  ASSERT_EQ(again.size(), outline.size());
  for (size_t i = 0; i < again.size(); ++i) {
    ASSERT_EQ(again[i].size(), outline[i].size());
    for (size_t k = 0; k < again[i].size(); ++k) {
      EXPECT_EQ(again[i][k].x, outline[i][k].x);
      EXPECT_EQ(again[i][k].y, outline[i][k].y);
    }
  }
}

TEST(PolygonOutline, EveryPointKeepsItsWindingNumber) {
  std::mt19937 random(11);
  // Triangles turning either way, overlapping ones, one repeated and one reversed: only edges
  // run along both ways cancel, so overlaps keep their count and opposite turns their sign.
  const TPolygon t1{{1, 1}, {9, 2}, {4, 8}}, t2{{3, 0}, {10, 6}, {2, 9}};
  const std::vector<std::vector<TPolygon>> cases = {
      Mesh(5, 5, 2, true, random),
      {t1, t2},
      {t1, t1, t2},
      {t1, TPolygon{t1[0], t1[2], t1[1]}},
      {TPolygon{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, TPolygon{{4, 0}, {8, 0}, {8, 4}, {4, 4}}, TPolygon{{2, 4}, {6, 4}, {4, 8}}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectSameWinding(cases[i], Outline(EdgesOf(cases[i])));
  }
  // A triangle and its reverse cancel out altogether.
  EXPECT_TRUE(Outline(EdgesOf({t1, TPolygon{t1[0], t1[2], t1[1]}})).empty());
}

TEST(PolygonOutline, TrianglesAreCutToTheBox) {
  // A triangle reaching far beyond the box keeps the part inside it (the box above y = 0),
  // turning the same way.
  const TPolygon cut = CutToBox({{-1e12, 0}, {100, 0}, {100, 1e12}}, -10, -10, 50, 50);
  EXPECT_NEAR(SignedArea(cut) / 2, 60.0 * 50, 1e-6);
  for (const TPoint& p : cut) {
    EXPECT_GE(p.x, -10);
    EXPECT_LE(p.x, 50);
    EXPECT_GE(p.y, -10);
    EXPECT_LE(p.y, 50);
  }
  // Wholly outside: nothing is left.
  EXPECT_TRUE(CutToBox({{100, 100}, {200, 100}, {150, 200}}, 0, 0, 50, 50).empty());
}

}  // namespace
}  // namespace kestrane::metafile
