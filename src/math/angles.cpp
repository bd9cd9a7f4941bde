#include "math/angles.hpp"

#include <cmath>

#include "math/constants.hpp"

namespace tavri::native {

namespace {

// Beyond this the turn-by-turn loops of wrap_degrees_180 would run long.
constexpr double kDirectReductionLimitDeg = 7200.0;

}  // namespace

double normalize_degrees(double x) {
    const double y = x - std::floor(x / 360.0) * 360.0;
    if (y >= 360.0 || y < 0.0) {
        return 0.0;
    }
    return y;
}

double wrap_degrees_180(double x) {
    if (std::fabs(x) > kDirectReductionLimitDeg) x = std::fmod(x, 360.0);
    while (x > 180.0) x -= 360.0;
    while (x <= -180.0) x += 360.0;
    return x;
}

double floor_reduce_degrees(double x) { return x - 360.0 * std::floor(x / 360.0); }

double floor_reduce_radians(double x) { return x - kTwoPi * std::floor(x / kTwoPi); }

double angular_distance_degrees(double x, double y) {
    const double d = normalize_degrees(std::fabs(x - y));
    return d > 180.0 ? 360.0 - d : d;
}

double floor_angular_distance_degrees(double x, double y) {
    const double d = floor_reduce_degrees(std::fabs(x - y));
    return d > 180.0 ? 360.0 - d : d;
}

}  // namespace tavri::native
