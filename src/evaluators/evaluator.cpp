/*
 * Implements the shared epoch cache of every evaluator, plus helpers that read positions and
 * differences from evaluator states. evaluate() checks the epoch, returns a cached state when the
 * epoch matches, and otherwise runs the derived class's evaluate_state() and then stores the
 * result. The helpers evaluate each argument once, in argument order, through that cache.
 */
#include "evaluators/evaluator.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

namespace tavri::native {

IEvaluator::~IEvaluator() = default;

void IEvaluator::evaluate(double jd, double* out) const {
    require_finite_evaluator_epoch(jd);
    {
        const std::lock_guard<std::mutex> lock(cache_mutex_);
        // The cache starts as NaN, and NaN never compares equal, so the first call always misses.
        if (jd == cached_epoch_) {
            for (std::size_t i = 0; i < kEvaluatorStateSize; ++i) {
                out[i] = cached_state_[i];
            }
            return;
        }
    }
    // Computed without the mutex: a source evaluated here may be this
    // evaluator's neighbour in a graph that other threads evaluate too.
    evaluate_state(jd, out);
    // This is reached only if evaluate_state returned, so a throw leaves the previous cache entry.
    // Two threads that miss on the same epoch both compute it, and the later store wins.
    const std::lock_guard<std::mutex> lock(cache_mutex_);
    for (std::size_t i = 0; i < kEvaluatorStateSize; ++i) {
        cached_state_[i] = out[i];
    }
    cached_epoch_ = jd;
}

// Row i starts at out + 6 i. There is no epoch deduplication beyond the single cache entry, so an
// epoch repeated out of sequence is computed again.
void IEvaluator::evaluate_batch(const double* epochs, std::uint64_t count, double* out) const {
    for (std::uint64_t i = 0; i < count; ++i) {
        evaluate(epochs[i], out + kEvaluatorStateSize * i);
    }
}

void require_evaluator(const std::shared_ptr<IEvaluator>& evaluator, const char* function,
                       const char* argument) {
    if (!evaluator) {
        throw std::invalid_argument(std::string(function) + ": " + argument +
                                    " evaluator must not be None");
    }
}

void require_finite_evaluator_epoch(double jd) {
    if (!std::isfinite(jd)) {
        throw std::invalid_argument("native evaluator epoch must be finite");
    }
}

Vec3 evaluated_position(const IEvaluator& evaluator, double jd) {
    double state[kEvaluatorStateSize];
    evaluator.evaluate(jd, state);
    return Vec3{state[0], state[1], state[2]};
}

// The target is evaluated before the observer, so the target's exception is the one reported when
// both would fail.
EvaluatorState state_from_observer(const IEvaluator& target, const IEvaluator& observer,
                                   double jd) {
    double t[kEvaluatorStateSize];
    double o[kEvaluatorStateSize];
    target.evaluate(jd, t);
    observer.evaluate(jd, o);
    EvaluatorState out{};
    for (std::size_t i = 0; i < kEvaluatorStateSize; ++i) {
        out[i] = t[i] - o[i];
    }
    return out;
}

Vec3 position_from_observer(const IEvaluator& target, const IEvaluator& observer, double jd) {
    const EvaluatorState d = state_from_observer(target, observer, jd);
    return Vec3{d[0], d[1], d[2]};
}

// Each of the three evaluators is evaluated once, and the observer's position is subtracted from
// both targets.
PositionsFromObserver positions_from_observer(const IEvaluator& target1,
                                              const IEvaluator& target2,
                                              const IEvaluator& observer, double jd) {
    const Vec3 a = evaluated_position(target1, jd);
    const Vec3 b = evaluated_position(target2, jd);
    const Vec3 o = evaluated_position(observer, jd);
    return PositionsFromObserver{a - o, b - o};
}

}  // namespace tavri::native
