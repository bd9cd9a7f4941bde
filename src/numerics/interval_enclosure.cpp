/*
 * Implements outward-rounded interval arithmetic, centred differentials built on it, and an
 * enclosure of a Chebyshev series with its derivative. Interval's constructor is the only check of
 * finiteness and order, so any sum or product that overflows, or whose rounded bound reaches
 * infinity, throws instead of returning an unbounded interval. The centred operations combine the
 * three intervals componentwise, pass through centered_with_rounding_slack and end in the
 * CenteredDifferential constructor, which may narrow value using center and derivative.
 * quorvel_chebyshev_enclosure checks the thread's arithmetic, unpacks its seven numbers, runs a
 * doubled Clenshaw recurrence and packs both results back.
 */
#include "numerics/interval_enclosure.hpp"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>

namespace tavri::native {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kSmallestSubnormal = std::numeric_limits<double>::denorm_min();  // 2^-1074
constexpr double kSmallestNormal = std::numeric_limits<double>::min();            // 2^-1022

// One step to the adjacent double; after a round-to-nearest operation, which
// check_arithmetic_model requires, this places the bound beyond the exact result.
inline double down(double v) { return std::nextafter(v, -kInf); }
inline double up(double v) { return std::nextafter(v, kInf); }

[[noreturn]] void fail(const char* text) { throw std::invalid_argument(text); }

void check_radius(double r) {
    if (!std::isfinite(r) || r < 0.0) {
        fail("finite nonnegative radius required");
    }
}

// Negation is exact, so the bounds swap and flip without rounding; radius and flag are kept.
CenteredDifferential negate(const CenteredDifferential& a) {
    return CenteredDifferential(Interval(-a.value.hi, -a.value.lo),
                                Interval(-a.derivative.hi, -a.derivative.lo),
                                Interval(-a.center.hi, -a.center.lo), a.radius, a.centered);
}

// min and max are exact, so the hull needs no outward step.
Interval hull(const Interval& a, const Interval& b) {
    return Interval(std::min(a.lo, b.lo), std::max(a.hi, b.hi));
}

Interval outward_sum(const Interval& a, const Interval& b) {
    return Interval(down(a.lo + b.lo), up(a.hi + b.hi));
}

// The rounding mode and gradual underflow of the calling thread, computed at
// run time through volatile storage so that the compiler cannot fold them.
void check_arithmetic_model() {
    // down and up rely on round to nearest, so any other current mode is refused.
    if (std::fegetround() != FE_TONEAREST) {
        fail("quorvel_arithmetic_model_requires_round_to_nearest");
    }
    // Volatile makes the operations run on this thread's arithmetic: half the smallest normal must
    // stay nonzero, and adding the smallest subnormal to itself must equal doubling it.
    volatile double smallest_normal = kSmallestNormal;
    volatile double smallest_subnormal = kSmallestSubnormal;
    volatile double half = smallest_normal / 2.0;
    volatile double twice = smallest_subnormal + smallest_subnormal;
    volatile double doubled = smallest_subnormal * 2.0;
    if (half == 0.0 || twice != doubled) {
        fail("quorvel_arithmetic_model_requires_gradual_underflow");
    }
}

// The order matches how quorvel_chebyshev_enclosure unpacks its argument, so a returned form can
// be passed back in as an argument.
CenteredDifferentialForm python_form(const CenteredDifferential& d) {
    return {{d.value.lo, d.value.hi, d.derivative.lo, d.derivative.hi, d.center.lo, d.center.hi,
             d.radius},
            d.centered};
}

}  // namespace

Interval::Interval(double lo_, double hi_) : lo(lo_), hi(hi_) {
    if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi) {
        fail("finite ordered interval required");
    }
}

CenteredDifferential::CenteredDifferential(Interval value_, Interval derivative_, Interval center_,
                                           double radius_, bool centered_)
    : value(value_), derivative(derivative_), center(center_), radius(radius_),
      centered(centered_) {
    check_radius(radius);
    // With radius 0 or not centred, value is kept as given. Example: center [1, 1], derivative [2,
    // 2], radius 0.5 give a form just wider than [0, 2], and value [0.5, 3] narrows to about [0.5,
    // 2].
    if (radius != 0.0 && centered) {
        const Interval form =
            interval_add(center, interval_mul(derivative, Interval(-radius, radius)));
        const double lo = std::max(value.lo, form.lo);
        const double hi = std::min(value.hi, form.hi);
        if (lo > hi) {
            fail("inconsistent_centered_differential");
        }
        value = Interval(lo, hi);
    }
}

Interval interval_add(const Interval& a, const Interval& b) { return outward_sum(a, b); }

Interval interval_mul(const Interval& a, const Interval& b) {
    // All four products are needed because the signs decide which pair is extreme. Example [-1, 2]
    // times [3, 4]: -3, -4, 6, 8, giving [down(-4), up(8)].
    const double p1 = a.lo * b.lo;
    const double p2 = a.lo * b.hi;
    const double p3 = a.hi * b.lo;
    const double p4 = a.hi * b.hi;
    const double smallest = std::min(std::min(p1, p2), std::min(p3, p4));
    const double largest = std::max(std::max(p1, p2), std::max(p3, p4));
    return Interval(down(smallest), up(largest));
}

Interval interval_widen(const Interval& a, double r) {
    check_radius(r);
    return Interval(down(a.lo - r), up(a.hi + r));
}

CenteredDifferential centered_constant(double v) {
    const Interval point(v, v);
    return CenteredDifferential(point, Interval(0.0, 0.0), point, 0.0, true);
}

