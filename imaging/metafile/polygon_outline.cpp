#include "imaging/metafile/polygon_outline.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace kestrane::metafile {

namespace {

bool Same(const TPoint& a, const TPoint& b) { return a.x == b.x && a.y == b.y; }

bool Before(const TPoint& a, const TPoint& b) { return std::tie(a.x, a.y) < std::tie(b.x, b.y); }

bool EdgeBefore(const TEdge& a, const TEdge& b) {
  return Before(a.from, b.from) || (Same(a.from, b.from) && Before(a.to, b.to));
}

// The edges from `from` to `to` among the sorted edges: [first, last).
std::pair<size_t, size_t> Run(const std::vector<TEdge>& sorted, const TEdge& edge) {
  const auto range = std::equal_range(sorted.begin(), sorted.end(), edge, EdgeBefore);
  return {size_t(range.first - sorted.begin()), size_t(range.second - sorted.begin())};
}

// The edges that are left of each run once as many of the reverse run are taken off, in order.
std::vector<TEdge> Cancelled(const std::vector<TEdge>& sorted) {
  std::vector<TEdge> kept;
  for (size_t at = 0; at < sorted.size();) {
    const auto [first, last] = Run(sorted, sorted[at]);
    const auto [back_first, back_last] = Run(sorted, TEdge{sorted[at].to, sorted[at].from});
    for (size_t i = back_last - back_first; i < last - first; ++i) kept.push_back(sorted[at]);
    at = last;
  }
  return kept;
}

}  // namespace

TPolygon CutToBox(TPolygon polygon, double x0, double y0, double x1, double y1) {
  const double bounds[4] = {x0, x1, y0, y1};
  for (int side = 0; side < 4 && !polygon.empty(); ++side) {
    const double bound = bounds[side];
    const auto value = [side](const TPoint& p) { return side < 2 ? p.x : p.y; };
    const auto inside = [&](const TPoint& p) { return side % 2 == 0 ? value(p) >= bound : value(p) <= bound; };
    TPolygon kept;
    for (size_t i = 0; i < polygon.size(); ++i) {
      const TPoint &p = polygon[i], &q = polygon[(i + 1) % polygon.size()];
      if (inside(p)) kept.push_back(p);
      if (inside(p) != inside(q)) {
        const double k = (bound - value(p)) / (value(q) - value(p));
        kept.push_back({p.x + k * (q.x - p.x), p.y + k * (q.y - p.y)});
      }
    }
    polygon = std::move(kept);
  }
  return polygon;
}

double SignedArea(const TPolygon& polygon) {
  double sum = 0;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const TPoint &p = polygon[i], &q = polygon[(i + 1) % polygon.size()];
    sum += p.x * q.y - q.x * p.y;
  }
  return sum;
}

void AddEdges(const TPolygon& polygon, std::vector<TEdge>& edges) {
  for (size_t i = 0; i < polygon.size(); ++i) {
    const TPoint &p = polygon[i], &q = polygon[(i + 1) % polygon.size()];
    if (!Same(p, q)) edges.push_back({p, q});
  }
}

std::vector<TPolygon> Outline(std::vector<TEdge> edges) {
  std::sort(edges.begin(), edges.end(), EdgeBefore);
  const std::vector<TEdge> kept = Cancelled(edges);
  edges = {};
  // Every point still has as many edges leaving it as reaching it, so a walk along unused edges
  // can only stop where it started. The edges leaving one point lie together; next_unused, at
  // the first of them, counts those used.
  std::vector<size_t> next_unused(kept.size(), 0);
  const auto leaving = [&](const TPoint& p) {
    const auto range = std::equal_range(kept.begin(), kept.end(), TEdge{p, p},
                                        [](const TEdge& a, const TEdge& b) { return Before(a.from, b.from); });
    return std::pair<size_t, size_t>{size_t(range.first - kept.begin()), size_t(range.second - kept.begin())};
  };
  std::vector<TPolygon> figures;
  for (size_t start = 0; start < kept.size();) {
    const auto [first, last] = leaving(kept[start].from);
    while (first + next_unused[first] < last) {
      TPolygon figure{kept[first].from};
      size_t group = first;
      for (;;) {
        const TPoint to = kept[group + next_unused[group]++].to;
        if (Same(to, kept[first].from)) break;
        figure.push_back(to);
        const auto [next, end] = leaving(to);
        if (next == end || next + next_unused[next] >= end) break;  // cannot happen with closed polygons
        group = next;
      }
      figures.push_back(std::move(figure));
    }
    start = last;
  }
  return figures;
}

}  // namespace kestrane::metafile
