// Chart angles from the right ascension of the meridian (ARMC): midheaven,
// ascendant, vertex and east point as ecliptic longitudes, and the local
// angles of a date and place (ARMC from apparent sidereal time, the true
// obliquity of IAU 2006 with IERS 2000/R06 nutation). Spherical astronomy of
// the ecliptic and the local meridian (Meeus, Astronomical Algorithms, ch. 13
// and 14).
//
// Every angle is in degrees: armc, obliquity (mean or true, as the caller
// chooses), lat (geographic, north positive), lon (geographic, east
// positive). Results lie in [0, 360) through normalize_degrees; a non-finite
// argument gives NaN and nothing is refused. The four angle functions are
// pure; reduce_local_angles reads only the process-wide nutation series and
// its calling thread's nutation cache, so any number of threads may call all
// of them at once.
#pragma once

namespace tavri::native {

// The seven values of reduce_local_angles, degrees, in this order.
struct LocalAngles {
    double armc = 0.0;
    double obliquity = 0.0;           // true obliquity of date
    double nutation_longitude = 0.0;  // nutation in longitude
    double mc = 0.0;
    double asc = 0.0;
    double vertex = 0.0;
    double east_point = 0.0;
};

// Midheaven: atan2(sin ARMC, cos eps cos ARMC), in the quadrant of ARMC.
double mc_from_armc(double armc, double obliquity);

// Ascendant: of the two intersections of the horizon with the ecliptic, the
// one nearer ARMC + 90 (a tie keeps atan2's point).
double asc_from_armc(double armc, double obliquity, double lat);

// Vertex: the western intersection of the prime vertical with the ecliptic,
// the one nearer ARMC - 90; exactly 0 where |sin lat| < 1e-9, since the
// vertex is undefined on the equator.
double vertex_from_armc(double armc, double obliquity, double lat);

// East point: the ecliptic longitude of the equator point of right ascension
// ARMC + 90.
double east_point_from_armc(double armc, double obliquity);

// ARMC, true obliquity, nutation in longitude and the four angles for a
// Julian date UT (sidereal time) and a Julian date TT (nutation, obliquity)
// at geographic latitude lat and longitude lon. Throws std::runtime_error
// "Native IERS 2000_R06 nutation tables are not registered" before a
// nutation series is registered.
LocalAngles reduce_local_angles(double jd_ut, double jd_tt, double lat, double lon);

}  // namespace tavri::native