CenteredDifferential centered_with_rounding_slack(const Interval& value, const Interval& derivative,
                                                  const Interval& center, double radius,
                                                  bool centered) {
    // Example m = 3: frexp gives 0.75 * 2^2, so e = 2 and s = 2^-51, the spacing of doubles in [2,
    // 4). For m = 0 the slack is the smallest subnormal. The derivative is not widened.
    const double m = std::max(std::fabs(value.lo), std::fabs(value.hi));
    double s = 0.0;
    if (m != 0.0) {
        int e = 0;
        std::frexp(m, &e);
        s = std::ldexp(1.0, e - 53);
    }
    const double slack = std::max(s, kSmallestSubnormal);
    return CenteredDifferential(interval_widen(value, slack), derivative,
                                interval_widen(center, slack), radius, centered);
}

CenteredDifferential centered_add(const CenteredDifferential& a, const CenteredDifferential& b) {
    const Interval center = outward_sum(a.center, b.center);
    const Interval derivative = outward_sum(a.derivative, b.derivative);
    const Interval value = outward_sum(a.value, b.value);
    // The larger radius is kept, and the result is centred only when both inputs are, so the
    // constructor narrows value only when both inputs allow it.
    return centered_with_rounding_slack(value, derivative, center, std::max(a.radius, b.radius),
                                        a.centered && b.centered);
}

CenteredDifferential centered_sub(const CenteredDifferential& a, const CenteredDifferential& b) {
    return centered_add(a, negate(b));
}

CenteredDifferential centered_mul(const CenteredDifferential& a, const CenteredDifferential& b) {
    // The derivative follows the product rule; center is the product of the two centres.
    const Interval center = interval_mul(a.center, b.center);
    const Interval p = interval_mul(a.value, b.derivative);
    const Interval q = interval_mul(a.derivative, b.value);
    const Interval derivative = outward_sum(p, q);
    const Interval value = interval_mul(a.value, b.value);
    return centered_with_rounding_slack(value, derivative, center, std::max(a.radius, b.radius),
                                        a.centered && b.centered);
}

CenteredDifferential centered_hull(const CenteredDifferential& a, const CenteredDifferential& b) {
    return CenteredDifferential(hull(a.value, b.value), hull(a.derivative, b.derivative),
                                hull(a.center, b.center), std::max(a.radius, b.radius),
                                a.centered && b.centered);
}

std::pair<CenteredDifferentialForm, CenteredDifferentialForm> quorvel_chebyshev_enclosure(
    const std::vector<double>& coefficients, const std::array<double, 7>& argument,
    bool centered) {
    // Runs before any argument is read, so an unsupported environment is reported even for bad
    // input.
    check_arithmetic_model();
    if (coefficients.empty()) {
        fail("nonempty Chebyshev coefficients required");
    }
    for (const double c : coefficients) {
        if (!std::isfinite(c)) {
            fail("finite Chebyshev coefficients required");
        }
    }
    // Layout as in python_form: value in 0-1, derivative in 2-3, center in 4-5, radius in 6.
    const Interval center(argument[4], argument[5]);
    const Interval derivative(argument[2], argument[3]);
    const Interval value(argument[0], argument[1]);
    const CenteredDifferential x(value, derivative, center, argument[6], centered);

    const CenteredDifferential two = centered_constant(2.0);
    // 2x is formed once for the loop; the closing step uses x itself, as Clenshaw's last step for
    // a Chebyshev series does.
    const CenteredDifferential tx = centered_mul(two, x);
    CenteredDifferential b1 = centered_constant(0.0);
    CenteredDifferential b2 = b1;
    CenteredDifferential d1 = b1;
    CenteredDifferential d2 = b1;
    // Clenshaw: d_k = 2 b_{k+1} + 2x d_{k+1} - d_{k+2} with the b_{k+1} of the
    // previous step, then b_k = c_k + 2x b_{k+1} - b_{k+2}; each step in both
    // association orders, joined.
    for (std::size_t k = coefficients.size() - 1; k >= 1; --k) {
        const CenteredDifferential p = centered_mul(tx, d1);
        const CenteredDifferential q = centered_mul(two, b1);
        const CenteredDifferential da = centered_add(q, centered_sub(p, d2));
        const CenteredDifferential db = centered_sub(centered_add(q, p), d2);
        const CenteredDifferential d = centered_hull(db, da);

        const CenteredDifferential u = centered_mul(tx, b1);
        const CenteredDifferential c = centered_constant(coefficients[k]);
        const CenteredDifferential ba = centered_add(c, centered_sub(u, b2));
        const CenteredDifferential bb = centered_sub(centered_add(c, u), b2);
        const CenteredDifferential b = centered_hull(bb, ba);

        // d2 and b2 are shifted before d1 and b1 are overwritten, else both would hold the new
        // value.
        d2 = d1;
        d1 = d;
        b2 = b1;
        b1 = b;
    }
    // Example coefficients {c0, c1}: the single pass gives b1 = c1 and d1 = 0, so f = c0 + x c1
    // and fd = c1, the series c0 + c1 T_1 and its slope.
    const CenteredDifferential u = centered_mul(x, b1);
    const CenteredDifferential c0 = centered_constant(coefficients[0]);
    const CenteredDifferential f = centered_hull(centered_sub(centered_add(c0, u), b2),
                                                 centered_add(c0, centered_sub(u, b2)));
    const CenteredDifferential v = centered_mul(x, d1);
    const CenteredDifferential fd = centered_hull(centered_sub(centered_add(b1, v), d2),
                                                  centered_add(b1, centered_sub(v, d2)));
    return {python_form(f), python_form(fd)};
}

}  // namespace tavri::native
