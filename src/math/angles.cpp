/*
 * Implements the reductions declared in angles.hpp, each a short formula over fmod, floor or
 * whole-turn loops. Several build on others: the distances use normalize_degrees or the floor
 * form, and the below-pi forms shift by pi around the radian reductions. The order of the
 * correction steps fixes each one's results at the ends of its range, so reordering them changes
 * outputs.
 */
#include "math/angles.hpp"

#include <cmath>

#include "math/constants.hpp"

namespace tavri::native {

namespace {

// Beyond this the turn-by-turn loops of wrap_degrees_180 would run long.
constexpr double kDirectReductionLimitDeg = 7200.0;

// normalize_degrees_snap_360 reads an angle this close to a whole turn as 0.
constexpr double kNearFullTurnDeg = 1e-12;

}  // namespace

double normalize_degrees(double x) {
    // A tiny negative x makes the floor -1 and x + 360 round to 360, which the test turns to 0;
    // NaN fails both compares and is returned as NaN.
    const double y = x - std::floor(x / 360.0) * 360.0;
    if (y >= 360.0 || y < 0.0) {
        return 0.0;
    }
    return y;
}

double floor_reduce_degrees(double x) {
    const double r = x - 360.0 * std::floor(x / 360.0);
    // Only the upward overflow is corrected; a negative remainder is returned unchanged.
    return r >= 360.0 ? 0.0 : r;
}

double add_turn_if_negative_degrees(double x) {
    const double y = x < 0.0 ? x + 360.0 : x;
    return y >= 360.0 ? 0.0 : y;
}

double wrap_degrees_180(double x) {
    if (std::fabs(x) > kDirectReductionLimitDeg) x = std::fmod(x, 360.0);
    while (x > 180.0) x -= 360.0;
    while (x <= -180.0) x += 360.0;
    return x;
}

double wrap_degrees_short_way(double x) {
    // Adding 540 (a turn and a half) makes the -180 shift land on [-180, 180): x = -190 gives 350,
    // then 170.
    double r = std::fmod(x + 540.0, 360.0);
    if (r < 0.0) r += 360.0;
    return r - 180.0;
}

double offset_from_nearest_30_degrees(double x) {
    double r = std::fmod(x, 30.0);
    // For example x = 50 gives r = 20, then -10; x = -45 gives r = -15, then 15.
    if (r > 15.0) r = r - 30.0;
    if (r <= -15.0) r = r + 30.0;
    return r;
}

double floor_reduce_radians(double x) { return x - kTwoPi * std::floor(x / kTwoPi); }

double fmod_reduce_radians(double x) {
    double r = std::fmod(x, kTwoPi);
    // fmod keeps the sign of x, so one added turn lifts a negative remainder into range.
    if (r < 0.0) {
        r += kTwoPi;
    }
    return r;
}

double wrap_degrees_below_180(double x) {
    double y = std::fmod(x + 180.0, 360.0);
    if (y < 0.0) {
        y += 360.0;
        // A tiny negative y plus 360 rounds to 360, which is mapped to 0 before the shift.
        if (y >= 360.0) y = 0.0;
    }
    return y - 180.0;
}

double normalize_radians(double x) {
    double y = std::fmod(x, kTwoPi);
    if (y < 0.0) {
        y += kTwoPi;
        if (y >= kTwoPi) y = 0.0;
    }
    return y;
}

double wrap_degrees_180_by_floor(double x) {
    const double y = x - std::floor(x / 360.0) * 360.0;
    return y > 180.0 ? y - 360.0 : y;
}

double add_turn_if_negative_closed_degrees(double x) { return x < 0.0 ? x + 360.0 : x; }

double normalize_pa_deg(double x) {
    // Below 360 in size the remainder is x itself: fmod's result is the one
    // value x - 360 n with the sign of x and a size below 360, and n = 0 gives
    // it (also for -0.0). NaN and the infinities fail the test and take fmod.
    double a = std::fabs(x) < 360.0 ? x : std::fmod(x, 360.0);
    // For example x = -30 gives 330; x = -1e-20 gives 360 from the first step, then 0 from the
    // next.
    if (a < 0.0) a += 360.0;
    if (a >= 360.0) a -= 360.0;
    return a;
}

double fmod_reduce_degrees_below_180(double x) {
    const double m = std::fmod(x + 180.0, 360.0);
    return (m < 0.0 ? m + 360.0 : m) - 180.0;
}

double floor_reduce_degrees_uncorrected(double x) { return x - 360.0 * std::floor(x / 360.0); }

double angular_distance_degrees(double x, double y) {
    const double d = normalize_degrees(std::fabs(x - y));
    // For example 350 and 10 give d = 340, folded to 20.
    return d > 180.0 ? 360.0 - d : d;
}

double floor_angular_distance_degrees(double x, double y) {
    const double d = floor_reduce_degrees_uncorrected(std::fabs(x - y));
    return d > 180.0 ? 360.0 - d : d;
}

double normalize_degrees_below_180(double x) {
    const double y = normalize_degrees(x);
    return y >= 180.0 ? y - 360.0 : y;
}

double normalize_degrees_snap_360(double x) {
    const double y = normalize_degrees(x);
    return std::fabs(y - 360.0) < kNearFullTurnDeg ? 0.0 : y;
}

double floor_reduce_radians_below_pi(double x) { return floor_reduce_radians(x + kPi) - kPi; }

double fmod_reduce_radians_below_pi(double x) { return fmod_reduce_radians(x + kPi) - kPi; }

double floor_fold_radians_to_pi(double x) {
    const double s = floor_reduce_radians(x);
    return s > kPi ? kTwoPi - s : s;
}

double unreduced_angular_distance_degrees(double x, double y) {
    const double d = std::fabs(x - y);
    // For example 10 and 400 give d = 390 and a result of -30.
    return d > 180.0 ? 360.0 - d : d;
}

}  // namespace tavri::native
