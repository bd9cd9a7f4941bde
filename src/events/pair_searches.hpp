// Date-range searches over a pair of evaluators: conjunctions, aspects, aspects
// to a fixed ecliptic longitude, stations and ingresses. Each builds a
// one-argument objective of the epoch and returns the roots that find_roots
// gives for it over [jd_start, jd_end] with the caller's step and the
// tolerance 1e-12, unfiltered and in ascending order.
//
// Epochs are Julian dates in the evaluators' time scale; angles in degrees.
//
// Each search first refuses an empty evaluator handle with
// std::invalid_argument "<search>: <argument> evaluator must not be None"
// (require_evaluator, arguments in order), then a non-finite angle with
// std::invalid_argument "<search>: <argument> must be finite (<argument> =
// <value>)", for example "find_aspects: aspect must be finite (aspect = inf)".
// The failures of find_roots and of the evaluators pass through unchanged.
// The searches share nothing but their evaluators, whose caches guard
// themselves.
// The reduced objectives jump by 360 or 30 degrees, so the lists also hold the
// epochs of those jumps: conjunctions with oppositions, aspects with the point
// 180 degrees away, ingresses with mid-sign passages. Callers filter them.
#pragma once

#include <memory>
#include <vector>

#include "evaluators/evaluator.hpp"

namespace tavri::native {

// Rate of atan2(dy, dx) of target - observer in degrees per day (velocities
// km per day); 0 where the projected distance squared is below 1e-25 km^2.
double station_objective(IEvaluator& target, IEvaluator& observer, double t);

// Longitude of target - observer reduced to (-15, 15] about the nearest
// multiple of 30 degrees.
double ingress_objective(IEvaluator& target, IEvaluator& observer, double t);

std::vector<double> find_conjunctions(const std::shared_ptr<IEvaluator>& target1,
                                      const std::shared_ptr<IEvaluator>& target2,
                                      const std::shared_ptr<IEvaluator>& observer,
                                      double jd_start, double jd_end, double step);

std::vector<double> find_aspects(const std::shared_ptr<IEvaluator>& target1,
                                 const std::shared_ptr<IEvaluator>& target2,
                                 const std::shared_ptr<IEvaluator>& observer, double aspect,
                                 double jd_start, double jd_end, double step);

// Passages of the target's true ecliptic longitude of date through
// longitude + aspect (and the point opposite it).
std::vector<double> find_aspects_to_longitude(const std::shared_ptr<IEvaluator>& target,
                                              const std::shared_ptr<IEvaluator>& observer,
                                              double longitude, double aspect, double jd_start,
                                              double jd_end, double step);

std::vector<double> find_stations(const std::shared_ptr<IEvaluator>& target,
                                  const std::shared_ptr<IEvaluator>& observer, double jd_start,
                                  double jd_end, double step);

std::vector<double> find_ingresses(const std::shared_ptr<IEvaluator>& target,
                                   const std::shared_ptr<IEvaluator>& observer, double jd_start,
                                   double jd_end, double step);

}  // namespace tavri::native
