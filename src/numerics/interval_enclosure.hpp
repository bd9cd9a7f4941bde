// A small validated arithmetic: closed intervals of doubles rounded outwards,
// and first-order centred differentials over them, which enclose a quantity
// over the range of an underlying variable, its derivative with respect to
// that variable, and its value at the centre of the range. It encloses a
// Chebyshev series and its derivative when the argument is such a
// differential. Every violated invariant throws std::invalid_argument.
//
// Model: interval arithmetic with outward rounding by one double per bound
// (Moore, Kearfott and Cloud, Introduction to Interval Analysis, SIAM 2009);
// the differentials are first-order forward automatic differentiation over
// intervals, narrowed by the mean-value (centred) form f(c) + f'(X) (X - c)
// of the same book. The Clenshaw recurrence takes every
// step in both association orders and keeps the hull of the two, so the
// enclosure does not depend on how the compiler might order the sums. Each
// result is widened by one unit in the last place of its magnitude, as slack
// for the rounding of its own bounds.
//
// Pure functions, reentrant; they read the thread's floating-point
// environment.
#pragma once

#include <array>
#include <utility>
#include <vector>

namespace tavri::native {

// A closed interval [lo, hi]; both bounds finite and lo <= hi, else
// "finite ordered interval required".
struct Interval {
    double lo;
    double hi;
    Interval(double lo_, double hi_);
};

// value encloses the quantity over the whole range, derivative its derivative
// with respect to the underlying variable, center the quantity at the centre
// of the range; radius is the half-width of that range (finite, >= 0, else
// "finite nonnegative radius required"). When radius != 0 and centered, value
// is narrowed to its intersection with center + derivative * [-radius, radius]
// ("inconsistent_centered_differential" when they do not meet).
struct CenteredDifferential {
    Interval value;
    Interval derivative;
    Interval center;
    double radius;
    bool centered;
    CenteredDifferential(Interval value_, Interval derivative_, Interval center_, double radius_,
                         bool centered_);
};

// Outward rounding: each bound moves to the neighbouring double towards
// minus (lower bound) or plus infinity (upper bound).
// [down(a.lo + b.lo), up(a.hi + b.hi)]
Interval interval_add(const Interval& a, const Interval& b);
// [down(smallest), up(largest)] of the four bound products.
Interval interval_mul(const Interval& a, const Interval& b);
// [down(a.lo - r), up(a.hi + r)]; r finite and >= 0.
Interval interval_widen(const Interval& a, double r);

// v exactly: value and center [v, v], derivative [0, 0], radius 0, centred.
CenteredDifferential centered_constant(double v);
// Sum and difference of the three intervals, radius the larger, centred when
// both are, then the rounding slack.
CenteredDifferential centered_add(const CenteredDifferential& a, const CenteredDifferential& b);
CenteredDifferential centered_sub(const CenteredDifferential& a, const CenteredDifferential& b);
// Product: center a.center b.center, derivative a.value b.derivative +
// a.derivative b.value, value a.value b.value; then the rounding slack.
CenteredDifferential centered_mul(const CenteredDifferential& a, const CenteredDifferential& b);
// The smallest differential whose three intervals contain both operands'.
CenteredDifferential centered_hull(const CenteredDifferential& a, const CenteredDifferential& b);
// Widens value and center by the rounding slack of value's magnitude m:
// 2^(e - 53) for m = f 2^e with f in [0.5, 1) (one ulp of m), at least the
// smallest subnormal double.
CenteredDifferential centered_with_rounding_slack(const Interval& value, const Interval& derivative,
                                                  const Interval& center, double radius,
                                                  bool centered);

// The Python form: [value.lo, value.hi, derivative.lo, derivative.hi,
// center.lo, center.hi, radius] and the centered flag.
using CenteredDifferentialForm = std::pair<std::array<double, 7>, bool>;

// Encloses f(x) and f'(x) = df/dx of sum c_k T_k(x), coefficients c_0 first,
// for the argument x in its Python form. Checks first that the thread rounds
// to nearest and keeps gradual underflow.
std::pair<CenteredDifferentialForm, CenteredDifferentialForm> quorvel_chebyshev_enclosure(
    const std::vector<double>& coefficients, const std::array<double, 7>& argument, bool centered);

}  // namespace tavri::native
