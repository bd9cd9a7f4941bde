// Altitude of a body above the horizon of a site on the WGS-84 ellipsoid, the
// instant the Sun crosses a given altitude, and the arcus visionis a star
// needs to be seen.
//
// The altitude rotates the body's geocentric position (km, ICRS axes of the
// ephemeris kernels) to the true equator and equinox of date (IAU 2006
// precession with frame bias, IERS 2000/R06 nutation from the registered
// series), subtracts a site at height 0 turned by the local apparent sidereal
// time, and takes the geometric altitude above the ellipsoid's horizon;
// refraction, when asked for, is Saemundsson's formula (Sky & Telescope 72,
// 70, 1986) scaled for pressure and temperature. No light time is applied.
//
// Dates are Julian dates UT; ephemerides, nutation and precession are
// evaluated at UT + delta_t / 86400 (delta_t in seconds), the sidereal time at
// the UT date. Latitudes are geodetic and longitudes east-positive, in
// degrees; altitudes are degrees.
//
// Shared between threads: only the evaluators (each cache under its own
// mutex) and the registered nutation series with its per-thread cache; every
// function is reentrant.
#pragma once

#include <optional>

#include "evaluators/evaluator.hpp"

namespace tavri::native {

// The site's first eccentricity squared, as this model writes it (it differs
// from the shared WGS-84 value in the last bits).
inline constexpr double kVisibilitySiteEccentricitySquared = 0.00669437999014133;

// Sun altitude crossings are solved to this tolerance (days and degrees) in at
// most this many Brent iterations.
inline constexpr double kSunCrossingTolerance = 1e-10;
inline constexpr int kSunCrossingMaxIter = 100;

// Default Delta T, seconds.
inline constexpr double kVisibilityDefaultDeltaTSeconds = 64.184;

// Depression of the Sun below the horizon (degrees) that a star of visual
// magnitude mag needs to be seen: a base arc by magnitude (5 at mag <= -4 up to
// 14.5 above 4, and for NaN), plus (6.5 - limiting_mag) * 0.8 and
// (extinction_k - 0.25) * 4; at least 3, and 3 when the sum is NaN. Never
// fails.
double arcus_visionis(double mag, double limiting_mag, double extinction_k);

// Geometric altitude in degrees of target_eval's geocentric position at
// jd_ut + delta_t / 86400, seen from the site (lat_deg, lon_deg) at height 0.
// With earth_eval the position is first aberrated by the velocity of
// earth_eval's state (km per day) at the same epoch. With use_refraction and
// an altitude strictly above -5 degrees, the refraction
// 1.02 / tan(h + 10.3 / (h + 5.11)) arcminutes times (283 / (273 +
// temperature_c)) (pressure_mbar / 1010) is added.
//
// Nothing is validated. A non-finite epoch throws std::invalid_argument
// "native evaluator epoch must be finite"; unregistered nutation tables throw
// std::runtime_error "Native IERS 2000_R06 nutation tables are not
// registered"; evaluator failures pass through unchanged.
double target_topocentric_altitude(const IEvaluator& target_eval, double jd_ut, double lat_deg,
                                   double lon_deg, double pressure_mbar, double temperature_c,
                                   bool use_refraction, double delta_t,
                                   const IEvaluator* earth_eval);

// The UT Julian date at which sun_eval's unrefracted altitude passes
// target_alt: rising through it in [jd_midnight, jd_midnight + 0.5] when
// morning, setting through it in [jd_midnight + 0.5, jd_midnight + 1]
// otherwise. No value when the altitudes at the window ends do not bracket
// target_alt in that sense (a NaN included), or when the root search throws
// a std::runtime_error or std::logic_error (any failure of an evaluation or of
// the solver inside the window); any other exception, std::bad_alloc among
// them, passes through. The two window-end altitudes throw what
// target_topocentric_altitude throws.
std::optional<double> find_sun_at_alt(const IEvaluator& sun_eval, double jd_midnight,
                                      double lat_deg, double lon_deg, double target_alt,
                                      bool morning, double delta_t,
                                      const IEvaluator* earth_eval);

}  // namespace tavri::native
