// Discs seen from an observer, as the occultation and eclipse searches test
// and time them: the apparent angular radius of a sphere, and the first and
// last contacts around the time of greatest overlap. Pure functions,
// reentrant; the contact objective is called on the calling thread only.
#pragma once

#include "numerics/solvers.hpp"

namespace tavri::native {

// asin(q) in degrees with q = radius_km / distance_km clamped to [-1, 1] (a
// ratio that is not a number counts as 1) and then limited to at least
// lowest_ratio, which lies in [-1, 1]: the eclipse searches pass -1, the
// occultation search 0.
double apparent_radius_deg(double radius_km, double distance_km, double lowest_ratio);

// First and last contact, Julian dates in the objective's time scale.
struct ContactTimes {
    double t_start = 0.0;
    double t_end = 0.0;
};

// The contacts around t_mid of a contact objective (separation minus the sum
// of the radii, degrees; negative while the discs overlap): each side whose
// window [t_mid - window_days, t_mid] or [t_mid, t_mid + window_days] brackets
// a sign change (a product of its end values below 0) is refined with
// brent_root(tolerance_days, max_iter); a side without one keeps t_mid. The
// objective is called at t_mid - window_days, t_mid, t_mid + window_days, in
// that order, each side refined right after its bracket is known. A failure
// of an evaluation or a refinement (a std::runtime_error or std::logic_error,
// such as an epoch outside the evaluators' coverage or a bracket that the
// refinement refuses) puts both contacts at t_mid: the event stands without
// them. Any other exception, std::bad_alloc among them, passes through.
ContactTimes refine_contacts(const ScalarFunction& contact, double t_mid, double window_days,
                             double tolerance_days, int max_iter);

}  // namespace tavri::native
