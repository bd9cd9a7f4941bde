/*
 * Implements the LolaPointCloud constructors, four filters and the spherical conversion. Each
 * filter walks the cloud once in index order and keeps the points that pass its tests, in their
 * input order. The kept coordinates are collected in KeptPoints and then copied into a new cloud.
 * to_spherical sizes three output lists and fills them with cartesian_to_spherical_kernel, which
 * works on raw arrays.
 */
#include "lola/point_cloud.hpp"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "lola/sky_plane.hpp"
#include "math/angles.hpp"
#include "math/clamps.hpp"
#include "math/constants.hpp"

namespace tavri::native::lola {

namespace {

// Scratch lists of the points a filter keeps, reserved to the whole cloud so
// that the walk never reallocates.
struct KeptPoints {
    std::vector<double> x;
    std::vector<double> y;
    std::vector<double> z;

    explicit KeptPoints(std::size_t capacity) {
        x.reserve(capacity);
        y.reserve(capacity);
        z.reserve(capacity);
    }

    void keep(const Vec3& p) {
        x.push_back(p.x);
        y.push_back(p.y);
        z.push_back(p.z);
    }

    // The method is const, so the lists are copied into the new cloud through the copying
    // constructor.
    LolaPointCloud cloud() const { return LolaPointCloud(x, y, z); }
};

}  // namespace

// Copies each list and hands the copies to the moving constructor, so the size check exists in one
// place only.
LolaPointCloud::LolaPointCloud(const std::vector<double>& x_km, const std::vector<double>& y_km,
                               const std::vector<double>& z_km)
    : LolaPointCloud(std::vector<double>(x_km), std::vector<double>(y_km),
                     std::vector<double>(z_km)) {}

LolaPointCloud::LolaPointCloud(std::vector<double>&& x_km, std::vector<double>&& y_km,
                               std::vector<double>&& z_km)
    : x_(std::move(x_km)), y_(std::move(y_km)), z_(std::move(z_km)), point_count_(x_.size()) {
    // If the sizes differ, the exception is thrown after the arguments have already been moved
    // from.
    if (y_.size() != point_count_ || z_.size() != point_count_) {
        throw std::invalid_argument("LolaPointCloud: coordinate vectors must have the same size");
    }
}

LolaPointCloud LolaPointCloud::filter_by_visibility(const Vec3& observer_dir) const {
    KeptPoints kept(point_count_);
    for (std::size_t i = 0; i < point_count_; ++i) {
        const Vec3 p{x_[i], y_[i], z_[i]};
        // The test is strict, so a point whose dot product is exactly 0 is dropped. A NaN
        // comparison is false, so a NaN point is dropped too.
        if (dot(p, observer_dir) > 0.0) kept.keep(p);
    }
    return kept.cloud();
}

LolaPointCloud LolaPointCloud::filter_by_position_angle(const Vec3& sky_east,
                                                        const Vec3& sky_north,
                                                        double target_pa_deg,
                                                        double pa_half_width_deg) const {
    KeptPoints kept(point_count_);
    for (std::size_t i = 0; i < point_count_; ++i) {
        const Vec3 p{x_[i], y_[i], z_[i]};
        const double east = dot(p, sky_east);
        const double north = dot(p, sky_north);
        // A point within kZeroLengthKm of the projected origin in both sky coordinates has no
        // usable position angle and is dropped.
        if (std::fabs(east) < kZeroLengthKm && std::fabs(north) < kZeroLengthKm) {
            continue;
        }
        const double pa = position_angle_deg(east, north);
        const double d = unreduced_angular_distance_degrees(pa, target_pa_deg);
        // Written as half_width >= d, so a point exactly at the half-width is kept and a NaN
        // distance drops the point.
        if (pa_half_width_deg >= d) kept.keep(p);
    }
    return kept.cloud();
}

LolaPointCloud LolaPointCloud::filter_by_radius(const Vec3& sky_east, const Vec3& sky_north,
                                                double min_radius_km) const {
    KeptPoints kept(point_count_);
    for (std::size_t i = 0; i < point_count_; ++i) {
        const Vec3 p{x_[i], y_[i], z_[i]};
        const double east = dot(p, sky_east);
        const double north = dot(p, sky_north);
        // A NaN radius fails the comparison and is dropped. A point exactly at min_radius_km is
        // kept.
        if (std::sqrt(east * east + north * north) >= min_radius_km) kept.keep(p);
    }
    return kept.cloud();
}

LolaPointCloud LolaPointCloud::filter_combined(const Vec3& observer_dir, const Vec3& sky_east,
                                               const Vec3& sky_north, double target_pa_deg,
                                               double pa_half_width_deg,
                                               double min_radius_km) const {
    KeptPoints kept(point_count_);
    for (std::size_t i = 0; i < point_count_; ++i) {
        const Vec3 p{x_[i], y_[i], z_[i]};
        // Each test drops a point only on a true comparison, so a NaN passes
        // the first two and is dropped by the position-angle test.
        if (dot(p, observer_dir) <= 0.0) continue;
        const double east = dot(p, sky_east);
        const double north = dot(p, sky_north);
        const double r = std::sqrt(east * east + north * north);
        // This test uses the projected length, not each sky coordinate on its own as
        // filter_by_position_angle does. A point with r equal to min_radius_km passes.
        if (min_radius_km > r || r < kZeroLengthKm) continue;
        const double pa = position_angle_deg(east, north);
        const double d = unreduced_angular_distance_degrees(pa, target_pa_deg);
        if (pa_half_width_deg >= d) kept.keep(p);
    }
    return kept.cloud();
}

SphericalCoords LolaPointCloud::to_spherical() const {
    SphericalCoords out;
    out.lon_deg.resize(point_count_);
    out.lat_deg.resize(point_count_);
    out.radius_km.resize(point_count_);
    // Writes straight into the output lists, which were sized above.
    cartesian_to_spherical_kernel(x_.data(), y_.data(), z_.data(), out.lon_deg.data(),
                                  out.lat_deg.data(), out.radius_km.data(), point_count_);
    return out;
}

void cartesian_to_spherical_kernel(const double* x, const double* y, const double* z,
                                   double* lon_deg, double* lat_deg, double* radius_km,
                                   std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const double r = Vec3{x[i], y[i], z[i]}.norm();
        radius_km[i] = r;
        // A point within kZeroLengthKm of the centre gets longitude and latitude 0 but keeps its
        // computed radius. A NaN r fails this test and goes on to the angle formulas.
        if (r < kZeroLengthKm) {
            lon_deg[i] = 0.0;
            lat_deg[i] = 0.0;
            continue;
        }
        // A NaN ratio (inf / inf) counts as 1.
        const double w = clamp_unit_nan_to_one(z[i] / r);
        // Example: (0, 1, 0) gives r = 1 and w = 0, so the longitude is atan2(1, 0) = 90 degrees
        // and the latitude is asin(0) = 0.
        lon_deg[i] = std::atan2(y[i], x[i]) * kRadToDeg;
        lat_deg[i] = std::asin(w) * kRadToDeg;
    }
}

}  // namespace tavri::native::lola
