// The twelve house cusps of a chart in seven house systems: P Placidus, K Koch,
// R Regiomontanus, C Campanus (quadrant systems that derive their own
// ascendant and midheaven from ARMC, obliquity and latitude), O Porphyry, E
// Equal and W Whole sign (which divide the ecliptic from the caller's
// ascendant and midheaven). Regiomontanus and Koch cut the ecliptic with
// circles of position of a pole height through an equator point (Koch's at
// the latitude itself, through the trisected semi-arc of the midheaven),
// Campanus with the great circles through the north and south points that
// trisect the prime vertical; Placidus trisects each point's own semi-arc by
// a damped Newton iteration (R. W. Holden, The Elements of House Division,
// 1977).
//
// Angles are degrees: armc, obliquity, lat (geographic, north positive), asc
// and mc, and every cusp (an ecliptic longitude). Two reductions to [0, 360)
// are used, each where its system's rule names it: normalize_degrees, and the
// bare floor form floor_reduce_degrees_uncorrected, which can give exactly 360
// for a tiny negative value. Everything here is a pure function of its
// arguments; calls may run on any number of threads at once.
#pragma once

#include <array>
#include <string_view>

#include "math/vec3_mat3.hpp"

namespace tavri::native {

// Cusp 1 to cusp 12: index 0 the ascendant, 3 the IC, 6 the descendant and
// 9 the midheaven.
using HouseCusps = std::array<double, 12>;

// Throws std::invalid_argument "House system code cannot be empty" for an
// empty code.
void require_house_system_code(std::string_view system);

// The cusps of the system whose letter is the first character of system
// (P, K, R, C, O, E or W, upper case; the rest of the string is ignored).
// P, K, R and C ignore asc and mc; O, E and W use only them.
// Throws std::invalid_argument "House system code cannot be empty";
// std::invalid_argument "Unsupported native house system: " followed by the
// first character; std::domain_error "placidus semi-arc event out of domain"
// (Placidus where a point of the iteration is circumpolar); std::runtime_error
// "Vec3::unit: cannot normalise a zero vector" (K, R, C where a house circle
// coincides with the ecliptic). Non-finite arguments are not refused.
HouseCusps calculate_houses_cusps(double armc, double obliquity, double lat, double asc,
                                  double mc, std::string_view system);

// Rows zenith Z = (cos lat cos armc, cos lat sin armc, sin lat), north
// N = (-sin lat cos armc, -sin lat sin armc, cos lat), east
// E = (-sin armc, cos armc, 0), equatorial unit vectors.
Mat3 local_horizon_basis(double armc, double lat);

// mc, or normalize_degrees(mc + 180) when the culminating point of mc lies
// below the horizon (only possible inside the polar circles).
double mc_above_horizon(double mc, double obliquity, double lat);

// The cusp on the circle of position with pole height pole through the
// equator point of right ascension ra: of its two intersections with the
// ecliptic, the one above the horizon (upper) or below it. When both lie on
// the horizon plane (within 1e-12), the one inside the arc from ref_start to
// ref_end, else the one nearer its middle. Throws std::runtime_error
// "Vec3::unit: cannot normalise a zero vector" when the circle is the ecliptic.
double house_circle_cusp(double ra, double pole, double obliquity, const Mat3& basis, bool upper,
                         double ref_start, double ref_end);

// The same choice on the Campanus circle whose pole is sin(theta) Z +
// cos(theta) E, theta in degrees from the east point through the zenith.
double campanus_cusp(double theta, double obliquity, const Mat3& basis, bool upper,
                     double ref_start, double ref_end);

// What the Placidus iteration holds fixed: ARMC, obliquity and latitude, and
// the ascendant's diurnal and nocturnal semi-arcs, all radians.
struct PlacidusFrame {
    double armc_rad = 0.0;
    double obliquity_rad = 0.0;
    double lat_rad = 0.0;
    double dsa_rad = 0.0;
    double nsa_rad = 0.0;
};

// The cusp above the horizon whose right ascension lies the fraction a of
// its own diurnal semi-arc east of the meridian (a = 1/3: cusp 11, 2/3: cusp
// 12), degrees by floor_reduce_degrees_uncorrected. At most 30 steps; the
// last longitude is returned when they run out. Throws std::domain_error
// "placidus semi-arc event out of domain" when a step meets a circumpolar
// point.
double placidus_diurnal_cusp(const PlacidusFrame& frame, double a);

// The same below the horizon, from the lower meridian (a = 1/3: cusp 3,
// 2/3: cusp 2).
double placidus_nocturnal_cusp(const PlacidusFrame& frame, double a);

// asc, c2, c3, mc + 180, c11 + 180, c12 + 180, asc + 180, c2 + 180, c3 + 180,
// mc, c11, c12, each through normalize_degrees.
HouseCusps assemble_twelve_cusps(double asc, double mc, double c2, double c3, double c11,
                                 double c12);

}  // namespace tavri::native
