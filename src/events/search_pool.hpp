// The search pool: station, ingress and occultation searches queued over
// several evaluator pairs and run as one batch over one date range, every
// event returned in one list sorted by epoch.
//
// Station and ingress tasks are find_stations and find_ingresses, occultation
// tasks find_occultations, each over [a, b] with the run's step dt (days);
// epochs are Julian dates in the evaluators' time scale, radii km, the
// occultation's value degrees.
//
// Threads: the pool has no lock of its own. Adding tasks and taking a snapshot
// must not overlap (the Python binding does both under the interpreter lock);
// a run works on its snapshot, which shares ownership of every evaluator it
// names, so tasks added during a run neither disturb nor join it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "evaluators/evaluator.hpp"

namespace tavri::native {

enum class EventType : std::int32_t { STATION = 0, INGRESS = 1, OCCULTATION = 2 };

struct SearchResult {
    EventType type = EventType::STATION;
    double jd = 0.0;          // a root, or an occultation's t_mid
    std::string description;  // "STATION", "INGRESS" or "OCCULTATION"
    double value = 0.0;       // 0 for stations and ingresses; the occultation's separation_min
};

// One queued search. second_target is empty and the radii are 0 except for
// occultations.
struct SearchTask {
    EventType kind = EventType::STATION;
    std::shared_ptr<IEvaluator> target;
    std::shared_ptr<IEvaluator> second_target;
    std::shared_ptr<IEvaluator> observer;
    double radius1_km = 0.0;
    double radius2_km = 0.0;
};

class SearchPool {
public:
    // Each refuses an empty handle with require_evaluator ("SearchPool.add_station_task:
    // target evaluator must not be None"), before the task is queued.
    void add_station_task(std::shared_ptr<IEvaluator> target,
                          std::shared_ptr<IEvaluator> observer);
    void add_ingress_task(std::shared_ptr<IEvaluator> target,
                          std::shared_ptr<IEvaluator> observer);
    void add_occultation_task(std::shared_ptr<IEvaluator> target1, double r1_km,
                              std::shared_ptr<IEvaluator> target2, double r2_km,
                              std::shared_ptr<IEvaluator> observer);

    // A copy of the tasks in insertion order.
    std::vector<SearchTask> snapshot() const;

private:
    std::vector<SearchTask> tasks_;
};

// Runs the tasks in order over [a, b] with step dt and returns every result
// sorted by jd (unstable: equal epochs come out in either order; a NaN epoch
// sorts after every number). The first failure of a task propagates
// unchanged and discards the results gathered so far.
std::vector<SearchResult> run_search_tasks(const std::vector<SearchTask>& tasks, double a,
                                           double b, double dt);

}  // namespace tavri::native
