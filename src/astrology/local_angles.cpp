/*
 * Derives the chart angles from ARMC, obliquity and latitude by spherical trigonometry, each
 * result reduced to [0, 360). For the ascendant and the vertex, atan2 yields one of two opposite
 * ecliptic points, and nearer_of_opposites keeps the one nearer ARMC + 90 or ARMC - 90.
 * reduce_local_angles runs the steps in a fixed order: nutation, then true obliquity, then ARMC,
 * and then the four angles, which all depend on those two values.
 */
#include "astrology/local_angles.hpp"

#include <cmath>

#include "math/angles.hpp"
#include "math/constants.hpp"
#include "time/nutation.hpp"
#include "time/obliquity.hpp"
#include "time/sidereal_time.hpp"

namespace tavri::native {

namespace {

// Of a point and its opposite, the one nearer the reference; a tie keeps the
// point.
double nearer_of_opposites(double point, double reference) {
    // A strict comparison means an exact tie of distances keeps point rather than its opposite.
    const double opposite = normalize_degrees(point + 180.0);
    const double chosen =
        angular_distance_degrees(opposite, reference) < angular_distance_degrees(point, reference)
            ? opposite
            : point;
    // The point itself is reduced too, so an unreduced argument still gives a result in [0, 360).
    return normalize_degrees(chosen);
}

}  // namespace

double mc_from_armc(double armc, double obliquity) {
    const double a = armc * kDegToRad;
    const double eps = obliquity * kDegToRad;
    // cos eps is positive for any obliquity below 90, so the signs of both atan2 arguments follow
    // ARMC and the result stays in its quadrant: ARMC 90 gives atan2(1, 0) = 90.
    return normalize_degrees(std::atan2(std::sin(a), std::cos(eps) * std::cos(a)) * kRadToDeg);
}

double asc_from_armc(double armc, double obliquity, double lat) {
    const double a = armc * kDegToRad;
    const double eps = obliquity * kDegToRad;
    const double phi = lat * kDegToRad;
    // The denominator's sign can flip with latitude and ARMC, so this may be the western
    // intersection. At ARMC 0 on the equator it is atan2(-1, 0) = 270, and the next step replaces
    // it with 90, the point nearer the reference 90.
    const double l = normalize_degrees(
        std::atan2(-std::cos(a), std::tan(phi) * std::sin(eps) + std::cos(eps) * std::sin(a)) *
        kRadToDeg);
    return nearer_of_opposites(l, normalize_degrees(armc + 90.0));
}

double vertex_from_armc(double armc, double obliquity, double lat) {
    const double phi = lat * kDegToRad;
    // The cotangent below would divide by sin lat, which is zero on the equator.
    if (std::fabs(std::sin(phi)) < 1e-9) {
        return 0.0;
    }
    const double a = armc * kDegToRad;
    const double eps = obliquity * kDegToRad;
    const double l = normalize_degrees(
        std::atan2(-std::cos(a), std::cos(eps) * std::sin(a) -
                                     (std::cos(phi) / std::sin(phi)) * std::sin(eps)) *
        kRadToDeg);
    return nearer_of_opposites(l, normalize_degrees(armc - 90.0));
}

double east_point_from_armc(double armc, double obliquity) {
    const double a = normalize_degrees(armc + 90.0) * kDegToRad;
    const double eps = obliquity * kDegToRad;
    return normalize_degrees(std::atan2(std::cos(eps) * std::sin(a), std::cos(a)) * kRadToDeg);
}

LocalAngles reduce_local_angles(double jd_ut, double jd_tt, double lat, double lon) {
    // The nutation angles come back in radians and are converted to degrees here; the obliquity is
    // computed before ARMC because the sidereal-time call takes it.
    const NutationAngles nutation = nutation_2000r06(jd_tt);
    LocalAngles out;
    out.nutation_longitude = nutation.dpsi * kRadToDeg;
    out.obliquity = mean_obliquity_p03(jd_tt) + nutation.deps * kRadToDeg;
    out.armc = normalize_degrees(
        apparent_sidereal_time(jd_ut, out.nutation_longitude, out.obliquity) + lon);
    out.east_point = east_point_from_armc(out.armc, out.obliquity);
    out.vertex = vertex_from_armc(out.armc, out.obliquity, lat);
    out.asc = asc_from_armc(out.armc, out.obliquity, lat);
    out.mc = mc_from_armc(out.armc, out.obliquity);
    return out;
}

}  // namespace tavri::native
