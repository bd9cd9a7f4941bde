// Observer-centred geometry of two evaluators: angular separation, signed
// longitude difference, and batches of longitude differences, true ecliptic
// longitudes of date and declinations over many epochs.
//
// States come from the cached IEvaluator::evaluate; the epoch is a Julian date
// in the evaluators' time scale (TDB for SPK evaluators) and is passed
// unchanged, as TT, to nutation and the ecliptic of date. Longitudes and
// declinations of a difference vector (target minus observer) are taken in the
// evaluators' own frame, except for ecliptic_longitude_batch. Angles in degrees.
//
// Reentrant: nothing is kept between calls, and the evaluators guard their
// own caches.
#pragma once

#include <memory>
#include <vector>

#include "evaluators/evaluator.hpp"
#include "math/vec3_mat3.hpp"

namespace tavri::native {

// atan2(y, x) in degrees reduced to [0, 360); 0 for the zero vector.
double frame_longitude(const Vec3& v);

// Angle between target1 and target2 seen from observer, in [0, 180].
double angular_separation_from_observer(IEvaluator& target1, IEvaluator& target2,
                                        IEvaluator& observer, double jd);
double angular_separation_from_observer(const std::shared_ptr<IEvaluator>& target1,
                                        const std::shared_ptr<IEvaluator>& target2,
                                        const std::shared_ptr<IEvaluator>& observer, double jd);

// Longitude of target1 minus longitude of target2 seen from observer, in
// (-180, 180].
double longitude_difference(IEvaluator& target1, IEvaluator& target2, IEvaluator& observer,
                            double jd);
double longitude_difference(const std::shared_ptr<IEvaluator>& target1,
                            const std::shared_ptr<IEvaluator>& target2,
                            const std::shared_ptr<IEvaluator>& observer, double jd);

std::vector<double> longitude_difference_batch(const std::shared_ptr<IEvaluator>& target1,
                                               const std::shared_ptr<IEvaluator>& target2,
                                               const std::shared_ptr<IEvaluator>& observer,
                                               const std::vector<double>& jds);

// True ecliptic longitude of date of target minus observer, in [0, 360);
// nutation is computed once per distinct epoch of the call.
std::vector<double> ecliptic_longitude_batch(const std::shared_ptr<IEvaluator>& target,
                                             const std::shared_ptr<IEvaluator>& observer,
                                             const std::vector<double>& jds);

// asin(dz / |d|) in degrees of d = target - observer; NaN for a zero d.
std::vector<double> declination_batch(const std::shared_ptr<IEvaluator>& target,
                                      const std::shared_ptr<IEvaluator>& observer,
                                      const std::vector<double>& jds);

}  // namespace tavri::native
