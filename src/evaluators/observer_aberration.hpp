// Annual aberration of a direction for an observer given as an evaluator: the
// relativistic formula of time/aberration.hpp with the observer's velocity
// taken from its cached state.
//
// Pure function; the only shared object touched is the observer, whose cache
// is guarded by its own mutex.
#pragma once

#include "evaluators/evaluator.hpp"
#include "math/vec3_mat3.hpp"

namespace tavri::native {

// The apparent direction of `vector` (observer to source, any length unit)
// seen by `observer`, whose state at jd (through IEvaluator::evaluate, epoch
// in the observer's time scale) gives the velocity in km per day; beta =
// velocity * 1/c with 1/c = 3.860695546274908e-11 day per km. The result keeps
// the length of `vector`; a vector of length at most 1e-10 is returned
// unchanged. Throws what the observer's evaluation throws (for example
// std::invalid_argument "native evaluator epoch must be finite").
Vec3 apply_observer_aberration(const Vec3& vector, const IEvaluator& observer, double jd);

}  // namespace tavri::native
