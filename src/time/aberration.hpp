// Annual aberration of a direction and the IERS frame bias as plain vector
// functions.
#pragma once

#include "math/vec3_mat3.hpp"

namespace tavri::native {

class IEvaluator;

// Relativistic aberration: the apparent direction of xyz (observer to
// source, any length unit) seen by an observer moving with the given velocity
// in km per day (beta = velocity / c, c = 25902068371.199997 km per day). The
// result keeps the length of xyz; a vector shorter than 1e-10 is returned
// unchanged. A speed at or above c gives NaN.
Vec3 apply_aberration_velocity(const Vec3& xyz, const Vec3& velocity_km_per_day);

// The same aberration with the observer's velocity (km per day, beta =
// velocity * 1/c with 1/c = 3.860695546274908e-11 day per km) taken from the
// observer's cached state at jd; a vector of length at most 1e-10 is returned
// unchanged. Throws what the observer's evaluation throws.
Vec3 apply_observer_aberration(const Vec3& vector, const IEvaluator& observer, double jd);

// First-order frame bias B x xyz: ICRS to the mean equator and equinox of J2000.
Vec3 apply_frame_bias(const Vec3& xyz);

}  // namespace tavri::native
