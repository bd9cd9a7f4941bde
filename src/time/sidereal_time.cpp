#include "time/sidereal_time.hpp"

#include <cmath>

#include "math/angles.hpp"
#include "math/constants.hpp"
#include "time/calendar.hpp"

namespace tavri::native {

namespace {

// Arcseconds to radians, reduced to [0, 2 pi).
double reduced_argument_rad(double arcseconds) {
    return floor_reduce_radians(arcseconds * kArcsecondsToRadians);
}

}  // namespace

double earth_rotation_angle(double jd_ut) {
    const double d = jd_ut - kJ2000Jd;
    const double turns = 0.779057273264 + 1.0027378119113546 * d;
    return floor_reduce_degrees(360.0 * (turns - std::floor(turns)));
}

double greenwich_mean_sidereal_time(double jd_ut) {
    const double t = julian_centuries_since_j2000(jd_ut);
    const double era = earth_rotation_angle(jd_ut);
    const double t2 = t * t;
    const double t3 = t2 * t;
    const double t4 = t3 * t;
    const double t5 = t4 * t;
    // Accumulated precession in right ascension, arcseconds.
    const double precession_arcsec = 0.014506 + 4612.156534 * t + 1.3915817 * t2 -
                                     0.00000044 * t3 - 0.000029956 * t4 -
                                     0.0000000368 * t5;
    return floor_reduce_degrees(era + precession_arcsec / 3600.0);
}

double apparent_sidereal_time(double jd_ut, double nutation_longitude, double obliquity) {
    const double t = julian_centuries_since_j2000(jd_ut);
    const double t2 = t * t;
    const double t3 = t2 * t;
    // Mean longitude of the Moon's node, and the lunar arguments F and D
    // (linear terms are enough for the complementary terms below).
    const double om =
        reduced_argument_rad(450160.398036 - 6962890.5431 * t + 7.4722 * t2 + 0.007702 * t3);
    const double f = reduced_argument_rad(335779.526232 + 1739527262.8478 * t);
    const double d = reduced_argument_rad(1072260.703692 + 1602961601.209 * t);
    const double two_f_minus_two_d = 2.0 * f - 2.0 * d;
    // The eight largest periodic terms and the t term of the IERS Conventions
    // 2003 complementary terms of the equation of the equinoxes, arcseconds.
    const double complementary_arcsec =
        0.00264096 * std::sin(om) + 0.00006352 * std::sin(2.0 * om) +
        0.00001175 * std::sin(two_f_minus_two_d + 3.0 * om) +
        0.00001121 * std::sin(two_f_minus_two_d + om) -
        0.00000455 * std::sin(two_f_minus_two_d + 2.0 * om) +
        0.00000202 * std::sin(2.0 * f + 3.0 * om) + 0.00000198 * std::sin(2.0 * f + om) -
        0.00000172 * std::sin(3.0 * om) - 0.00000087 * t * std::sin(om);
    const double equation_of_equinoxes_deg =
        complementary_arcsec / 3600.0 + nutation_longitude * std::cos(obliquity * kDegToRad);
    return floor_reduce_degrees(greenwich_mean_sidereal_time(jd_ut) + equation_of_equinoxes_deg);
}

}  // namespace tavri::native
