// Earth rotation angle and Greenwich sidereal time.
//
// All three take a Julian date UT1 and return degrees in [0, 360). The mean
// sidereal time evaluates its polynomial in Julian centuries of UT (no TT).
//
// Pure functions, reentrant.
#pragma once

namespace tavri::native {

// IAU 2000 Earth rotation angle (IERS Conventions 2010, eq. 5.15), degrees.
double earth_rotation_angle(double jd_ut);

// Greenwich mean sidereal time, IAU 2006 (Capitaine et al. 2003, the ERA
// plus the precession polynomial), degrees.
double greenwich_mean_sidereal_time(double jd_ut);

// Greenwich apparent sidereal time, degrees: the mean sidereal time plus the
// equation of the equinoxes, nutation_longitude * cos(obliquity) plus the
// leading complementary terms. nutation_longitude is the nutation in
// longitude and obliquity the true obliquity of date, both in degrees.
double apparent_sidereal_time(double jd_ut, double nutation_longitude, double obliquity);

}  // namespace tavri::native
