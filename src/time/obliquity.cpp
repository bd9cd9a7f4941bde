/*
 * Evaluates the IAU 2006 mean obliquity as a quintic in Julian centuries TT, in arcseconds, and
 * through it as degrees for a Julian date TT.
 */
#include "time/obliquity.hpp"

#include "time/calendar.hpp"

namespace tavri::native {

double mean_obliquity_p03_arcsec(double t) {
    const double t2 = t * t;
    const double t3 = t2 * t;
    const double t4 = t3 * t;
    const double t5 = t4 * t;
    return 84381.406 - 46.836769 * t - 0.0001831 * t2 + 0.0020034 * t3 -
           0.000000576 * t4 - 0.0000000434 * t5;
}

double mean_obliquity_p03(double jd_tt) {
    return mean_obliquity_p03_arcsec(julian_centuries_since_j2000(jd_tt)) / 3600.0;
}

}  // namespace tavri::native
