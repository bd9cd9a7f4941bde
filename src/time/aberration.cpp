/*
 * Turns a source direction into its apparent direction for a moving observer, keeping the input
 * length, and applies the first-order frame-bias rotation.
 */
#include "time/aberration.hpp"

#include <cmath>

#include "math/constants.hpp"
#include "time/precession.hpp"

namespace tavri::native {

Vec3 aberrate_by_beta(const Vec3& xyz, double length, const Vec3& beta) {
    const Vec3 u = xyz / length;
    const double gamma = 1.0 / std::sqrt(1.0 - dot(beta, beta));
    const double d = dot(u, beta);
    const double f = 1.0 + d / (1.0 + gamma);
    const double denominator = gamma * (1.0 + d);
    const Vec3 w = (u + beta * f) / denominator;
    // Normalising w and scaling by length returns the input length exactly, whatever rounding did
    // to the norm of w.
    return w * (length / w.norm());
}

Vec3 apply_aberration_velocity(const Vec3& xyz, const Vec3& velocity_km_per_day) {
    const double length = xyz.norm();
    // A near-zero vector has no direction; returning it avoids dividing by its length.
    if (length < 1e-10) {
        return xyz;
    }
    return aberrate_by_beta(xyz, length, velocity_km_per_day / kLightSpeedKmPerDay);
}

Vec3 apply_frame_bias(const Vec3& xyz) {
    return Vec3{xyz.x + kFrameBiasDalpha0Rad * xyz.y - kFrameBiasXi0Rad * xyz.z,
                -kFrameBiasDalpha0Rad * xyz.x + xyz.y - kFrameBiasEta0Rad * xyz.z,
                kFrameBiasXi0Rad * xyz.x + kFrameBiasEta0Rad * xyz.y + xyz.z};
}

}  // namespace tavri::native
