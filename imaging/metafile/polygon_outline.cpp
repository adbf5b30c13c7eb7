#include "imaging/metafile/polygon_outline.h"

#include <algorithm>
#include <tuple>

namespace kestrane {

namespace {

// The part of the convex polygon on the side of a line that `inside` tells; `cross` gives the
// point where an edge crosses the line.
template <class Inside, class Cross>
TPolygon CutBy(const TPolygon& polygon, Inside inside, Cross cross) {
  TPolygon part;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const TFormPoint &p = polygon[i], &q = polygon[(i + 1) % polygon.size()];
    if (inside(p)) part.push_back(p);
    if (inside(p) != inside(q)) part.push_back(cross(p, q));
  }
  return part;
}

bool Same(const TFormPoint& a, const TFormPoint& b) { return a.x == b.x && a.y == b.y; }

bool Before(const TFormPoint& a, const TFormPoint& b) { return std::tie(a.x, a.y) < std::tie(b.x, b.y); }

bool EdgeBefore(const TFormEdge& a, const TFormEdge& b) {
  return Before(a.from, b.from) || (Same(a.from, b.from) && Before(a.to, b.to));
}

// The edges from `from` to `to` among the sorted edges: [first, last).
std::pair<size_t, size_t> Run(const std::vector<TFormEdge>& sorted, const TFormEdge& edge) {
  const auto range = std::equal_range(sorted.begin(), sorted.end(), edge, EdgeBefore);
  return {size_t(range.first - sorted.begin()), size_t(range.second - sorted.begin())};
}

// The edges that are left of each run once as many of the reverse run are taken off, in order.
std::vector<TFormEdge> Cancelled(const std::vector<TFormEdge>& sorted) {
  std::vector<TFormEdge> kept;
  for (size_t at = 0; at < sorted.size();) {
    const auto [first, last] = Run(sorted, sorted[at]);
    const auto [back_first, back_last] = Run(sorted, TFormEdge{sorted[at].to, sorted[at].from});
    for (size_t i = back_last - back_first; i < last - first; ++i) kept.push_back(sorted[at]);
    at = last;
  }
  return kept;
}

}  // namespace

TPolygon CutToBox(TPolygon polygon, double x0, double y0, double x1, double y1) {
  const auto at_x = [](double x) {
    return [x](const TFormPoint& p, const TFormPoint& q) {
      return TFormPoint{x, p.y + (q.y - p.y) * (x - p.x) / (q.x - p.x)};
    };
  };
  const auto at_y = [](double y) {
    return [y](const TFormPoint& p, const TFormPoint& q) {
      return TFormPoint{p.x + (q.x - p.x) * (y - p.y) / (q.y - p.y), y};
    };
  };
  polygon = CutBy(polygon, [x0](const TFormPoint& p) { return p.x >= x0; }, at_x(x0));
  polygon = CutBy(polygon, [x1](const TFormPoint& p) { return p.x <= x1; }, at_x(x1));
  polygon = CutBy(polygon, [y0](const TFormPoint& p) { return p.y >= y0; }, at_y(y0));
  return CutBy(polygon, [y1](const TFormPoint& p) { return p.y <= y1; }, at_y(y1));
}

double SignedArea(const TPolygon& polygon) {
  double sum = 0;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const TFormPoint &p = polygon[i], &q = polygon[(i + 1) % polygon.size()];
    sum += p.x * q.y - q.x * p.y;
  }
  return sum;
}

void AddEdges(const TPolygon& polygon, std::vector<TFormEdge>& edges) {
  for (size_t i = 0; i < polygon.size(); ++i) {
    const TFormPoint &p = polygon[i], &q = polygon[(i + 1) % polygon.size()];
    if (!Same(p, q)) edges.push_back({p, q});
  }
}

std::vector<TPolygon> Outline(std::vector<TFormEdge> edges) {
  std::sort(edges.begin(), edges.end(), EdgeBefore);
  const std::vector<TFormEdge> kept = Cancelled(edges);
  edges = {};
  // Every point still has as many edges leaving it as reaching it, so a walk along unused edges
  // can only stop where it started. The edges leaving one point lie together; next_unused, at
  // the first of them, counts those used.
  std::vector<size_t> next_unused(kept.size(), 0);
  const auto leaving = [&](const TFormPoint& p) {
    const auto range = std::equal_range(kept.begin(), kept.end(), TFormEdge{p, p},
                                        [](const TFormEdge& a, const TFormEdge& b) { return Before(a.from, b.from); });
    return std::pair<size_t, size_t>{size_t(range.first - kept.begin()), size_t(range.second - kept.begin())};
  };
  std::vector<TPolygon> figures;
  for (size_t start = 0; start < kept.size();) {
    const auto [first, last] = leaving(kept[start].from);
    while (first + next_unused[first] < last) {
      TPolygon figure{kept[first].from};
      size_t group = first;
      for (;;) {
        const TFormPoint to = kept[group + next_unused[group]++].to;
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

}  // namespace kestrane
