#include "lola/point_cloud.hpp"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "lola/sky_plane.hpp"
#include "math/constants.hpp"

namespace tavri::native::lola {

namespace {

// Points on the line of sight have no position angle, and a projected radius
// below this counts as zero.
constexpr double kDegenerateProjectionKm = 1e-15;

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

    LolaPointCloud cloud() const { return LolaPointCloud(x, y, z); }
};

// |PA - target| folded to at most 180 (a distance above 180 becomes 360 minus
// it); the target is deliberately not reduced, so a target outside [0, 360]
// can give a negative distance.
double position_angle_distance_deg(double pa_deg, double target_pa_deg) {
    const double d = std::fabs(pa_deg - target_pa_deg);
    return d > 180.0 ? 360.0 - d : d;
}

}  // namespace

LolaPointCloud::LolaPointCloud(const std::vector<double>& x_km, const std::vector<double>& y_km,
                               const std::vector<double>& z_km)
    : LolaPointCloud(std::vector<double>(x_km), std::vector<double>(y_km),
                     std::vector<double>(z_km)) {}

LolaPointCloud::LolaPointCloud(std::vector<double>&& x_km, std::vector<double>&& y_km,
                               std::vector<double>&& z_km)
    : x(std::move(x_km)), y(std::move(y_km)), z(std::move(z_km)), point_count(x.size()) {
    if (y.size() != point_count || z.size() != point_count) {
        throw std::invalid_argument("LolaPointCloud: coordinate vectors must have the same size");
    }
}

LolaPointCloud LolaPointCloud::filter_by_visibility(const Vec3& observer_dir) const {
    KeptPoints kept(point_count);
    for (std::size_t i = 0; i < point_count; ++i) {
        const Vec3 p{x[i], y[i], z[i]};
        if (dot(p, observer_dir) > 0.0) kept.keep(p);
    }
    return kept.cloud();
}

LolaPointCloud LolaPointCloud::filter_by_position_angle(const Vec3& sky_east,
                                                        const Vec3& sky_north,
                                                        double target_pa_deg,
                                                        double pa_half_width_deg) const {
    KeptPoints kept(point_count);
    for (std::size_t i = 0; i < point_count; ++i) {
        const Vec3 p{x[i], y[i], z[i]};
        const double east = dot(p, sky_east);
        const double north = dot(p, sky_north);
        if (std::fabs(east) < kDegenerateProjectionKm &&
            std::fabs(north) < kDegenerateProjectionKm) {
            continue;
        }
        const double pa = position_angle_deg(east, north);
        const double d = position_angle_distance_deg(pa, target_pa_deg);
        if (pa_half_width_deg >= d) kept.keep(p);
    }
    return kept.cloud();
}

LolaPointCloud LolaPointCloud::filter_by_radius(const Vec3& sky_east, const Vec3& sky_north,
                                                double min_radius_km) const {
    KeptPoints kept(point_count);
    for (std::size_t i = 0; i < point_count; ++i) {
        const Vec3 p{x[i], y[i], z[i]};
        const double east = dot(p, sky_east);
        const double north = dot(p, sky_north);
        if (std::sqrt(east * east + north * north) >= min_radius_km) kept.keep(p);
    }
    return kept.cloud();
}

LolaPointCloud LolaPointCloud::filter_combined(const Vec3& observer_dir, const Vec3& sky_east,
                                               const Vec3& sky_north, double target_pa_deg,
                                               double pa_half_width_deg,
                                               double min_radius_km) const {
    KeptPoints kept(point_count);
    for (std::size_t i = 0; i < point_count; ++i) {
        const Vec3 p{x[i], y[i], z[i]};
        // Each test drops a point only on a true comparison, so a NaN passes
        // the first two and is dropped by the position-angle test.
        if (dot(p, observer_dir) <= 0.0) continue;
        const double east = dot(p, sky_east);
        const double north = dot(p, sky_north);
        const double r = std::sqrt(east * east + north * north);
        if (min_radius_km > r || r < kDegenerateProjectionKm) continue;
        const double pa = position_angle_deg(east, north);
        const double d = position_angle_distance_deg(pa, target_pa_deg);
        if (pa_half_width_deg >= d) kept.keep(p);
    }
    return kept.cloud();
}

SphericalCoords LolaPointCloud::to_spherical() const {
    SphericalCoords out;
    out.lon_deg.resize(point_count);
    out.lat_deg.resize(point_count);
    out.radius_km.resize(point_count);
    cartesian_to_spherical_kernel(x.data(), y.data(), z.data(), out.lon_deg.data(),
                                  out.lat_deg.data(), out.radius_km.data(), point_count);
    return out;
}

void cartesian_to_spherical_kernel(const double* x, const double* y, const double* z,
                                   double* lon_deg, double* lat_deg, double* radius_km,
                                   std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const double r = Vec3{x[i], y[i], z[i]}.norm();
        radius_km[i] = r;
        if (r < kDegenerateProjectionKm) {
            lon_deg[i] = 0.0;
            lat_deg[i] = 0.0;
            continue;
        }
        double w = z[i] / r;
        // Written so that a NaN ratio (inf / inf) counts as 1.
        w = w < 1.0 ? w : 1.0;
        if (w < -1.0) w = -1.0;
        lon_deg[i] = std::atan2(y[i], x[i]) * kRadToDeg;
        lat_deg[i] = std::asin(w) * kRadToDeg;
    }
}

}  // namespace tavri::native::lola
