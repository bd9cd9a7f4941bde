/*
 * Each search refuses empty evaluator handles and non-finite angles in argument order,
 * dereferences the handles once and passes find_roots a lambda over those references as its
 * objective, so no evaluator is called until every check passes. station_objective and
 * ingress_objective are the objectives behind find_stations and find_ingresses and can also be
 * called on their own at one epoch.
 */
#include "events/pair_searches.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

#include "events/separations.hpp"
#include "math/angles.hpp"
#include "math/constants.hpp"
#include "math/number_text.hpp"
#include "numerics/solvers.hpp"
#include "time/nutation.hpp"
#include "time/precession.hpp"

namespace tavri::native {

namespace {

// One tolerance for every find_roots call here, so all five searches refine their roots alike.
constexpr double kSearchTolerance = 1e-12;

// "<function>: <argument> must be finite (<argument> = <value>)".
void require_finite_angle(double value, const char* function, const char* argument) {
    // NaN and both infinities fail here, before any evaluation, since the angle enters every value
    // of the objective.
    if (!std::isfinite(value)) {
        throw std::invalid_argument(std::string(function) + ": " + argument +
                                    " must be finite (" + argument + " = " +
                                    shortest_text(value) + ")");
    }
}

}  // namespace

// (x vy - y vx) / (x^2 + y^2) is the time derivative of atan2(y, x) in the frame's x-y plane, in
// radians per day, then turned into degrees; its zero crossings are the stations. Example: x = 1e8
// km, y = 0, vy = 1e6 km/day gives 0.01 rad/day, about 0.573 deg/day.
double station_objective(IEvaluator& target, IEvaluator& observer, double t) {
    const EvaluatorState d = state_from_observer(target, observer, t);
    const double dx = d[0];
    const double dy = d[1];
    const double dz = d[2];
    const double dvx = d[3];
    const double dvy = d[4];
    const double c = dx * dx + dy * dy;
    const double r = std::sqrt(c + dz * dz);
    // A target at the observer or on the frame's z axis has no direction in the plane, so 0 is
    // returned instead of dividing by a near-zero c.
    if (r == 0.0 || c < 1e-25) return 0.0;
    return ((dvy * dx) - (dvx * dy)) / c * kRadToDeg;
}

// Zero where the longitude crosses a multiple of 30 degrees. Example: 59 gives -1 and 61 gives 1,
// so a root lies between; just past 45 the value drops from 15 to about -15, a jump find_roots
// also reports.
double ingress_objective(IEvaluator& target, IEvaluator& observer, double t) {
    const double longitude = frame_longitude(position_from_observer(target, observer, t));
    return offset_from_nearest_30_degrees(longitude);
}

std::vector<double> find_conjunctions(const std::shared_ptr<IEvaluator>& target1,
                                      const std::shared_ptr<IEvaluator>& target2,
                                      const std::shared_ptr<IEvaluator>& observer,
                                      double jd_start, double jd_end, double step) {
    require_evaluator(target1, "find_conjunctions", "target1");
    require_evaluator(target2, "find_conjunctions", "target2");
    require_evaluator(observer, "find_conjunctions", "observer");
    IEvaluator& a = *target1;
    IEvaluator& b = *target2;
    IEvaluator& o = *observer;
    // The lambdas capture references to locals that outlive their one use, the find_roots call
    // below.
    const ScalarFunction objective = [&a, &b, &o](double t) {
        return longitude_difference(a, b, o, t);
    };
    return find_roots(objective, jd_start, jd_end, step, kSearchTolerance);
}

std::vector<double> find_aspects(const std::shared_ptr<IEvaluator>& target1,
                                 const std::shared_ptr<IEvaluator>& target2,
                                 const std::shared_ptr<IEvaluator>& observer, double aspect,
                                 double jd_start, double jd_end, double step) {
    require_evaluator(target1, "find_aspects", "target1");
    require_evaluator(target2, "find_aspects", "target2");
    require_evaluator(observer, "find_aspects", "observer");
    require_finite_angle(aspect, "find_aspects", "aspect");
    IEvaluator& a = *target1;
    IEvaluator& b = *target2;
    IEvaluator& o = *observer;
    // Example: with aspect 90, a difference of 95 gives 5 and 85 gives -5, so the root sits at 90;
    // at a difference of 270 the wrapped value jumps across 180 and yields a second root.
    const ScalarFunction objective = [&a, &b, &o, &aspect](double t) {
        return wrap_degrees_180(longitude_difference(a, b, o, t) - aspect);
    };
    return find_roots(objective, jd_start, jd_end, step, kSearchTolerance);
}

std::vector<double> find_aspects_to_longitude(const std::shared_ptr<IEvaluator>& target,
                                              const std::shared_ptr<IEvaluator>& observer,
                                              double longitude, double aspect, double jd_start,
                                              double jd_end, double step) {
    require_evaluator(target, "find_aspects_to_longitude", "target");
    require_evaluator(observer, "find_aspects_to_longitude", "observer");
    require_finite_angle(longitude, "find_aspects_to_longitude", "longitude");
    require_finite_angle(aspect, "find_aspects_to_longitude", "aspect");
    IEvaluator& a = *target;
    IEvaluator& o = *observer;
    const ScalarFunction objective = [&a, &o, &longitude, &aspect](double t) {
        const Vec3 v = position_from_observer(a, o, t);
        // Nutation is recomputed at each epoch. Example: longitude 100 and aspect 60 put the roots
        // at L = 160 and, at the jump, L = 340.
        const double L = true_ecliptic_longitude_of_date(v, t, nutation_2000r06(t));
        return wrap_degrees_180((L - longitude) - aspect);
    };
    return find_roots(objective, jd_start, jd_end, step, kSearchTolerance);
}

std::vector<double> find_stations(const std::shared_ptr<IEvaluator>& target,
                                  const std::shared_ptr<IEvaluator>& observer, double jd_start,
                                  double jd_end, double step) {
    require_evaluator(target, "find_stations", "target");
    require_evaluator(observer, "find_stations", "observer");
    IEvaluator& a = *target;
    IEvaluator& o = *observer;
    const ScalarFunction objective = [&a, &o](double t) { return station_objective(a, o, t); };
    return find_roots(objective, jd_start, jd_end, step, kSearchTolerance);
}

std::vector<double> find_ingresses(const std::shared_ptr<IEvaluator>& target,
                                   const std::shared_ptr<IEvaluator>& observer, double jd_start,
                                   double jd_end, double step) {
    require_evaluator(target, "find_ingresses", "target");
    require_evaluator(observer, "find_ingresses", "observer");
    IEvaluator& a = *target;
    IEvaluator& o = *observer;
    const ScalarFunction objective = [&a, &o](double t) { return ingress_objective(a, o, t); };
    return find_roots(objective, jd_start, jd_end, step, kSearchTolerance);
}

}  // namespace tavri::native
