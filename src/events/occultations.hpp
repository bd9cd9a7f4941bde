// Occultations: the epochs at which two bodies seen from an observer come
// closest and their discs overlap, with the times of first and last contact.
//
// The separation is angular_separation_from_observer of the two targets (km
// positions from the cached IEvaluator::evaluate, in the evaluators' common
// frame); its extrema come from find_extrema with the caller's step and the
// tolerance 1e-12, each kept when the separation is below the sum of the two
// apparent radii asin(r / d) taken at that extremum; extrema and contacts
// come from the Brent solvers of numerics/solvers.hpp. Epochs are Julian
// dates in the evaluators' time scale, angles degrees, radii and distances
// km.
//
// Nothing here keeps state between calls; concurrent searches may share
// evaluators (each guards its own cache).
#pragma once

#include <vector>

#include "evaluators/evaluator.hpp"

namespace tavri::native {

struct OccultationEvent {
    double t_mid = 0.0;           // epoch of the separation extremum
    double separation_min = 0.0;  // separation of the two centres at t_mid, degrees
    double t_start = 0.0;         // first contact, or t_mid when none was found
    double t_end = 0.0;           // last contact, or t_mid when none was found
    bool is_total = false;        // separation below |rho1 - rho2| at t_mid
};

// Occultations of target2 (radius r2_km) by target1 (radius r1_km), or the
// reverse, seen from observer over [a, b] sampled with step dt days; events in
// the order found. An extremum of either kind is tested; the overlap test is
// strict (a graze at exactly the sum of the radii gives nothing). Contacts are
// searched within h = min(dt, 0.1) day of t_mid on each side, against the
// radii of t_mid; a contact farther away, or a failed evaluation or
// refinement while contacts are searched (those refine_contacts of
// events/disc_contacts.hpp takes), gives t_mid instead. Failures of the
// extremum scan propagate: a
// start a that is not finite (with a range that find_extrema scans) raises
// std::invalid_argument "native evaluator epoch must be finite" at its first
// evaluation, before the step is looked at; a step that cannot advance raises
// find_extrema's std::invalid_argument.
std::vector<OccultationEvent> find_occultations(IEvaluator& target1, double r1_km,
                                                IEvaluator& target2, double r2_km,
                                                IEvaluator& observer, double a, double b,
                                                double dt);

}  // namespace tavri::native
