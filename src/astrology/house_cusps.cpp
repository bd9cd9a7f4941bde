/*
 * Computes the twelve house cusps for several systems from armc, obliquity and latitude,
 * dispatching on the first character of a system code. Placidus solves each intermediate cusp with
 * damped Newton steps. Koch, Regiomontanus and Campanus each build the pole of a great circle, and
 * circle_cusp_from_pole picks one of that circle's two ecliptic crossings, using the local horizon
 * basis to keep the point above or below the horizon. Porphyry trisects the quadrants between a
 * given asc and mc, and two codes step 30 degrees from a start. Only cusps 1, 2, 3, 10, 11 and 12
 * are solved; the others are their opposite points.
 */
#include "astrology/house_cusps.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "astrology/local_angles.hpp"
#include "math/angles.hpp"
#include "math/clamps.hpp"
#include "math/constants.hpp"
#include "math/quoted_text.hpp"

namespace tavri::native {

namespace {

// Both candidates of a circle count as on the horizon within this height.
constexpr double kHorizonEpsilon = 1e-12;
// The largest Newton step of the Placidus iteration.
constexpr double kPlacidusMaxStepRad = kPi / 3.0;
constexpr int kPlacidusMaxIterations = 30;

// Ecliptic longitude of an equatorial vector, degrees.
double ecliptic_longitude(const Vec3& v, double eps_rad) {
    // Mat3::rotate_x by the obliquity takes the equatorial vector into the ecliptic frame, where
    // atan2(y, x) is the longitude.
    const Vec3 ecliptic = Mat3::rotate_x(eps_rad, v);
    return normalize_degrees(std::atan2(ecliptic.y, ecliptic.x) * kRadToDeg);
}

// Of the two points where the circle with pole n meets the ecliptic, the one
// the cusp rule picks (see house_circle_cusp).
double circle_cusp_from_pole(const Vec3& n, double obliquity, const Mat3& basis, bool upper,
                             double ref_start, double ref_end) {
    const double eps = obliquity * kDegToRad;
    // The ecliptic pole: the z axis of the frame turned about x by eps.
    const Vec3 k = Mat3::rot_x(eps).row(2);
    // The circle and the ecliptic meet along the line perpendicular to both poles, so u and its
    // opposite w are the two crossing points.
    const Vec3 u = cross(n, k).unit();
    const Vec3 w = (-1.0 * u).unit();
    const double l1 = ecliptic_longitude(u, eps);
    const double l2 = ecliptic_longitude(w, eps);
    // Row 0 of the horizon basis is the zenith, so hu and hw are the heights of the two points.
    const Vec3 zenith = basis.row(0);
    const double hu = dot(zenith, u);
    const double hw = dot(zenith, w);
    // Upper cusps take the crossing above the horizon, lower cusps the one below. A clear choice
    // needs one point above and the other below by more than the epsilon.
    if (upper) {
        if (hu > kHorizonEpsilon && hw < -kHorizonEpsilon) return l1;
        if (hw > kHorizonEpsilon && hu < -kHorizonEpsilon) return l2;
    } else {
        if (hu < -kHorizonEpsilon && hw > kHorizonEpsilon) return l1;
        if (hw < -kHorizonEpsilon && hu > kHorizonEpsilon) return l2;
    }
    // Both points on the horizon: the one inside the reference arc, else the
    // one nearer its middle.
    const double l1_opposite = normalize_degrees(l1 + 180.0);
    // For example, ref_start 350 and ref_end 80 give arc 90. An l1 of 10 lies 20 into the arc, so
    // l1 is returned.
    const double arc = floor_reduce_degrees_uncorrected(ref_end - ref_start);
    if (arc > floor_reduce_degrees_uncorrected(l1 - ref_start)) return l1;
    if (arc > floor_reduce_degrees_uncorrected(l1_opposite - ref_start)) return l1_opposite;
    const double mid = normalize_degrees(ref_start + arc / 2.0);
    const double d1 = floor_angular_distance_degrees(l1, mid);
    // On equal distances l1 is returned.
    return d1 <= floor_angular_distance_degrees(l1_opposite, mid) ? l1 : l1_opposite;
}

// One damped Newton iteration of the Placidus cusp rule: the longitude whose
// right ascension, measured from base_rad (west positive), equals the fraction
// a of its semi-arc. Above the horizon the target offset is a D (D the
// diurnal semi-arc of the longitude); below it, -a (pi - D).
double placidus_cusp(const PlacidusFrame& f, double a, bool diurnal) {
    const double eps = f.obliquity_rad;
    const double phi = f.lat_rad;
    // Nocturnal cusps are measured from the lower meridian, armc + 180 degrees.
    const double base = diurnal ? f.armc_rad : f.armc_rad + kPi;
    // Starting right ascension from the ascendant's semi-arcs. For example, a 1/3 with a diurnal
    // semi-arc of 90 degrees starts 30 degrees from armc.
    const double alpha0 = diurnal ? base + a * f.dsa_rad : base - a * f.nsa_rad;
    const double sin_eps = std::sin(eps);
    const double cos_eps = std::cos(eps);
    const double tan_phi = std::tan(phi);
    // Converts right ascension to longitude on the ecliptic: tan lambda = tan alpha / cos eps.
    double lambda = std::atan2(std::sin(alpha0), std::cos(alpha0) * cos_eps);
    for (int iteration = 0; iteration < kPlacidusMaxIterations; ++iteration) {
        const double sin_lambda = std::sin(lambda);
        const double cos_lambda = std::cos(lambda);
        // Declination from sin delta = sin lambda sin eps. The clamp stops rounding from pushing
        // the product past ±1.
        const double delta = std::asin(clamp_unit_keep_nan(sin_lambda * sin_eps));
        // cos D = -tan phi tan delta. Outside [-1, 1] the point never rises or sets at this
        // latitude, so it has no semi-arc.
        const double x = -tan_phi * std::tan(delta);
        if (x < -1.0 || x > 1.0) {
            throw std::domain_error("placidus semi-arc event out of domain");
        }
        // The semi-arc D of lambda and its rate dD/dlambda.
        const double d = std::acos(x);
        const double cos_delta = std::cos(delta);
        // When sin D is near zero, the rate is taken as 0 rather than dividing by it.
        const double d_rate = std::fabs(std::sin(d)) < 1e-12
                                  ? 0.0
                                  : cos_lambda * sin_eps / cos_delta *
                                        (tan_phi / (cos_delta * cos_delta)) / std::sin(d);
        const double alpha = std::atan2(sin_lambda * cos_eps, cos_lambda);
        // Reducing the offset to a half-turn either side of base keeps a wrap through 360 from
        // adding 2 pi to the residual.
        const double offset = floor_reduce_radians_below_pi(alpha - base);
        const double residual = diurnal ? offset - a * d : offset + a * (kPi - d);
        // The rate of the right ascension, dalpha/dlambda.
        const double g = sin_lambda * sin_lambda * (cos_eps * cos_eps) + cos_lambda * cos_lambda;
        // dalpha/dlambda = cos eps / (sin² lambda cos² eps + cos² lambda). A vanishing denominator
        // falls back to 1.
        const double alpha_rate = std::fabs(g) < 1e-15 ? 1.0 : cos_eps / g;
        const double residual_rate = alpha_rate - a * d_rate;
        // A flat residual gives no usable Newton direction, so the current lambda is kept.
        if (std::fabs(residual_rate) < 1e-15) {
            break;
        }
        const double step =
            std::max(std::min(residual / residual_rate, kPlacidusMaxStepRad), -kPlacidusMaxStepRad);
        lambda = lambda - step;
        // Stops once a step falls below 1e-12 rad. Otherwise the loop ends after
        // kPlacidusMaxIterations and returns the last lambda without reporting it.
        if (std::fabs(step) < 1e-12) {
            break;
        }
    }
    return floor_reduce_degrees_uncorrected(lambda * kRadToDeg);
}

HouseCusps placidus_cusps(double armc, double obliquity, double lat) {
    PlacidusFrame f;
    f.obliquity_rad = obliquity * kDegToRad;
    f.armc_rad = armc * kDegToRad;
    f.lat_rad = lat * kDegToRad;
    const double mc = mc_from_armc(armc, obliquity);
    const double asc = asc_from_armc(armc, obliquity, lat);
    const double asc_rad = asc * kDegToRad;
    // Right ascension of the ascendant.
    const double asc_ra =
        std::atan2(std::sin(asc_rad) * std::cos(f.obliquity_rad), std::cos(asc_rad));
    // The ascendant's right-ascension distance from armc, folded into a half-turn, is the diurnal
    // semi-arc. The nocturnal one is its complement to pi.
    const double s = floor_fold_radians_to_pi(asc_ra - f.armc_rad);
    f.dsa_rad = s;
    f.nsa_rad = kPi - s;
    // Cusps 11 and 12 lie at one and two thirds of the diurnal semi-arc, cusps 3 and 2 at one and
    // two thirds of the nocturnal one.
    const double c11 = placidus_diurnal_cusp(f, 1.0 / 3.0);
    const double c12 = placidus_diurnal_cusp(f, 2.0 / 3.0);
    const double c3 = placidus_nocturnal_cusp(f, 1.0 / 3.0);
    const double c2 = placidus_nocturnal_cusp(f, 2.0 / 3.0);
    // Cusps 4 to 9 are the points opposite 10, 11, 12, 1, 2 and 3, in that order.
    return HouseCusps{asc,
                      c2,
                      c3,
                      floor_reduce_degrees_uncorrected(mc + 180.0),
                      floor_reduce_degrees_uncorrected(c11 + 180.0),
                      floor_reduce_degrees_uncorrected(c12 + 180.0),
                      floor_reduce_degrees_uncorrected(asc + 180.0),
                      floor_reduce_degrees_uncorrected(c2 + 180.0),
                      floor_reduce_degrees_uncorrected(c3 + 180.0),
                      mc,
                      c11,
                      c12};
}

HouseCusps koch_cusps(double armc, double obliquity, double lat) {
    const double mc = mc_from_armc(armc, obliquity);
    const double asc = asc_from_armc(armc, obliquity, lat);
    const double ic = normalize_degrees(mc + 180.0);
    const Mat3 basis = local_horizon_basis(armc, lat);
    const Vec3 zenith = basis.row(0);
    const double eps = obliquity * kDegToRad;
    const double mc_rad = mc * kDegToRad;
    // x = tan(lat) tan(declination of the midheaven), from the vectors so that
    // it stays finite at the poles; the clamp covers the circumpolar case.
    const double h1 = std::hypot(std::cos(mc_rad), std::cos(eps) * std::sin(mc_rad));
    const double h2 = std::hypot(zenith.x, zenith.y);
    // When either horizontal length is zero, x is taken as 0.
    const double x =
        (h1 > 0.0 && h2 > 0.0)
            ? clamp_unit_keep_nan(zenith.z * std::sin(eps) * std::sin(mc_rad) / (h2 * h1))
            : 0.0;
    // dsa is the midheaven's diurnal semi-arc and ad its ascensional difference. x 0 gives dsa 90
    // and ad 0.
    const double dsa = std::acos(-x) * kRadToDeg;
    const double ad = std::asin(x) * kRadToDeg;
    const double lower_start = armc + 180.0 + ad;
    const double upper_start = armc - ad;
    // Every Koch circle uses the latitude as its pole height. Lower cusps look within asc to ic,
    // upper cusps within mc to asc.
    const double c2 =
        house_circle_cusp(lower_start - 2.0 * dsa / 3.0, lat, obliquity, basis, false, asc, ic);
    const double c3 =
        house_circle_cusp(lower_start - dsa / 3.0, lat, obliquity, basis, false, asc, ic);
    const double c11 =
        house_circle_cusp(upper_start + dsa / 3.0, lat, obliquity, basis, true, mc, asc);
    const double c12 =
        house_circle_cusp(upper_start + 2.0 * dsa / 3.0, lat, obliquity, basis, true, mc, asc);
    return assemble_twelve_cusps(asc, mc, c2, c3, c11, c12);
}

HouseCusps regiomontanus_cusps(double armc, double obliquity, double lat) {
    // The midheaven is replaced by its opposite when it lies below the horizon.
    const double mc = mc_above_horizon(mc_from_armc(armc, obliquity), obliquity, lat);
    const double asc = asc_from_armc(armc, obliquity, lat);
    const double ic = normalize_degrees(mc + 180.0);
    const Mat3 basis = local_horizon_basis(armc, lat);
    const double tan_phi = std::tan(lat * kDegToRad);
    // Pole heights of the circles 30 and 60 degrees from the meridian, from tan p = sin(30 or 60)
    // tan lat. For example, lat 45 gives p30 about 26.57.
    const double p30 = std::atan(std::sin(30.0 * kDegToRad) * tan_phi) * kRadToDeg;
    const double p60 = std::atan(std::sin(60.0 * kDegToRad) * tan_phi) * kRadToDeg;
    const double c2 = house_circle_cusp(armc + 120.0, p60, obliquity, basis, false, asc, ic);
    const double c3 = house_circle_cusp(armc + 150.0, p30, obliquity, basis, false, asc, ic);
    const double c11 = house_circle_cusp(armc + 30.0, p30, obliquity, basis, true, mc, asc);
    const double c12 = house_circle_cusp(armc + 60.0, p60, obliquity, basis, true, mc, asc);
    return assemble_twelve_cusps(asc, mc, c2, c3, c11, c12);
}

HouseCusps campanus_cusps(double armc, double obliquity, double lat) {
    const double mc = mc_above_horizon(mc_from_armc(armc, obliquity), obliquity, lat);
    const double asc = asc_from_armc(armc, obliquity, lat);
    const double ic = normalize_degrees(mc + 180.0);
    const Mat3 basis = local_horizon_basis(armc, lat);
    // The angles 60 and 30 give lower cusps 2 and 3; 150 and 120 give upper cusps 11 and 12.
    const double c2 = campanus_cusp(60.0, obliquity, basis, false, asc, ic);
    const double c3 = campanus_cusp(30.0, obliquity, basis, false, asc, ic);
    const double c11 = campanus_cusp(150.0, obliquity, basis, true, mc, asc);
    const double c12 = campanus_cusp(120.0, obliquity, basis, true, mc, asc);
    return assemble_twelve_cusps(asc, mc, c2, c3, c11, c12);
}

// Cusps 1 and 10 are the caller's asc and mc as given.
HouseCusps porphyry_cusps(double asc, double mc) {
    const double ic = floor_reduce_degrees_uncorrected(mc + 180.0);
    const double dsc = floor_reduce_degrees_uncorrected(asc + 180.0);
    // Each quadrant's length, reduced to 0-360. For example, asc 0 and ic 90 give q1 90, so cusps
    // 2 and 3 are 30 and 60.
    const double q1 = floor_reduce_degrees_uncorrected(ic - asc);
    const double q2 = floor_reduce_degrees_uncorrected(dsc - ic);
    const double q3 = floor_reduce_degrees_uncorrected(mc - dsc);
    const double q4 = floor_reduce_degrees_uncorrected(asc - mc);
    return HouseCusps{asc,
                      floor_reduce_degrees_uncorrected(asc + q1 / 3.0),
                      floor_reduce_degrees_uncorrected(asc + (q1 + q1) / 3.0),
                      ic,
                      floor_reduce_degrees_uncorrected(ic + q2 / 3.0),
                      floor_reduce_degrees_uncorrected(ic + (q2 + q2) / 3.0),
                      dsc,
                      floor_reduce_degrees_uncorrected(dsc + q3 / 3.0),
                      floor_reduce_degrees_uncorrected(dsc + (q3 + q3) / 3.0),
                      mc,
                      floor_reduce_degrees_uncorrected(mc + q4 / 3.0),
                      floor_reduce_degrees_uncorrected(mc + (q4 + q4) / 3.0)};
}

HouseCusps thirty_degree_cusps(double first) {
    HouseCusps cusps{};
    for (int k = 0; k < 12; ++k) {
        // For example, first 15 gives 15, 45, up to 345.
        cusps[k] = floor_reduce_degrees_uncorrected(first + 30.0 * k);
    }
    return cusps;
}

}  // namespace

void require_house_system_code(std::string_view system) {
    // Only emptiness is checked here. calculate_houses_cusps rejects unknown letters.
    if (system.empty()) {
        throw std::invalid_argument("House system code cannot be empty");
    }
}

HouseCusps calculate_houses_cusps(double armc, double obliquity, double lat, double asc,
                                  double mc, std::string_view system) {
    require_house_system_code(system);
    // Only the first character is read, and case matters, so "P" and "Placidus" both select
    // Placidus while "p" is rejected.
    switch (system[0]) {
        case 'P': return placidus_cusps(armc, obliquity, lat);
        case 'K': return koch_cusps(armc, obliquity, lat);
        case 'R': return regiomontanus_cusps(armc, obliquity, lat);
        case 'C': return campanus_cusps(armc, obliquity, lat);
        case 'O': return porphyry_cusps(asc, mc);
        // asc and mc are read only by the Porphyry branch and these two 30-degree systems.
        case 'E': return thirty_degree_cusps(asc);
        // Starts at the 30-degree boundary at or below asc. For example, asc 47 starts at 30.
        case 'W': return thirty_degree_cusps(30.0 * std::floor(asc / 30.0));
        default:
            throw std::invalid_argument("Unsupported native house system: " +
                                        quoted_first_character(system));
    }
}

Mat3 local_horizon_basis(double armc, double lat) {
    // Row 0 is the zenith for meridian angle armc and latitude lat. Row 1 is the tangent toward
    // the celestial north pole. Row 2 is the equatorial point 90 degrees ahead of armc.
    const double a = armc * kDegToRad;
    const double phi = lat * kDegToRad;
    Mat3 basis;
    basis.data[0] = {std::cos(phi) * std::cos(a), std::cos(phi) * std::sin(a), std::sin(phi)};
    basis.data[1] = {-std::sin(phi) * std::cos(a), -std::sin(phi) * std::sin(a), std::cos(phi)};
    basis.data[2] = {-std::sin(a), std::cos(a), 0.0};
    return basis;
}

double mc_above_horizon(double mc, double obliquity, double lat) {
    const double eps = obliquity * kDegToRad;
    const double phi = lat * kDegToRad;
    const double delta =
        std::asin(clamp_unit_keep_nan(std::sin(mc * kDegToRad) * std::sin(eps)));
    // The sum is cos(phi - delta), the cosine of the meridian point's zenith distance. A negative
    // value means the point is below the horizon, so its opposite is returned.
    if (std::sin(phi) * std::sin(delta) + std::cos(phi) * std::cos(delta) < 0.0) {
        return normalize_degrees(mc + 180.0);
    }
    return mc;
}

double house_circle_cusp(double ra, double pole, double obliquity, const Mat3& basis, bool upper,
                         double ref_start, double ref_end) {
    const double a = ra * kDegToRad;
    const double p = pole * kDegToRad;
    // n is the pole of the cusp's great circle. Pole 0 makes n lie in the equator, giving a circle
    // through the celestial poles at right ascension ra.
    const Vec3 n{-std::sin(a) * std::cos(p), std::cos(a) * std::cos(p), -std::sin(p)};
    return circle_cusp_from_pole(n, obliquity, basis, upper, ref_start, ref_end);
}

double campanus_cusp(double theta, double obliquity, const Mat3& basis, bool upper,
                     double ref_start, double ref_end) {
    const double t = theta * kDegToRad;
    // The pole turns from basis row 2 (theta 0) to the zenith (theta 90).
    const Vec3 n = std::sin(t) * basis.row(0) + std::cos(t) * basis.row(2);
    return circle_cusp_from_pole(n, obliquity, basis, upper, ref_start, ref_end);
}

double placidus_diurnal_cusp(const PlacidusFrame& frame, double a) {
    return placidus_cusp(frame, a, true);
}

double placidus_nocturnal_cusp(const PlacidusFrame& frame, double a) {
    return placidus_cusp(frame, a, false);
}

HouseCusps assemble_twelve_cusps(double asc, double mc, double c2, double c3, double c11,
                                 double c12) {
    // The opposite cusps are formed by adding 180. Every value is normalised, including the six
    // given ones.
    return HouseCusps{normalize_degrees(asc),         normalize_degrees(c2),
                      normalize_degrees(c3),          normalize_degrees(mc + 180.0),
                      normalize_degrees(c11 + 180.0), normalize_degrees(c12 + 180.0),
                      normalize_degrees(asc + 180.0), normalize_degrees(c2 + 180.0),
                      normalize_degrees(c3 + 180.0),  normalize_degrees(mc),
                      normalize_degrees(c11),         normalize_degrees(c12)};
}

}  // namespace tavri::native
