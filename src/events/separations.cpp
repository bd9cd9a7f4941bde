/*
 * Computes observer-centred angles between evaluated bodies at a Julian date. Each function gets
 * target-minus-observer vectors from positions_from_observer or position_from_observer, then
 * reduces them to a separation, a wrapped longitude difference, a true ecliptic longitude of date
 * or a declination. The shared_ptr overloads check each evaluator with require_evaluator, labelled
 * with the calling function and argument, before dereferencing and forwarding to the reference
 * overloads. The batch functions check each epoch with require_finite_evaluator_epoch inside the
 * loop, just before it is evaluated, rather than all epochs up front.
 */
#include "events/separations.hpp"

#include <cmath>

#include "math/angles.hpp"
#include "math/constants.hpp"
#include "math/coordinates.hpp"
#include "time/nutation_cache.hpp"
#include "time/precession.hpp"

namespace tavri::native {

// Keeps only the longitude from vec3_to_radec, so the range and the zero-vector result both come
// from that conversion.
double frame_longitude(const Vec3& v) { return vec3_to_radec(v).lon_deg; }

double angular_separation_from_observer(IEvaluator& target1, IEvaluator& target2,
                                        IEvaluator& observer, double jd) {
    // Both difference vectors are taken from the one observer at the same jd.
    const PositionsFromObserver p = positions_from_observer(target1, target2, observer, jd);
    return angular_separation(p.first, p.second);
}

double angular_separation_from_observer(const std::shared_ptr<IEvaluator>& target1,
                                        const std::shared_ptr<IEvaluator>& target2,
                                        const std::shared_ptr<IEvaluator>& observer, double jd) {
    // Each pointer is checked before any dereference below; the strings only label the calling
    // function and argument in the check.
    require_evaluator(target1, "angular_separation", "target1");
    require_evaluator(target2, "angular_separation", "target2");
    require_evaluator(observer, "angular_separation", "observer");
    return angular_separation_from_observer(*target1, *target2, *observer, jd);
}

double longitude_difference(IEvaluator& target1, IEvaluator& target2, IEvaluator& observer,
                            double jd) {
    const PositionsFromObserver p = positions_from_observer(target1, target2, observer, jd);
    // Example: l1 = 350 and l2 = 10 give 340, wrapped to -20; l1 = 10 and l2 = 350 give -340,
    // wrapped to 20.
    const double l1 = frame_longitude(p.first);
    const double l2 = frame_longitude(p.second);
    // Both longitudes lie in [0, 360): at most one turn is removed.
    return wrap_degrees_180(l1 - l2);
}

double longitude_difference(const std::shared_ptr<IEvaluator>& target1,
                            const std::shared_ptr<IEvaluator>& target2,
                            const std::shared_ptr<IEvaluator>& observer, double jd) {
    require_evaluator(target1, "longitude_difference", "target1");
    require_evaluator(target2, "longitude_difference", "target2");
    require_evaluator(observer, "longitude_difference", "observer");
    return longitude_difference(*target1, *target2, *observer, jd);
}

std::vector<double> longitude_difference_batch(const std::shared_ptr<IEvaluator>& target1,
                                               const std::shared_ptr<IEvaluator>& target2,
                                               const std::shared_ptr<IEvaluator>& observer,
                                               const std::vector<double>& jds) {
    require_evaluator(target1, "longitude_difference_batch", "target1");
    require_evaluator(target2, "longitude_difference_batch", "target2");
    require_evaluator(observer, "longitude_difference_batch", "observer");
    // Every slot is overwritten in order, so an empty jds gives an empty vector and evaluates
    // nothing.
    std::vector<double> out(jds.size(), 0.0);
    for (std::size_t i = 0; i < jds.size(); ++i) {
        require_finite_evaluator_epoch(jds[i]);
        out[i] = longitude_difference(*target1, *target2, *observer, jds[i]);
    }
    return out;
}

std::vector<double> ecliptic_longitude_batch(const std::shared_ptr<IEvaluator>& target,
                                             const std::shared_ptr<IEvaluator>& observer,
                                             const std::vector<double>& jds) {
    require_evaluator(target, "ecliptic_longitude_batch", "target");
    require_evaluator(observer, "ecliptic_longitude_batch", "observer");
    std::vector<double> out(jds.size(), 0.0);
    // Scoped to this call, so no nutation carries over between calls, and a repeated epoch within
    // jds reuses its entry.
    NutationEpochCache nutation;
    for (std::size_t i = 0; i < jds.size(); ++i) {
        const double jd = jds[i];
        require_finite_evaluator_epoch(jd);
        // The vector stays in the evaluators' frame and is handed, with the same jd and its cached
        // nutation, to true_ecliptic_longitude_of_date.
        const Vec3 d = position_from_observer(*target, *observer, jd);
        // The longitude of date lies in [-180, 180]: one turn lifts it.
        out[i] = add_turn_if_negative_degrees(
            true_ecliptic_longitude_of_date(d, jd, nutation.get(jd)));
    }
    return out;
}

std::vector<double> declination_batch(const std::shared_ptr<IEvaluator>& target,
                                      const std::shared_ptr<IEvaluator>& observer,
                                      const std::vector<double>& jds) {
    require_evaluator(target, "declination_batch", "target");
    require_evaluator(observer, "declination_batch", "observer");
    std::vector<double> out(jds.size(), 0.0);
    for (std::size_t i = 0; i < jds.size(); ++i) {
        require_finite_evaluator_epoch(jds[i]);
        // d.z / |d| is the sine of the angle above the frame's xy-plane; example: d = (1, 0, 1)
        // gives 0.7071 and asin gives 45 degrees; a zero d gives 0/0, a NaN that asin passes
        // through.
        const Vec3 d = position_from_observer(*target, *observer, jds[i]);
        // Converted with the product and quotient, not with 180 / pi.
        out[i] = std::asin(d.z / d.norm()) * 180.0 / kPi;
    }
    return out;
}

}  // namespace tavri::native
