// Projection of a LOLA point cloud onto the observer's plane of the sky, and
// the checks and radius that the per-position-angle maxima share with it.
//
// A point's radius on the sky plane is its plain distance from the plane's
// origin for an observer at infinity (orthographic view) or, at a finite
// observer distance D, the perspective-equivalent radius R = D sin(theta): the
// radius of a sphere about the origin whose limb the observer sees at the
// angle theta between the directions to the origin and to the point. Lengths
// are km, angles degrees.
//
// The messages of these functions begin with the calling operation's name,
// the context ("project_to_sky_plane" or "project_max_radius_per_pa_bin").
// Pure functions; nothing is shared between calls.
#pragma once

#include <vector>

#include "lola/point_cloud.hpp"
#include "math/vec3_mat3.hpp"

namespace tavri::native::lola {

// One entry per point of the projected cloud, in its order: east and north
// (km), the radius (km) and the position angle in [0, 360] (degrees).
struct SkyPlaneProjection {
    std::vector<double> east_km;
    std::vector<double> north_km;
    std::vector<double> radius_km;
    std::vector<double> pa_deg;
};

// atan2(east, north) in degrees, 360 added when negative and nothing else:
// the result lies in [0, 360], and a negative angle within 2^-45 degrees of 0
// gives exactly 360.
double position_angle_deg(double east_km, double north_km);

// Checks, in order, each a std::invalid_argument: the nine components finite
// (observer_dir, sky_east, sky_north, each x, y, z): context + ": sky-basis
// vectors must be finite"; the three lengths nonzero: context + ": sky-basis
// vectors must be nonzero"; each length within 1e-12 of 1 and each pairwise
// dot product within 1e-12 of 0: context + ": sky-basis vectors must be
// orthonormal". Handedness is not tested.
void validate_sky_basis(const Vec3& observer_dir, const Vec3& sky_east, const Vec3& sky_north,
                        const char* context);

// A NaN or a distance not above 0 km: std::invalid_argument context +
// ": observer distance must be positive or infinity". Positive infinity
// passes and selects the orthographic view.
void validate_observer_distance(double observer_distance_km, const char* context);

// The perspective-equivalent radius (km) of a point at sky_radius_km from the
// line of sight and depth_km towards the observer, seen from
// observer_distance_km (already validated); an infinite distance gives
// sky_radius_km. Where (D - h), hypot(D - h, m) or D m overflows, the same
// ratio is formed after scaling by the largest of D, |h| and m.
// Throws std::invalid_argument context + ": projected point coordinates must
// be finite" (a non-finite or negative sky radius, a non-finite depth),
// std::invalid_argument context + ": point reaches or passes the observer"
// (depth at least the distance) and std::domain_error context +
// ": perspective-equivalent radius is non-finite".
double perspective_equivalent_radius(double sky_radius_km, double depth_km,
                                     double observer_distance_km, const char* context);

}  // namespace tavri::native::lola
