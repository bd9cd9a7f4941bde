#include "lola/convex_hull.hpp"

#include <algorithm>
#include <cmath>

#include "math/constants.hpp"
#include "math/nan_order.hpp"

namespace tavri::native::lola {

namespace {

// Below this |edge x direction| an edge counts as parallel to the ray.
constexpr double kParallelTolerance = 1e-12;

// By x, then y, each with every NaN after every number: a strict weak order
// for any input.
bool point_before(const Point2D& a, const Point2D& b) {
    if (nan_last_less(a.x, b.x)) return true;
    if (nan_last_less(b.x, a.x)) return false;
    return nan_last_less(a.y, b.y);
}

// Twice the signed area of (o, a, b): positive for a left turn.
double turn(const Point2D& o, const Point2D& a, const Point2D& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

}  // namespace

std::vector<Point2D> convex_hull_2d(const std::vector<Point2D>& points) {
    if (points.size() < 2) return points;

    std::vector<Point2D> sorted = points;
    std::sort(sorted.begin(), sorted.end(), point_before);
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
