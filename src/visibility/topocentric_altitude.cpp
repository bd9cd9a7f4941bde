#include "visibility/topocentric_altitude.hpp"

#include <cmath>
#include <stdexcept>

#include "evaluators/observer_aberration.hpp"
#include "math/clamps.hpp"
#include "math/constants.hpp"
#include "math/coordinates.hpp"
#include "numerics/solvers.hpp"
#include "time/nutation.hpp"
#include "time/precession.hpp"
#include "time/sidereal_time.hpp"

namespace tavri::native {

namespace {

// Refraction is applied only strictly above this geometric altitude, degrees.
constexpr double kRefractionLowestAltitudeDeg = -5.0;
// Saemundsson's coefficients: arcminutes, and degrees inside the tangent.
constexpr double kRefractionScaleArcmin = 1.02;
constexpr double kRefractionNumeratorDeg = 10.3;
constexpr double kRefractionOffsetDeg = 5.11;
constexpr double kArcminutesPerDegree = 60.0;
// The formula's reference atmosphere: 1010 mbar and 283 K.
constexpr double kRefractionReferencePressureMbar = 1010.0;
constexpr double kRefractionReferenceTemperatureK = 283.0;
constexpr double kCelsiusToKelvin = 273.0;

// The Sun's crossing is searched with the altitude unrefracted, at the
// standard atmosphere (which then does not matter).
constexpr double kCrossingPressureMbar = 1013.25;
constexpr double kCrossingTemperatureC = 10.0;

// Table of base arcs by magnitude: the first row whose bound is >= mag.
struct BaseArc {
    double magnitude_bound;
    double arc_deg;
};
constexpr BaseArc kBaseArcs[] = {{-4.0, 5.0}, {-2.0, 6.5}, {-1.0, 7.5}, {0.0, 9.0},
                                 {1.0, 10.0}, {2.0, 11.0}, {3.0, 12.0}, {4.0, 13.0}};
constexpr double kFaintBaseArcDeg = 14.5;  // above magnitude 4, and for NaN
constexpr double kSmallestArcDeg = 3.0;

}  // namespace

double arcus_visionis(double mag, double limiting_mag, double extinction_k) {
    double base = kFaintBaseArcDeg;
    for (const BaseArc& row : kBaseArcs) {
        if (row.magnitude_bound >= mag) {
            base = row.arc_deg;
            break;
        }
    }
    const double arc = (6.5 - limiting_mag) * 0.8 + base + (extinction_k - 0.25) * 4.0;
    // Written so that a NaN arc gives the smallest arc too.
    return arc > kSmallestArcDeg ? arc : kSmallestArcDeg;
}

double target_topocentric_altitude(const IEvaluator& target_eval, double jd_ut, double lat_deg,
                                   double lon_deg, double pressure_mbar, double temperature_c,
                                   bool use_refraction, double delta_t,
                                   const IEvaluator* earth_eval) {
    const double jd_tt = jd_ut + delta_t / kSecondsPerDay;
    Vec3 p = evaluated_position(target_eval, jd_tt);
    if (earth_eval != nullptr) {
        p = apply_observer_aberration(p, *earth_eval, jd_tt);
    }

    const NutationAngles nutation = nutation_2000r06(jd_tt);
    const TrueEquatorOfDate of_date = true_equator_of_date(jd_tt, nutation);
    const Vec3 rotated = Mat3::mul_vec(of_date.matrix, p);
    const Vec3 body{rotated.x / kAstronomicalUnitKm, rotated.y / kAstronomicalUnitKm,
                    rotated.z / kAstronomicalUnitKm};

    const double sidereal_deg =
        apparent_sidereal_time(jd_ut, nutation.dpsi * kRadToDeg,
                               (of_date.mean_obliquity_rad + nutation.deps) * kRadToDeg);
    const double theta = (sidereal_deg + lon_deg) * kDegToRad;

    const double phi = lat_deg * kDegToRad;
    const double sin_phi = std::sin(phi);
    const double cos_phi = std::cos(phi);
    // The site at height 0, turned by the sidereal time: its longitude is
    // sidereal_deg + lon_deg.
    const Vec3 site = geodetic_to_cartesian(sidereal_deg + lon_deg, lat_deg, 0.0,
                                            kVisibilitySiteEccentricitySquared) /
                      kAstronomicalUnitKm;

    const double x = body.x - site.x;
    const double y = body.y - site.y;
    const double z = body.z - site.z;
    const double r = std::sqrt(x * x + y * y + z * z);
    const double dec = std::asin(clamp_unit_keep_nan(z / r));
    const double ra = std::atan2(y, x);

    const double sin_h = clamp_unit_keep_nan(std::cos(theta - ra) * std::cos(dec) * cos_phi +
                                             std::sin(dec) * sin_phi);
    const double h = std::asin(sin_h) * kRadToDeg;

    if (use_refraction && h > kRefractionLowestAltitudeDeg) {
        const double arcmin =
            kRefractionScaleArcmin /
            std::tan((h + kRefractionNumeratorDeg / (h + kRefractionOffsetDeg)) * kDegToRad);
        const double atmosphere =
            (kRefractionReferenceTemperatureK / (kCelsiusToKelvin + temperature_c)) *
            (pressure_mbar / kRefractionReferencePressureMbar);
        return h + arcmin / kArcminutesPerDegree * atmosphere;
    }
    return h;
}

std::optional<double> find_sun_at_alt(const IEvaluator& sun_eval, double jd_midnight,
                                      double lat_deg, double lon_deg, double target_alt,
                                      bool morning, double delta_t,
                                      const IEvaluator* earth_eval) {
    const double start = morning ? jd_midnight : jd_midnight + 0.5;
    const double end = morning ? jd_midnight + 0.5 : jd_midnight + 1.0;
    const auto altitude = [&](double jd_ut) {
        return target_topocentric_altitude(sun_eval, jd_ut, lat_deg, lon_deg,
                                           kCrossingPressureMbar, kCrossingTemperatureC, false,
                                           delta_t, earth_eval);
    };
    const double a0 = altitude(start);
    const double a1 = altitude(end);
    // A NaN fails every comparison, so it gives no crossing too.
    const bool brackets = morning ? (a0 <= target_alt && target_alt <= a1)
                                  : (a1 <= target_alt && target_alt <= a0);
    if (!brackets) {
        return std::nullopt;
    }
    try {
        return brent_root([&](double jd_ut) { return altitude(jd_ut) - target_alt; }, start, end,
                          kSunCrossingTolerance, kSunCrossingMaxIter);
    } catch (const std::runtime_error&) {
        // A failed evaluation or solve anywhere inside the window (the
        // evaluators' and solvers' failures are std::runtime_error or
        // std::logic_error) means no crossing was found; an allocation
        // failure passes through.
        return std::nullopt;
    } catch (const std::logic_error&) {
        return std::nullopt;
    }
}

}  // namespace tavri::native
