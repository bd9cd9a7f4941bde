// Precession, frame bias and nutation as rotations of ICRS vectors, and the
// longitude of a vector on the true ecliptic and equinox of date.
//
// Epochs are Julian dates TT. Within 50 Julian centuries of J2000 the
// precession is IAU 2006 in the Fukushima-Williams form (which contains the
// frame bias); beyond, the long-term model of Vondrak, Capitaine and Wallace
// (2011, A&A 534, A22) followed by the first-order IERS frame bias.
//
// Pure functions, reentrant: the nutation angles are the caller's.
#pragma once

#include "math/vec3_mat3.hpp"
#include "time/nutation.hpp"

namespace tavri::native {

// IERS frame-bias angles, radians: the ICRS right-ascension offset dalpha0 =
// -0.0146", and the pole offsets xi0 = -0.016617" and eta0 = -0.0068192".
inline constexpr double kFrameBiasDalpha0Rad = -7.078279744199226e-8;
inline constexpr double kFrameBiasXi0Rad = -8.056148938997159e-8;
inline constexpr double kFrameBiasEta0Rad = -3.3060414542221477e-8;

// Rotation from the mean to the true equator and equinox of date:
// R1(-(eps + deps)) R3(-dpsi) R1(eps). All angles in radians.
Mat3 nutation_matrix(double mean_obliquity_rad, double dpsi_rad, double deps_rad);

// Rotation from the ICRS to the mean equator and equinox of date (frame bias
// and precession).
Mat3 precession_bias_matrix(double jd_tt);

// The rotation from the ICRS to the true equator and equinox of date,
// N(eps_A, dpsi, deps) x PB, with the IAU 2006 mean obliquity eps_A it used.
struct TrueEquatorOfDate {
    Mat3 matrix;
    double mean_obliquity_rad = 0.0;
};
TrueEquatorOfDate true_equator_of_date(double jd_tt, const NutationAngles& nutation);

// The matrix of true_equator_of_date alone.
Mat3 nutation_precession_bias_matrix(double jd_tt, const NutationAngles& nutation);

// Longitude in degrees, in [-180, 180], of an ICRS vector (any length unit) on
// the true ecliptic and equinox of date; nutation in radians, for example
// nutation_2000r06(jd_tt). The zero vector gives 0.
double true_ecliptic_longitude_of_date(const Vec3& vector, double jd_tt,
                                       const NutationAngles& nutation);

// The same longitude with the rotation of date already built by
// true_equator_of_date(jd_tt, nutation), for several vectors at one date.
double true_ecliptic_longitude_of_date(const Vec3& vector, const TrueEquatorOfDate& of_date,
                                       const NutationAngles& nutation);

}  // namespace tavri::native
