// The one refusal of an empty evaluator handle (None from Python) for the
// search pool's tasks and the eclipse searches: the pair searches' refusal,
// std::invalid_argument "evaluator argument must not be None" (ValueError),
// raised before any work.
#pragma once

#include <memory>

#include "events/separations.hpp"
#include "evaluators/evaluator.hpp"

namespace tavri::native {

// function and argument are the Python names of the call and of the
// parameter that was None ("find_solar_eclipses", "moon").
inline void require_event_evaluator(const std::shared_ptr<IEvaluator>& evaluator,
                                    [[maybe_unused]] const char* function,
                                    [[maybe_unused]] const char* argument) {
    require_evaluator(evaluator);
}

}  // namespace tavri::native
