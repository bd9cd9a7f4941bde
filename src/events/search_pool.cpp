/*
 * Task adders check every handle before queuing a SearchTask, so no stored task holds an empty
 * evaluator. run_search_tasks takes any task list, such as the copy snapshot returns, calls each
 * task's search in turn, turns its output into SearchResult records and sorts the combined list by
 * epoch. The pool and a run share only the evaluators.
 */
#include "events/search_pool.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "events/occultations.hpp"
#include "events/pair_searches.hpp"

namespace tavri::native {

namespace {

// Strict weak order on jd even with NaN: NaNs are equivalent to each other
// and come after every number.
bool earlier(const SearchResult& x, const SearchResult& y) {
    // std::sort needs a strict weak order, which plain < breaks because a NaN would be equivalent
    // to every number; here a NaN x precedes nothing and any number precedes a NaN y.
    if (std::isnan(x.jd)) return false;
    return std::isnan(y.jd) || x.jd < y.jd;
}

}  // namespace

void SearchPool::add_station_task(std::shared_ptr<IEvaluator> target,
                                  std::shared_ptr<IEvaluator> observer) {
    require_evaluator(target, "SearchPool.add_station_task", "target");
    require_evaluator(observer, "SearchPool.add_station_task", "observer");
    // The checks above come first, so a refused handle leaves the queue unchanged; a station task
    // has no second target and zero radii.
    tasks_.push_back({EventType::STATION, std::move(target), nullptr, std::move(observer), 0.0,
                      0.0});
}

void SearchPool::add_ingress_task(std::shared_ptr<IEvaluator> target,
                                  std::shared_ptr<IEvaluator> observer) {
    require_evaluator(target, "SearchPool.add_ingress_task", "target");
    require_evaluator(observer, "SearchPool.add_ingress_task", "observer");
    tasks_.push_back({EventType::INGRESS, std::move(target), nullptr, std::move(observer), 0.0,
                      0.0});
}

void SearchPool::add_occultation_task(std::shared_ptr<IEvaluator> target1, double r1_km,
                                      std::shared_ptr<IEvaluator> target2, double r2_km,
                                      std::shared_ptr<IEvaluator> observer) {
    require_evaluator(target1, "SearchPool.add_occultation_task", "target1");
    require_evaluator(target2, "SearchPool.add_occultation_task", "target2");
    require_evaluator(observer, "SearchPool.add_occultation_task", "observer");
    // run_search_tasks dereferences all three handles of an occultation task, which these checks
    // keep non-empty.
    tasks_.push_back({EventType::OCCULTATION, std::move(target1), std::move(target2),
                      std::move(observer), r1_km, r2_km});
}

// Copying each SearchTask makes the copy a shared owner of its evaluators for as long as a run
// holds it.
std::vector<SearchTask> SearchPool::snapshot() const { return tasks_; }

std::vector<SearchResult> run_search_tasks(const std::vector<SearchTask>& tasks, double a,
                                           double b, double dt) {
    std::vector<SearchResult> results;
    for (const SearchTask& task : tasks) {
        switch (task.kind) {
            case EventType::STATION:
                for (const double r : find_stations(task.target, task.observer, a, b, dt)) {
                    results.push_back({EventType::STATION, r, "STATION", 0.0});
                }
                break;
            case EventType::INGRESS:
                for (const double r : find_ingresses(task.target, task.observer, a, b, dt)) {
                    results.push_back({EventType::INGRESS, r, "INGRESS", 0.0});
                }
                break;
            case EventType::OCCULTATION:
                // Only t_mid and separation_min are kept; the contacts and is_total are dropped.
                for (const OccultationEvent& o :
                     find_occultations(*task.target, task.radius1_km, *task.second_target,
                                       task.radius2_km, *task.observer, a, b, dt)) {
                    results.push_back(
                        {EventType::OCCULTATION, o.t_mid, "OCCULTATION", o.separation_min});
                }
                break;
        }
    }
    // Sorting after every task has run interleaves the results of different tasks by epoch.
    std::sort(results.begin(), results.end(), earlier);
    return results;
}

}  // namespace tavri::native
