#include "time/aberration.hpp"

#include <cmath>

#include "evaluators/evaluator.hpp"
#include "math/constants.hpp"
#include "time/precession.hpp"

namespace tavri::native {

namespace {

// Aberration of the direction of v (length length > 0) by beta = velocity / c:
// w = (u + beta (1 + d / (1 + gamma))) / (gamma (1 + d)) with u the unit
// direction and d = u . beta, scaled back to the input length.
Vec3 aberrate(const Vec3& v, double length, const Vec3& beta) {
    const Vec3 u{v.x / length, v.y / length, v.z / length};
    const double gamma = 1.0 / std::sqrt(1.0 - dot(beta, beta));
    const double d = dot(u, beta);
    const double f = 1.0 + d / (1.0 + gamma);
    const double denominator = gamma * (1.0 + d);
    const Vec3 w{(u.x + beta.x * f) / denominator, (u.y + beta.y * f) / denominator,
                 (u.z + beta.z * f) / denominator};
    const double scale = length / w.norm();
    return Vec3{w.x * scale, w.y * scale, w.z * scale};
}

}  // namespace

Vec3 apply_aberration_velocity(const Vec3& xyz, const Vec3& velocity_km_per_day) {
    const double length = xyz.norm();
    if (length < 1e-10) {
        return xyz;
    }
    const Vec3 beta{velocity_km_per_day.x / kLightSpeedKmPerDay,
                    velocity_km_per_day.y / kLightSpeedKmPerDay,
                    velocity_km_per_day.z / kLightSpeedKmPerDay};
    return aberrate(xyz, length, beta);
}

Vec3 apply_observer_aberration(const Vec3& vector, const IEvaluator& observer, double jd) {
    // The observer is evaluated first, so that its failure is reported even
    // for a vector too short to aberrate.
    double state[kEvaluatorStateSize];
    observer.evaluate(jd, state);
    const double length = vector.norm();
    if (length <= 1e-10) {
        return vector;
    }
    const Vec3 beta{state[3] * kInverseLightSpeedDaysPerKm, state[4] * kInverseLightSpeedDaysPerKm,
                    state[5] * kInverseLightSpeedDaysPerKm};
    return aberrate(vector, length, beta);
}

Vec3 apply_frame_bias(const Vec3& xyz) {
    return Vec3{xyz.x + kFrameBiasDalpha0Rad * xyz.y - kFrameBiasXi0Rad * xyz.z,
                -kFrameBiasDalpha0Rad * xyz.x + xyz.y - kFrameBiasEta0Rad * xyz.z,
                kFrameBiasXi0Rad * xyz.x + kFrameBiasEta0Rad * xyz.y + xyz.z};
}

}  // namespace tavri::native
