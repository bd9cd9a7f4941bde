/*
 * Builds the rotation from J2000 coordinates, with frame bias, to the mean and then the true
 * equator of date. precession_bias uses the IAU 2006 Fukushima-Williams angles within 50 Julian
 * centuries of J2000 and a long-term model with periodic-term tables beyond that. nutation_matrix
 * rotates by dpsi and deps about the mean obliquity. true_equator_of_date computes t and the P03
 * mean obliquity once and returns both the product N PB and that obliquity, so the longitude
 * overload that takes a TrueEquatorOfDate skips the precession work.
 */
#include "time/precession.hpp"

#include <cmath>

#include "math/constants.hpp"
#include "time/calendar.hpp"
#include "time/obliquity.hpp"

namespace tavri::native {

namespace {

// The IAU 2006 precession is used within this many Julian centuries of J2000,
// the long-term model beyond.
constexpr double kIau2006PrecessionLimitCenturies = 50.0;

// Obliquity of the ecliptic at J2000 of the long-term model, 84381.406".
constexpr double kLongTermJ2000ObliquityRad = 0.4090926006005829;

// Periodic terms of the long-term precession (Vondrak, Capitaine and Wallace
// 2011, tables 1 and 2): period in Julian centuries, then, in arcseconds, the
// cosine coefficients of the first and second coordinate and the sine
// coefficients of the first and second coordinate.
struct LongTermPeriodicTerm {
    // Each term adds cos_first cos(2 pi t / period) + sin_first sin(2 pi t / period) to the first
    // coordinate, and the same with the second pair to the second coordinate; a term repeats every
    // period_centuries.
    double period_centuries;
    double cos_first;
    double cos_second;
    double sin_first;
    double sin_second;
};

// Ecliptic pole, coordinates P_A and Q_A.
constexpr LongTermPeriodicTerm kEclipticPoleTerms[8] = {
    {708.15, -5486.751211, -684.661560, 667.666730, -5523.863691},
    {2309.00, -17.127623, 2446.283880, -2354.886252, -549.747450},
    {1620.00, -617.517403, 399.671049, -428.152441, -310.998056},
    {492.20, 413.442940, -356.652376, 376.202861, 421.535876},
    {1183.00, 78.614193, -186.387003, 184.778874, -36.776172},
    {622.00, -180.732815, -316.800070, 335.321713, -145.278396},
    {882.00, -87.676083, 198.296701, -185.138669, -34.744450},
    {547.00, 46.140315, 101.135679, -120.972830, 22.885731},
};

// Equator pole, coordinates X and Y.
constexpr LongTermPeriodicTerm kEquatorPoleTerms[14] = {
    {256.75, -819.940624, 75004.344875, 81491.287984, 1558.515853},
    {708.15, -8444.676815, 624.033993, 787.163481, 7774.939698},
    {274.20, 2600.009459, 1251.136893, 1251.296102, -2219.534038},
    {241.45, 2755.175630, -1102.212834, -1257.950837, -2523.969396},
    {2309.00, -167.659835, -2660.664980, -2966.799730, 247.850422},
    {492.20, 871.855056, 699.291817, 639.744522, -846.485643},
    {396.10, 44.769698, 153.167220, 131.600209, -1393.124055},
    {288.90, -512.313065, -950.865637, -445.040117, 368.526116},
    {231.10, -819.415595, 499.754645, 584.522874, 749.045012},
    {1610.00, -538.071099, -145.188210, -89.756563, 444.704518},
    {620.00, -189.793622, 558.116553, 524.429630, 235.934465},
    {157.87, -402.922932, -23.923029, -13.549067, 374.049623},
    {220.30, 179.516345, -165.405086, -210.157124, -171.330180},
    {1200.00, -9.814756, 9.344131, -44.919798, -22.899655},
};

// sqrt(1 - a^2 - b^2) of a unit vector's third component, 0 when rounding or
// an extreme epoch makes the radicand negative.
double third_component(double a, double b) {
    // For a = b = 0 this is 1, giving (0, 0, 1); the clamp keeps sqrt from returning NaN on a
    // slightly negative radicand.
    const double radicand = 1.0 - a * a - b * b;
    return radicand < 0.0 ? 0.0 : std::sqrt(radicand);
}

// IAU 2006 precession with frame bias, Fukushima-Williams angles (IERS
// Conventions 2010, eq. 5.40): R1(-eps_A) R3(-psi) R1(phi) R3(gamma).
Mat3 iau2006_precession_bias(double t, double mean_obliquity_rad) {
    // The three angles are quintic polynomials in t, evaluated by Horner's scheme in arcseconds
    // and then converted to radians; the fourth angle, eps_A, comes from the caller.
    const double gamma =
        (-0.052928 +
         t * (10.556378 +
              t * (0.4932044 + t * (-0.00031238 + t * (-0.000002788 + t * 0.000000026))))) *
        kArcsecondsToRadians;
    const double phi =
        (84381.412819 +
         t * (-46.811016 +
              t * (0.0511268 + t * (0.00053289 + t * (-0.00000044 + t * (-0.0000000176)))))) *
        kArcsecondsToRadians;
    const double psi =
        (-0.041775 +
         t * (5038.481484 +
              t * (1.5584175 + t * (-0.00018522 + t * (-0.000026452 + t * (-0.0000000148)))))) *
        kArcsecondsToRadians;
    // The product is built from the right: R1(phi) R3(gamma) first, then R3(-psi), then
    // R1(-eps_A), which matches the order of the formula above.
    const Mat3 inner = Mat3::mul_mat(Mat3::rot_x(phi), Mat3::rot_z(gamma));
    const Mat3 middle = Mat3::mul_mat(Mat3::rot_z(-psi), inner);
    return Mat3::mul_mat(Mat3::rot_x(-mean_obliquity_rad), middle);
}

// Long-term precession (Vondrak, Capitaine and Wallace 2011) followed by the
// first-order frame bias.
Mat3 long_term_precession_bias(double t) {
    // Dividing 2 pi t by each period makes an argument advance one full turn per period; for the
    // 708.15-century term, t = 708.15 gives exactly 2 pi.
    const double w = kTwoPi * t;

    double x_periodic = 0.0;
    double y_periodic = 0.0;
    for (const LongTermPeriodicTerm& term : kEquatorPoleTerms) {
        const double a = w / term.period_centuries;
        const double c = std::cos(a);
        const double s = std::sin(a);
        x_periodic += c * term.cos_first + s * term.sin_first;
        y_periodic += c * term.cos_second + s * term.sin_second;
    }
    const double x =
        (5453.282155 + t * (0.4252841 + t * (-0.00037173 + t * (-0.000000152))) + x_periodic) *
        kArcsecondsToRadians;
    const double y =
        (-73750.93035 + t * (-0.7675452 + t * (-0.00018725 + t * 0.000000231)) + y_periodic) *
        kArcsecondsToRadians;
    // x and y are the first two components of the unit vector toward the mean equator pole in
    // J2000 coordinates; the third is derived so that the vector has length one.
    const Vec3 pole_equator{x, y, third_component(x, y)};

    double p_periodic = 0.0;
    double q_periodic = 0.0;
    for (const LongTermPeriodicTerm& term : kEclipticPoleTerms) {
        const double a = w / term.period_centuries;
        const double c = std::cos(a);
        const double s = std::sin(a);
        p_periodic += c * term.cos_first + s * term.sin_first;
        q_periodic += c * term.cos_second + s * term.sin_second;
    }
    const double p =
        (5851.607687 + t * (-0.1189 + t * (-0.00028913 + t * 0.000000101)) + p_periodic) *
        kArcsecondsToRadians;
    const double q =
        (-1600.8863 + t * (1.1689818 + t * (-0.0000002 + t * (-0.000000437))) + q_periodic) *
        kArcsecondsToRadians;
    // P_A and Q_A are given in J2000 ecliptic coordinates; r completes them to a unit vector.
    const double r = third_component(p, q);
    // The ecliptic pole from ecliptic to equatorial coordinates of J2000.
    const double ce = std::cos(kLongTermJ2000ObliquityRad);
    const double se = std::sin(kLongTermJ2000ObliquityRad);
    // Rotating about the first axis by the J2000 obliquity puts the ecliptic pole in the same
    // equatorial frame as pole_equator, which the cross product below needs.
    const Vec3 pole_ecliptic{p, -q * ce - r * se, -q * se + r * ce};

    // The equinox lies in both planes, so it is perpendicular to both poles; the cross product is
    // normalised because the two poles are not perpendicular. Stacking equinox, pole x equinox and
    // the pole as rows gives a right-handed triad, the matrix from J2000 to mean of date.
    const Vec3 equinox = cross(pole_equator, pole_ecliptic).unit();
    const Vec3 middle = cross(pole_equator, equinox);
    const Vec3 rows[3] = {equinox, middle, pole_equator};

    Mat3 pb;
    // Each row is multiplied by a bias matrix that is the identity plus skew terms linear in
    // dalpha0, xi0 and eta0, so products of two bias angles are dropped.
    for (int i = 0; i < 3; ++i) {
        const Vec3& row = rows[i];
        pb.data[i][0] = row.x - row.y * kFrameBiasDalpha0Rad + row.z * kFrameBiasXi0Rad;
        pb.data[i][1] = row.x * kFrameBiasDalpha0Rad + row.y + row.z * kFrameBiasEta0Rad;
        pb.data[i][2] = -row.x * kFrameBiasXi0Rad - row.y * kFrameBiasEta0Rad + row.z;
    }
    return pb;
}

Mat3 precession_bias(double t, double mean_obliquity_rad) {
    // A non-finite t fails the comparison and takes the long-term branch.
    if (std::fabs(t) <= kIau2006PrecessionLimitCenturies) {
        return iau2006_precession_bias(t, mean_obliquity_rad);
    }
    return long_term_precession_bias(t);
}

}  // namespace

Mat3 nutation_matrix(double mean_obliquity_rad, double dpsi_rad, double deps_rad) {
    const double c = std::cos(dpsi_rad);
    const double s = std::sin(dpsi_rad);
    const double ca = std::cos(mean_obliquity_rad);
    const double sa = std::sin(mean_obliquity_rad);
    // The true obliquity is the mean one plus deps; the rows below are R1(-(eps_A + deps))
    // R3(-dpsi) R1(eps_A) multiplied out.
    const double true_obliquity = mean_obliquity_rad + deps_rad;
    const double ct = std::cos(true_obliquity);
    const double st = std::sin(true_obliquity);
    Mat3 n;
    n.data = {{{c, -s * ca, -s * sa},
               {s * ct, c * ca * ct + sa * st, c * sa * ct - ca * st},
               {s * st, c * ca * st - sa * ct, c * sa * st + ca * ct}}};
    return n;
}

Mat3 precession_bias_matrix(double jd_tt) {
    const double t = julian_centuries_since_j2000(jd_tt);
    // The mean obliquity is passed in radians; the long-term branch ignores it and uses its own
    // J2000 value.
    return precession_bias(t, mean_obliquity_p03_arcsec(t) * kArcsecondsToRadians);
}

TrueEquatorOfDate true_equator_of_date(double jd_tt, const NutationAngles& nutation) {
    const double t = julian_centuries_since_j2000(jd_tt);
    const double mean_obliquity = mean_obliquity_p03_arcsec(t) * kArcsecondsToRadians;
    const Mat3 pb = precession_bias(t, mean_obliquity);
    const Mat3 n = nutation_matrix(mean_obliquity, nutation.dpsi, nutation.deps);
    // N is applied after PB: a J2000 vector is first biased and precessed, then nutated.
    return TrueEquatorOfDate{Mat3::mul_mat(n, pb), mean_obliquity};
}

Mat3 nutation_precession_bias_matrix(double jd_tt, const NutationAngles& nutation) {
    return true_equator_of_date(jd_tt, nutation).matrix;
}

double true_ecliptic_longitude_of_date(const Vec3& vector, double jd_tt,
                                       const NutationAngles& nutation) {
    // Builds the full true-equator state once and delegates, so both overloads give the same
    // result for the same nutation.
    return true_ecliptic_longitude_of_date(vector, true_equator_of_date(jd_tt, nutation),
                                           nutation);
}

double true_ecliptic_longitude_of_date(const Vec3& vector, const TrueEquatorOfDate& of_date,
                                       const NutationAngles& nutation) {
    // The nutation passed here must be the one used to build of_date: deps is added again to the
    // stored mean obliquity, and a different deps would tilt the ecliptic away from the one the
    // matrix assumed.
    const double true_obliquity = of_date.mean_obliquity_rad + nutation.deps;
    const Vec3 ecliptic =
        Mat3::rotate_x(true_obliquity, Mat3::mul_vec(of_date.matrix, vector));
    // atan2 yields a longitude in [-180, 180] degrees, not reduced to [0, 360).
    return std::atan2(ecliptic.y, ecliptic.x) * kRadToDeg;
}

}  // namespace tavri::native
