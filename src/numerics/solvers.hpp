// One-dimensional solvers: Brent's bracketing root finder and minimiser, a
// safeguarded Newton iteration, scanners that refine every sign change or
// local extremum found on a grid, and the light-time iteration.
//
// The objective is called on the calling thread, exactly in the order each
// function documents; an exception from it ends the solver and passes through
// unchanged. All state is local to the call, so the solvers are reentrant.
#pragma once

#include <functional>
#include <vector>

#include "math/vec3_mat3.hpp"

namespace tavri::native {

// A copyable callable of one double. Every solver takes it by value and owns
// its copy for the call; an empty one throws std::bad_function_call when it is
// first called.
using ScalarFunction = std::function<double(double)>;

// A position as a function of a date (days), in AU for solve_light_time.
using PositionFunction = std::function<Vec3(double)>;

// Default tolerance of every solver and iteration limit of the Brent and
// Newton solvers; the scanners always refine with kScanRefineMaxIter.
inline constexpr double kSolverDefaultTolerance = 1e-12;
inline constexpr int kSolverDefaultMaxIter = 100;
inline constexpr int kScanRefineMaxIter = 100;
inline constexpr int kLightTimeDefaultMaxIter = 10;

// A root of f between a and b (Brent, 1973: inverse quadratic interpolation,
// secant and bisection). Calls f(a), f(b), then once per iteration. Throws
// std::runtime_error "brent_root: root not bracketed" when f(a) f(b) > 0.
double brent_root(ScalarFunction f, double a, double b, double tol = kSolverDefaultTolerance,
                  int max_iter = kSolverDefaultMaxIter);

// The abscissa of the lowest value of f found in (a, b) (Brent's parabolic
// interpolation with golden-section steps). Calls f once at
// a + (b - a) (3 - sqrt 5) / 2, then once per iteration.
double brent_minimize(ScalarFunction f, double a, double b, double tol = kSolverDefaultTolerance,
                      int max_iter = kSolverDefaultMaxIter);

// A root of f between a and b by Newton steps that fall back to bisection when
// a step would leave the bracket or exceed half of it; df is f's derivative.
// Calls f(a), f(b) and f at the midpoint, and returns a, b or the midpoint
// where |f| is below tol, in that order, before the bracket is tested and
// before df is ever called; then, per iteration, f and df at the current
// point and f at the next one: each iteration calls f again at the point
// where the one before ended (the midpoint for the first).
// Throws std::runtime_error "newton_safe: root not bracketed".
double newton_safe(ScalarFunction f, ScalarFunction df, double a, double b,
                   double tol = kSolverDefaultTolerance, int max_iter = kSolverDefaultMaxIter);

// Samples f at a, a + dt, a + 2 dt, ... (accumulated, the last clipped to b)
// and refines every step whose end values have a product <= 0 with
// brent_root. The roots come back ascending. When b > a, a step that cannot
// advance the scan (not positive, NaN, or too small to change a sample) throws
// std::invalid_argument "find_roots: dt must be positive and large enough to
// advance the scan (dt = <dt>)" before f is called, <dt> the step in its
// shortest round-trip form (such as 1e-17, -0.1 or nan). A start a that is not
// finite is the exception: no step advances from it, and f(a), the scan's
// first evaluation, comes first, so an objective that refuses such an epoch
// (an evaluator's "native evaluator epoch must be finite") says so itself.
std::vector<double> find_roots(ScalarFunction f, double a, double b, double dt,
                               double tol = kSolverDefaultTolerance);

// Samples f at a, a + dt, a + 2 dt, ... up to b and refines every interior
// sample strictly below both neighbours with brent_minimize and every one
// strictly above both with brent_minimize of -f, over the bracket of its two
// neighbours. Results in scan order. Empty without a call when b < a + 2 dt;
// otherwise a step that cannot advance the scan throws std::invalid_argument
// "find_extrema: dt must be positive and large enough to advance the scan (dt
// = <dt>)", as find_roots does, f(a) first when a is not finite.
std::vector<double> find_extrema(ScalarFunction f, double a, double b, double dt,
                                 double tol = kSolverDefaultTolerance);

// Light time in days from the target to an observer at observer_pos (AU) at
// date t_obs: tau = |target(t_obs - tau) - observer_pos| / c, iterated from
// initial_tau until it changes by less than tol or max_iter iterations ran.
double solve_light_time(PositionFunction target_ephemeris, const Vec3& observer_pos, double t_obs,
                        double initial_tau = 0.0, double tol = kSolverDefaultTolerance,
                        int max_iter = kLightTimeDefaultMaxIter);

}  // namespace tavri::native
