// IAU 2006 mean obliquity of the ecliptic.
//
// Pure functions, reentrant.
#pragma once

namespace tavri::native {

// Mean obliquity of the ecliptic of date, IAU 2006 (Hilton et al. 2006, the
// P03 model of Capitaine et al. 2003), degrees, not reduced; jd_tt is a
// Julian date TT.
double mean_obliquity_p03(double jd_tt);

// The same polynomial in arcseconds, for t Julian centuries TT from J2000.
double mean_obliquity_p03_arcsec(double t);

}  // namespace tavri::native
