#include "math/angles.hpp"

#include <cmath>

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

double wrap_degrees_180_by_floor(double x) {
    const double y = x - std::floor(x / 360.0) * 360.0;
    return y > 180.0 ? y - 360.0 : y;
}

}  // namespace tavri::native
