// LOLA point clouds: lunar surface points (as the Lunar Orbiter Laser
// Altimeter measures them, Smith et al. 2010, Space Sci. Rev. 150, 209) held
// as three parallel coordinate lists, their filters by visibility, position
// angle and projected radius, and their spherical coordinates.
//
// Coordinates are cartesian km about the centre of the profiled body, in the
// frame of the directions the caller passes. The sky plane is spanned by the
// unit vectors sky_east and sky_north; observer_dir points from the centre
// towards the observer. A point's east and north are its dot products with
// sky_east and sky_north, its position angle atan2(east, north) in degrees,
// from north through east. Direction vectors are used as passed, never
// normalised.
//
// A cloud never changes after construction, so any number of threads may read
// one at once; nothing is cached or shared between calls.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "math/vec3_mat3.hpp"

namespace tavri::native::lola {

struct SkyPlaneProjection;
struct SkyPlanePaBinMaxima;

// Lengths below this (km) count as zero: a point this close to the origin has
// no direction and no spherical angles, one this close to the line of sight
// no position angle.
inline constexpr double kZeroLengthKm = 1e-15;

// The points of a cloud as longitude atan2(y, x) in [-180, 180] (degrees, not
// reduced to [0, 360)), latitude in [-90, 90] (degrees) and distance from the
// origin (km), one entry per point in the cloud's order.
struct SphericalCoords {
    std::vector<double> lon_deg;
    std::vector<double> lat_deg;
    std::vector<double> radius_km;
};

// One point of the sky plane: x along sky_east, y along sky_north, km.
struct Point2D {
    double x = 0.0;
    double y = 0.0;
};

class LolaPointCloud {
public:
    // An empty cloud.
    LolaPointCloud() = default;
    // Copies the three lists (km). Throws std::invalid_argument "LolaPointCloud:
    // coordinate vectors must have the same size" when y or z is not as long
    // as x.
    LolaPointCloud(const std::vector<double>& x, const std::vector<double>& y,
                   const std::vector<double>& z);
    // The same, taking over the three lists instead of copying them.
    LolaPointCloud(std::vector<double>&& x, std::vector<double>&& y, std::vector<double>&& z);

    std::size_t size() const { return point_count_; }
    // The coordinate lists; their storage never moves while the cloud lives.
    const std::vector<double>& get_x() const { return x_; }
    const std::vector<double>& get_y() const { return y_; }
    const std::vector<double>& get_z() const { return z_; }

    // The filters keep points in their order and check no argument.
    // Keeps the points whose dot product with observer_dir is > 0 (a NaN
    // product drops the point).
    LolaPointCloud filter_by_visibility(const Vec3& observer_dir) const;
    // Keeps the points whose position angle lies within pa_half_width_deg
    // (inclusive) of target_pa_deg, the distance folded to at most 180 and the
    // target not reduced; a point whose |east| and |north| are both below
    // 1e-15 km has no position angle and is dropped.
    LolaPointCloud filter_by_position_angle(const Vec3& sky_east, const Vec3& sky_north,
                                            double target_pa_deg,
                                            double pa_half_width_deg) const;
    // Keeps the points whose projected radius sqrt(east^2 + north^2) is at
    // least min_radius_km (a NaN on either side drops the point).
    LolaPointCloud filter_by_radius(const Vec3& sky_east, const Vec3& sky_north,
                                    double min_radius_km) const;
    // The three tests in one pass: drops a point that is not in front
    // (product <= 0), then one whose projected radius is below min_radius_km
    // or below 1e-15 km, then keeps it when its position angle passes. A NaN
    // drops a point only in the position-angle test.
    LolaPointCloud filter_combined(const Vec3& observer_dir, const Vec3& sky_east,
                                   const Vec3& sky_north, double target_pa_deg,
                                   double pa_half_width_deg, double min_radius_km) const;

    // Longitude, latitude and radius of every point (cartesian_to_spherical_kernel).
    SphericalCoords to_spherical() const;

    // East, north, radius and position angle of every point on the sky plane
    // seen from observer_distance_km (infinity: orthographic); sky_plane.hpp.
    // Checks the basis and the distance (validate_sky_basis,
    // validate_observer_distance), then each point in order through
    // perspective_equivalent_radius, all with the context
    // "project_to_sky_plane"; the first failure ends the call.
    SkyPlaneProjection project_to_sky_plane(const Vec3& observer_dir, const Vec3& sky_east,
                                            const Vec3& sky_north,
                                            double observer_distance_km) const;

    // The largest perspective-equivalent radius per position-angle bin of
    // [pa_lower_unwrapped_deg, pa_upper_unwrapped_deg), bins bin_width_deg
    // wide; an optional raw radial shell (km) that every point must lie in;
    // limb_maxima.hpp. Every message begins "project_max_radius_per_pa_bin";
    // std::invalid_argument unless marked, in this order: the basis and the
    // distance as in validate_sky_basis and validate_observer_distance;
    // ": PA bounds and bin width must be finite"; ": unwrapped PA interval must
    // have width in (0, 360]"; ": bin width must be positive and no wider than
    // the PA interval"; ": PA interval must contain an integer number of bins
    // no greater than 262144"; ": raw radial shell requires both minimum and
    // maximum bounds"; ": raw radial shell must be finite, nonnegative, and
    // ordered"; then per point in order ": point coordinates must be finite",
    // ": point lies outside the admitted raw radial shell" (std::domain_error)
    // and, for points that fall into a bin, the failures of
    // perspective_equivalent_radius.
    SkyPlanePaBinMaxima project_max_radius_per_pa_bin(
        const Vec3& observer_dir, const Vec3& sky_east, const Vec3& sky_north,
        double pa_lower_unwrapped_deg, double pa_upper_unwrapped_deg, double bin_width_deg,
        double observer_distance_km, std::optional<double> raw_radius_min_km,
        std::optional<double> raw_radius_max_km) const;

private:
    std::vector<double> x_;
    std::vector<double> y_;
    std::vector<double> z_;
    std::size_t point_count_ = 0;
};

// Spherical coordinates of n points given as raw arrays x, y, z (km): radius
// sqrt(x^2 + y^2 + z^2) always; below 1e-15 km longitude and latitude are 0;
// otherwise longitude atan2(y, x) and latitude asin(z / radius) in degrees,
// the ratio clamped to [-1, 1] with a NaN ratio counting as 1 (so (0, 0, inf)
// has latitude 90). Writes lon_deg, lat_deg and radius_km[0 .. n).
void cartesian_to_spherical_kernel(const double* x, const double* y, const double* z,
                                   double* lon_deg, double* lat_deg, double* radius_km,
                                   std::size_t n);

}  // namespace tavri::native::lola
