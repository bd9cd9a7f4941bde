// The lunar limb profile of a LOLA point cloud: the largest projected radius
// in each position-angle bin of an interval of unwrapped position angles.
//
// Each point is projected onto the sky plane (sky_plane.hpp), placed in the
// bin of its position angle and compared by its perspective-equivalent radius
// (km; the plain projected radius for an observer at infinity). The interval
// [lower, upper) is in unwrapped degrees: it may start below 0 or run past
// 360, and is at most one turn wide; bin k covers [lower + k w, lower +
// (k + 1) w) for the bin width w (degrees).
//
// Pure function of the cloud and its arguments: it touches no shared state and
// may run on any thread.
#pragma once

#include <cstddef>
#include <vector>

#include "lola/point_cloud.hpp"

namespace tavri::native::lola {

// Bins with more than this many per interval are refused.
inline constexpr double kMaxPositionAngleBins = 262144.0;

// The occupied bins in ascending order and, parallel to them, their centres
// (k + 0.5) w + lower in unwrapped degrees, their largest radii (km) and the
// cloud index of the point that gives each (the lowest index on equal radii).
// bin_count is the number of bins of the interval, occupied or not;
// admitted_source_point_count the number of points that fell into a bin.
struct SkyPlanePaBinMaxima {
    std::vector<std::size_t> bin_indices;
    std::vector<double> bin_centers_unwrapped_deg;
    std::vector<double> radii_km;
    std::vector<std::size_t> point_indices;
    std::size_t bin_count = 0;
    std::size_t admitted_source_point_count = 0;
};

}  // namespace tavri::native::lola
