// Convex hull of points of the sky plane (A. M. Andrew's monotone chain,
// Inf. Process. Lett. 9, 216, 1979) and the distance at which a ray from the
// plane's origin leaves a polygon: together they give a limb radius at any
// position angle from projected limb points.
//
// Points are Point2D (point_cloud.hpp): x east, y north, km. Position angles
// are degrees from north (+y) through east (+x), so the direction of PA is
// (sin PA, cos PA). Pure functions; nothing is shared between calls.
#pragma once

#include <vector>

#include "lola/point_cloud.hpp"

namespace tavri::native::lola {

// The hull's vertices counter-clockwise (x to the right, y up), starting at
// the smallest point (smallest x, then smallest y), each once; points on an
// edge between two vertices are left out. A point with a non-finite
// coordinate (NaN or an infinity) takes no part: it is left out first, and
// the rest is the hull of the finite points. Fewer than 2 finite points are
// returned as given; fewer than 3 distinct ones come back sorted and without
// repeats. Of points equal in x and in y (0 and -0 count as equal) one is
// kept; which one, where their zeros differ in sign, is unspecified.
// Monotone chain over the points sorted by x, then y; the points strictly
// inside the octagon of the extreme points in x, y, x + y and x - y are
// dropped before the sort (Akl and Toussaint, Inf. Process. Lett. 7, 219,
// 1978), a test that never takes a hull point for an inner one.
std::vector<Point2D> convex_hull_2d(const std::vector<Point2D>& points);

// The farthest distance t >= 0 (km) at which the ray t (sin a, cos a), a =
// position_angle_deg, crosses an edge of the polygon hull (its vertices in
// order, the closing edge implied), edge ends included; edges parallel to the
// ray or shorter than about 1e-12 km are skipped. fallback_radius_km when the
// hull is empty or no edge is crossed. Works for any vertex order and for
// polygons that do not contain the origin.
double ray_hull_intersection(const std::vector<Point2D>& hull, double position_angle_deg,
                             double fallback_radius_km);

}  // namespace tavri::native::lola
