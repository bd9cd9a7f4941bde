#include "evaluators/observer_aberration.hpp"

#include "math/constants.hpp"
#include "time/aberration.hpp"

namespace tavri::native {

Vec3 apply_observer_aberration(const Vec3& vector, const IEvaluator& observer, double jd) {
    // The observer is evaluated first, so that its failure is reported even
    // for a vector too short to aberrate.
    double state[kEvaluatorStateSize];
    observer.evaluate(jd, state);
    const double length = vector.norm();
    if (length <= 1e-10) {
        return vector;
    }
    const Vec3 beta = Vec3{state[3], state[4], state[5]} * kInverseLightSpeedDaysPerKm;
    return aberrate_by_beta(vector, length, beta);
}

}  // namespace tavri::native
