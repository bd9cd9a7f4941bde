#include "evaluators/evaluator.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

namespace tavri::native {

IEvaluator::~IEvaluator() = default;

void IEvaluator::evaluate(double jd, double* out) const {
    if (!std::isfinite(jd)) {
        throw std::invalid_argument("native evaluator epoch must be finite");
    }
    {
        const std::lock_guard<std::mutex> lock(cache_mutex_);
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
    const std::lock_guard<std::mutex> lock(cache_mutex_);
    for (std::size_t i = 0; i < kEvaluatorStateSize; ++i) {
        cached_state_[i] = out[i];
    }
    cached_epoch_ = jd;
}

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

}  // namespace tavri::native
