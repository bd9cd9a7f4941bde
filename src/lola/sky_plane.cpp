/*
 * Holds the sky-basis and observer-distance checks shared by the projection and the per-bin
 * maxima, the perspective-equivalent radius, and the cloud's projection onto the sky plane.
 * project_to_sky_plane validates its inputs first. It then takes each point in order: east and
 * north are dot products with the basis, the sky radius is their hypot, and the depth is the dot
 * product with observer_dir. These go to the inline equivalent_radius, and a throw on any point
 * ends the call with no result. The exported perspective_equivalent_radius has the same body, so
 * the projection and its callers get identical radii.
 */
#include "lola/sky_plane.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "math/angles.hpp"
#include "math/constants.hpp"

namespace tavri::native::lola {

namespace {

// Absolute tolerance on each length's distance from 1 and on each dot product's distance from 0; a
// length of 1 + 1e-11 is refused.
constexpr double kBasisTolerance = 1e-12;
constexpr const char* kProjectContext = "project_to_sky_plane";

// Every message is the context followed by the text, e.g. "project_to_sky_plane: sky-basis vectors
// must be finite".
[[noreturn]] void refuse(const char* context, const char* text) {
    throw std::invalid_argument(std::string(context) + text);
}

bool finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

double position_angle_deg(double east_km, double north_km) {
    return add_turn_if_negative_closed_degrees(std::atan2(east_km, north_km) * kRadToDeg);
}

void validate_sky_basis(const Vec3& observer_dir, const Vec3& sky_east, const Vec3& sky_north,
                        const char* context) {
    if (!finite(observer_dir) || !finite(sky_east) || !finite(sky_north)) {
        refuse(context, ": sky-basis vectors must be finite");
    }
    const double norms[3] = {observer_dir.norm(), sky_east.norm(), sky_north.norm()};
    // Tested apart from orthonormality so that a zero vector gets its own message; a zero length
    // would fail the tolerance test too.
    if (norms[0] == 0.0 || norms[1] == 0.0 || norms[2] == 0.0) {
        refuse(context, ": sky-basis vectors must be nonzero");
    }
    const double dots[3] = {dot(observer_dir, sky_east), dot(observer_dir, sky_north),
                            dot(sky_east, sky_north)};
    for (int k = 0; k < 3; ++k) {
        // Each length and each dot product is tested with a negated <=, so an overflowed norm
        // (finite components near 1e200) fails as well.
        if (!(std::fabs(norms[k] - 1.0) <= kBasisTolerance) ||
            !(std::fabs(dots[k]) <= kBasisTolerance)) {
            refuse(context, ": sky-basis vectors must be orthonormal");
        }
    }
}

void validate_observer_distance(double observer_distance_km, const char* context) {
    // The negated > refuses NaN along with 0 and negatives, while +inf passes.
    if (!(observer_distance_km > 0.0)) {
        refuse(context, ": observer distance must be positive or infinity");
    }
}

namespace {

// The radius from D / s, h / s and m / s, s the largest of D, |h| and m, where
// the direct form overflows; only extreme inputs come here.
[[gnu::noinline]] double scaled_equivalent_radius(double m, double h, double d) {
    // Only reached when D - h, the hypot or D m overflowed, so s is positive. For example D =
    // 1e300, m = 1e300, h = 0 gives s = 1e300, u = 1, g = 1.414 and r = 7.07e299.
    const double s = std::max({d, std::fabs(h), m});
    // For a negative depth D - h can overflow while D/s - h/s cannot.
    const double u = h < 0.0 ? d / s - h / s : (d - h) / s;
    // After scaling, both terms are at most 2, so the hypot cannot overflow.
    const double g = std::hypot(u, m / s);
    return d * ((m / s) / g);
}

[[noreturn, gnu::noinline]] void refuse_non_finite_radius(const char* context) {
    throw std::domain_error(std::string(context) + ": perspective-equivalent radius is non-finite");
}

// perspective_equivalent_radius, inline so that the projection's loop keeps
// it in registers; the failures and the scaled form stay out of line.
inline double equivalent_radius(double m, double h, double d, const char* context) {
    // A negative or NaN sky radius fails here, before the distance is looked at.
    if (!std::isfinite(m) || m < 0.0 || !std::isfinite(h)) {
        refuse(context, ": projected point coordinates must be finite");
    }
    // An infinite distance (already validated, so +inf) is the orthographic view: the radius is
    // the sky radius itself.
    if (!std::isfinite(d)) return m;
    // The check keeps gap positive, so the division below never meets a zero or negative distance
    // to the observer.
    if (h >= d) refuse(context, ": point reaches or passes the observer");

    const double gap = d - h;
    const double q = std::hypot(gap, m);
    const double dm = d * m;
    // R = D m / hypot(D - h, m) = D sin(theta). For example D = 10, h = 0, m = 6 gives q = 11.66
    // and r = 60 / 11.66 = 5.145.
    const double r = std::isfinite(gap) && std::isfinite(q) && std::isfinite(dm)
                         ? dm / q
                         : scaled_equivalent_radius(m, h, d);
    // The final check covers the result of either form.
    if (!std::isfinite(r)) refuse_non_finite_radius(context);
    return r;
}

}  // namespace

double perspective_equivalent_radius(double sky_radius_km, double depth_km,
                                     double observer_distance_km, const char* context) {
    return equivalent_radius(sky_radius_km, depth_km, observer_distance_km, context);
}

SkyPlaneProjection LolaPointCloud::project_to_sky_plane(const Vec3& observer_dir,
                                                        const Vec3& sky_east,
                                                        const Vec3& sky_north,
                                                        double observer_distance_km) const {
    validate_sky_basis(observer_dir, sky_east, sky_north, kProjectContext);
    validate_observer_distance(observer_distance_km, kProjectContext);

    SkyPlaneProjection out;
    // All four lists are sized to the point count up front and written by index, so an empty cloud
    // gives four empty lists once the checks pass.
    out.east_km.resize(point_count_);
    out.north_km.resize(point_count_);
    out.radius_km.resize(point_count_);
    out.pa_deg.resize(point_count_);
    for (std::size_t i = 0; i < point_count_; ++i) {
        const Vec3 p{x_[i], y_[i], z_[i]};
        const double east = dot(p, sky_east);
        const double north = dot(p, sky_north);
        out.east_km[i] = east;
        out.north_km[i] = north;
        // The hypot is never negative, so a point fails here only through a non-finite coordinate
        // or a depth at or past the observer.
        out.radius_km[i] = equivalent_radius(std::hypot(east, north), dot(p, observer_dir),
                                             observer_distance_km, kProjectContext);
        out.pa_deg[i] = position_angle_deg(east, north);
    }
    return out;
}

}  // namespace tavri::native::lola
