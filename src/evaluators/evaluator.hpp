// IEvaluator: the common base of every ephemeris source. An evaluator gives the
// six-value state of one body relative to another at a Julian date: position
// x, y, z (km) then velocity x, y, z (km per day), in the frame and about the
// centre of its source.
//
// The base owns a one-entry cache of the last computed state, so that callers
// that ask one evaluator twice for the same epoch (both ends of a root
// bracket, shared leaves of an evaluator graph) compute it once. Callers reach
// states through the non-virtual evaluate() or evaluate_batch(); a derived
// class supplies only its uncached evaluate_state().
//
// Evaluators are immutable after construction apart from this cache and are
// held by shared pointers; any number of threads may evaluate one at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>

#include "math/vec3_mat3.hpp"

namespace tavri::native {

inline constexpr std::size_t kEvaluatorStateSize = 6;

// Position x, y, z (km), then velocity x, y, z (km per day).
using EvaluatorState = std::array<double, kEvaluatorStateSize>;

class IEvaluator {
public:
    IEvaluator() = default;
    IEvaluator(const IEvaluator&) = delete;
    IEvaluator& operator=(const IEvaluator&) = delete;
    virtual ~IEvaluator();

    // Rows i = 0 .. count-1 of out (six doubles at out + 6 i) receive the state
    // at epochs[i], each through the cached evaluate() in input order. A failure
    // at epoch k throws at once: rows before k are written, row k may be partly
    // written, later rows are untouched.
    virtual void evaluate_batch(const double* epochs, std::uint64_t count, double* out) const;

    // The class's own uncached state at jd into out (six doubles). May throw;
    // never touches the cache. Overrides are declared
    //     void evaluate_state(double jd, double* out) const override;
    virtual void evaluate_state(double jd, double* out) const = 0;

    // The state at jd (in the time scale of the class) into out (six doubles).
    // A non-finite jd is refused first (require_finite_evaluator_epoch). An
    // epoch equal to the cached one returns the cached state; otherwise
    // evaluate_state runs without the cache mutex held and its result is
    // stored with its epoch; an exception leaves the cache unchanged.
    void evaluate(double jd, double* out) const;

private:
    // NaN equals no epoch, so a new evaluator's cache is empty.
    mutable double cached_epoch_ = std::numeric_limits<double>::quiet_NaN();
    mutable EvaluatorState cached_state_{};
    mutable std::mutex cache_mutex_;  // guards cached_epoch_ and cached_state_ only
};

// Refuses an empty evaluator handle (None passed from Python) before any
// work: std::invalid_argument "<function>: <argument> evaluator must not be
// None", for example "find_conjunctions: target1 evaluator must not be None".
void require_evaluator(const std::shared_ptr<IEvaluator>& evaluator, const char* function,
                       const char* argument);

// std::invalid_argument "native evaluator epoch must be finite" unless jd is
// finite: the check IEvaluator::evaluate makes first, for callers that refuse
// an epoch before they evaluate anything.
void require_finite_evaluator_epoch(double jd);

// Positions read from states at one epoch jd, each evaluator evaluated once
// through evaluate(), in the order of the arguments (the observer last).

// The position (km) of the evaluator's state.
Vec3 evaluated_position(const IEvaluator& evaluator, double jd);

// The target's state minus the observer's, element by element.
EvaluatorState state_from_observer(const IEvaluator& target, const IEvaluator& observer,
                                   double jd);

// The target's position minus the observer's.
Vec3 position_from_observer(const IEvaluator& target, const IEvaluator& observer, double jd);

// The positions of two targets minus the observer's.
struct PositionsFromObserver {
    Vec3 first;
    Vec3 second;
};
PositionsFromObserver positions_from_observer(const IEvaluator& target1,
                                              const IEvaluator& target2,
                                              const IEvaluator& observer, double jd);

}  // namespace tavri::native
