#include "lola/convex_hull.hpp"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>

#include "math/constants.hpp"

namespace tavri::native::lola {

namespace {

// Below this |edge x direction| an edge counts as parallel to the ray.
constexpr double kParallelTolerance = 1e-12;

// By x, then y. Only finite points are sorted, so this is a strict weak order
// (0 and -0 equivalent); as a function object the sort inlines it.
struct XThenY {
    bool operator()(const Point2D& a, const Point2D& b) const {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    }
};

bool finite(const Point2D& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Twice the signed area of (o, a, b): positive for a left turn.
double turn(const Point2D& o, const Point2D& a, const Point2D& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The extreme points of the finite points in the eight directions of the
// axes and the diagonals, counter-clockwise from the smallest x: smallest x,
// x + y, y, largest x - y, x, x + y, y, smallest x - y (the first point to
// reach each). Any eight of the points would do for correctness (see
// InteriorTest); extreme ones make the octagon cover most of the hull. The
// sums are rounded, which only picks a point a rounding away from the extreme.
class Extremes {
public:
    void add(const Point2D& p) {
        // x, x + y, y, x - y; the corner of each one's smallest and largest.
        const double key[4] = {p.x, p.x + p.y, p.y, p.x - p.y};
        constexpr int kLowCorner[4] = {0, 1, 2, 7};
        constexpr int kHighCorner[4] = {4, 5, 6, 3};
        if (count_++ == 0) {
            corner_.fill(p);
            for (int k = 0; k < 4; ++k) low_[k] = high_[k] = key[k];
        }
        for (int k = 0; k < 4; ++k) {
            if (key[k] < low_[k]) {
                low_[k] = key[k];
                corner_[kLowCorner[k]] = p;
            }
            if (key[k] > high_[k]) {
                high_[k] = key[k];
                corner_[kHighCorner[k]] = p;
            }
        }
    }

    std::size_t count() const { return count_; }
    const std::array<Point2D, 8>& corners() const { return corner_; }
    // The largest |x| or |y| of the points.
    double largest_magnitude() const { return std::max({-low_[0], high_[0], -low_[2], high_[2]}); }

private:
    std::array<Point2D, 8> corner_{};
    std::array<double, 4> low_{};
    std::array<double, 4> high_{};
    std::size_t count_ = 0;
};

// Whether a point lies strictly inside the polygon of the eight extreme
// points (Akl and Toussaint, Inf. Process. Lett. 7, 219, 1978), decided so
// that "inside" is never wrong: such a point is interior to the hull, so it is
// no vertex and lies on no edge, and dropping it before the sort leaves the
// exact hull as it is.
//
// Inside means: strictly left of every edge a -> b of nonzero length, the
// exact orientation E = (b - a) x (q - a) > 0. Then each edge turns by an
// angle in (0, pi) about q, the polygon winds about q at least once, and q is
// interior to the hull of the corners, whatever their order or repeats (a
// polygon that doubles back or is flat has no such q). The test is taken in
// doubles as g > t with g = ex q.y - ey q.x, c = ex a.y - ey a.x and t = c +
// margin, ex and ey the rounded edge components. With M the largest |x| or
// |y| of the finite points, W = |ex| + |ey| and eps = 2^-53: g and c are each
// within (2 eps + eps^2) W M of their exact values, rounding ex and ey moves
// E by at most 2 eps W M, and rounding t adds at most eps (|c| + margin) with
// |c| <= (1 + 3 eps) W M, about 7 eps W M in all; the margin 16 eps W M covers
// it, and DBL_MIN the absolute errors of products that fall below the normal
// range (each under 2^-1075). So g > t implies E > 0. Up to M = 2^500 nothing
// overflows; above it, or for fewer than three distinct corners, no point is
// taken as inside.
class InteriorTest {
public:
    explicit InteriorTest(const Extremes& extremes) {
        const double m = extremes.largest_magnitude();
        if (!(m <= 0x1p500)) return;
        int count = 0;
        for (int k = 0; k < 8; ++k) {
            const Point2D& a = extremes.corners()[k];
            const Point2D& b = extremes.corners()[(k + 1) % 8];
            const double ex = b.x - a.x;
            const double ey = b.y - a.y;
            // A repeated corner: the edge has no direction.
            if (ex == 0.0 && ey == 0.0) continue;
            const double margin = 0x1p-49 * (std::fabs(ex) + std::fabs(ey)) * m + DBL_MIN;
            edges_[count++] = Edge{ex, ey, (ex * a.y - ey * a.x) + margin};
        }
        if (count < 3) return;
        // Fewer than eight edges: the first is repeated in the free places,
        // so that the test always runs over eight.
        for (int k = count; k < 8; ++k) edges_[k] = edges_[0];
        active_ = true;
    }

    bool active() const { return active_; }

    // All eight edges are tested, without an early exit, so the loop has no
    // branch.
    bool strictly_inside(const Point2D& q) const {
        bool inside = true;
        for (const Edge& e : edges_) inside &= e.ex * q.y - e.ey * q.x > e.threshold;
        return inside;
    }

private:
    struct Edge {
        double ex = 0.0;
        double ey = 0.0;
        double threshold = 0.0;
    };
    std::array<Edge, 8> edges_{};
    bool active_ = false;
};

}  // namespace

std::vector<Point2D> convex_hull_2d(const std::vector<Point2D>& points) {
    Extremes extremes;
    for (const Point2D& p : points) {
        if (finite(p)) extremes.add(p);
    }

    // The finite points, less those strictly inside the octagon.
    std::vector<Point2D> sorted;
    const InteriorTest interior(extremes);
    const bool all_finite = extremes.count() == points.size();
    if (interior.active()) {
        for (const Point2D& p : points) {
            if ((all_finite || finite(p)) && !interior.strictly_inside(p)) sorted.push_back(p);
        }
    } else if (all_finite) {
        sorted = points;
    } else {
        sorted.reserve(extremes.count());
        for (const Point2D& p : points) {
            if (finite(p)) sorted.push_back(p);
        }
    }
    if (sorted.size() < 2) return sorted;

    std::sort(sorted.begin(), sorted.end(), XThenY{});
    sorted.erase(std::unique(sorted.begin(), sorted.end(),
                             [](const Point2D& a, const Point2D& b) {
                                 return a.x == b.x && a.y == b.y;
                             }),
                 sorted.end());
    if (sorted.size() < 3) return sorted;

    // Lower chain left to right, then upper chain right to left, in one
    // vector; each chain ends on the other's first point, which is dropped.
    std::vector<Point2D> hull;
    hull.reserve(2 * sorted.size());
    for (const Point2D& p : sorted) {
        while (hull.size() >= 2 && turn(hull[hull.size() - 2], hull.back(), p) <= 0.0) {
            hull.pop_back();
        }
        hull.push_back(p);
    }
    const std::size_t lower_size = hull.size();
    for (auto it = sorted.rbegin() + 1; it != sorted.rend(); ++it) {
        while (hull.size() > lower_size && turn(hull[hull.size() - 2], hull.back(), *it) <= 0.0) {
            hull.pop_back();
        }
        hull.push_back(*it);
    }
    hull.pop_back();
    return hull;
}

double ray_hull_intersection(const std::vector<Point2D>& hull, double position_angle_deg,
                             double fallback_radius_km) {
    if (hull.empty()) return fallback_radius_km;
    const double a = position_angle_deg * kDegToRad;
    const double dx = std::sin(a);
    const double dy = std::cos(a);
    double best = -1.0;
    const std::size_t n = hull.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point2D& p0 = hull[i];
        const Point2D& p1 = hull[(i + 1) % n];
        const double ex = p1.x - p0.x;
        const double ey = p1.y - p0.y;
        const double h = ex * dy - ey * dx;
        if (std::fabs(h) < kParallelTolerance) continue;
        const double t = (p0.y * ex - p0.x * ey) / h;
        if (!(t >= 0.0)) continue;
        const double u = (p0.y * dx - p0.x * dy) / h;
        if (!(u >= 0.0 && u <= 1.0)) continue;
        if (best < 0.0 || t > best) best = t;
    }
    return best >= 0.0 ? best : fallback_radius_km;
}

}  // namespace tavri::native::lola
