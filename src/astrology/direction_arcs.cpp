/*
 * Computes primary-direction arcs and the pole heights they rest on. Each try_ function returns an
 * ArcResult, and its throwing twin passes that result to value_or_raise. Composed steps run in a
 * fixed order and hand back the first failure unchanged, so the code always names the step that
 * failed. The pole height (Regiomontanus from the Campanus-Regiomontanus sine, Topocentric from
 * the semi-arc proportion) feeds try_under_pole_arc_native, which subtracts two oblique ascensions
 * taken under that one pole. The Placidian functions use no failure codes and let NaN flow
 * through.
 */
#include "astrology/direction_arcs.hpp"

#include <cmath>
#include <stdexcept>

#include "math/angles.hpp"
#include "math/clamps.hpp"
#include "math/constants.hpp"

namespace tavri::native {

namespace {

// A spherical argument this far beyond [-1, 1] is rounding and is clamped;
// further out there is no real solution.
constexpr double kSphericalLimit = 1.000000000001;

// The value is 0 on failure, so a failed result never carries a partly computed number.
ArcResult fail(ArcFailure failure) { return ArcResult{0.0, failure}; }

ArcResult ok(double value) { return ArcResult{value, ArcFailure::none}; }

// raise_arc_failure returns only for none, so the value is read only from a result that succeeded.
double value_or_raise(const ArcResult& r) {
    raise_arc_failure(r.failure);
    return r.value;
}

// The open range leaves out the geographic poles themselves; NaN and infinities fail isfinite
// first.
bool latitude_in_open_range(double geo_lat) {
    return std::isfinite(geo_lat) && geo_lat > -90.0 && geo_lat < 90.0;
}

}  // namespace

// Inputs that are not finite or not allowed give invalid_argument; finite inputs with no geometric
// solution give domain_error.
void raise_arc_failure(ArcFailure failure) {
    switch (failure) {
        case ArcFailure::none:
            return;
        case ArcFailure::campanus_regio_latitude:
            throw std::invalid_argument(
                "Campanus-Regiomontanus geometry requires geographic latitude in (-90, 90)");
        case ArcFailure::campanus_regio_coordinates:
            throw std::invalid_argument(
                "Campanus-Regiomontanus geometry requires finite equatorial coordinates");
        case ArcFailure::campanus_regio_singular:
            throw std::domain_error(
                "Campanus-Regiomontanus house circle is singular at the horizon axis");
        case ArcFailure::campanus_regio_pole_not_finite:
            throw std::invalid_argument(
                "Campanus-Regiomontanus pole requires a finite spherical argument");
        case ArcFailure::campanus_regio_pole_no_solution:
            throw std::domain_error("Campanus-Regiomontanus pole has no real spherical solution");
        case ArcFailure::topocentric_latitude:
            throw std::invalid_argument(
                "Topocentric pole requires geographic latitude in (-90, 90)");
        case ArcFailure::topocentric_coordinates:
            throw std::invalid_argument("Topocentric pole requires finite equatorial coordinates");
        case ArcFailure::topocentric_semi_arc:
            throw std::domain_error("Topocentric pole requires a non-zero semi-arc");
        case ArcFailure::oblique_ascension_coordinates:
            throw std::invalid_argument("Oblique ascension under pole requires finite coordinates");
        case ArcFailure::oblique_ascension_not_finite:
            throw std::invalid_argument(
                "Oblique ascension under pole requires a finite spherical argument");
        case ArcFailure::oblique_ascension_no_solution:
            throw std::domain_error("Oblique ascension under pole has no real spherical solution");
    }
}

// Example: dec 0, ha 90, geo_lat 0 gives x = 1, y = 0 and a result of 1; ha 0 gives x = 0 and a
// result of 0. Taking fabs(x) keeps the result in [0, 1] on both sides of the meridian.
ArcResult try_campanus_regio_sin_zenith_distance(double dec, double ha, double geo_lat) {
    if (!latitude_in_open_range(geo_lat)) return fail(ArcFailure::campanus_regio_latitude);
    if (!std::isfinite(dec) || !std::isfinite(ha)) {
        return fail(ArcFailure::campanus_regio_coordinates);
    }
    const double d = dec * kDegToRad;
    const double h = ha * kDegToRad;
    const double phi = geo_lat * kDegToRad;
    const double x = std::sin(h) * std::cos(d);
    const double y = std::cos(phi) * std::cos(d) * std::cos(h) + std::sin(d) * std::sin(phi);
    const double hyp = std::hypot(x, y);
    // Below 1e-15 both x and y vanish, and the ratio x / hyp has no meaning.
    if (hyp > 1e-15 || std::isnan(hyp)) return ok(std::fabs(x) / hyp);
    // On the horizon axis: only a pole of the sky seen from the equator has a
    // defined circle (the meridian).
    if (std::fabs(dec) >= 89.999999999 && std::fabs(geo_lat) <= 1e-9) return ok(1.0);
    // Any other point on the horizon axis has no circle of position.
    return fail(ArcFailure::campanus_regio_singular);
}

// Example: dec 0, ha 90, geo_lat 30 gives x = 1, y = 0, a sine of 1, v = 0.5 and a pole of 30.
ArcResult try_regiomontanus_pole_height(double dec, double ha, double geo_lat) {
    const ArcResult s = try_campanus_regio_sin_zenith_distance(dec, ha, geo_lat);
    // Campanus-Regiomontanus failures are passed on as they are, ahead of this function's own
    // codes.
    if (s.failure != ArcFailure::none) return s;
    const double v = std::sin(geo_lat * kDegToRad) * s.value;
    if (!std::isfinite(v)) return fail(ArcFailure::campanus_regio_pole_not_finite);
    // Between 1 and kSphericalLimit, v counts as rounding and is clamped before asin, which would
    // otherwise return NaN.
    if (v < -kSphericalLimit || v > kSphericalLimit) {
        return fail(ArcFailure::campanus_regio_pole_no_solution);
    }
    return ok(std::asin(clamp_unit_keep_nan(v)) * kRadToDeg);
}

// Example: geo_lat 45, upper, ha 45, dsa 90 gives tan 45 * 0.5 = 0.5 and a pole of about 26.57. At
// |ha| = dsa the point is on the horizon and the pole equals geo_lat.
ArcResult try_topocentric_pole_height(double ha, double dsa, double nsa, bool upper,
                                      double geo_lat) {
    if (!latitude_in_open_range(geo_lat)) return fail(ArcFailure::topocentric_latitude);
    if (!std::isfinite(ha)) return fail(ArcFailure::topocentric_coordinates);
    const double semi = upper ? dsa : nsa;
    // A zero or negative semi-arc is refused because q is divided by it.
    if (semi <= 1e-9) return fail(ArcFailure::topocentric_semi_arc);
    // Below the horizon the distance is measured from the lower meridian, which lies at 180
    // degrees of hour angle.
    const double q = upper ? std::fabs(ha) : 180.0 - std::fabs(ha);
    return ok(std::atan(std::tan(geo_lat * kDegToRad) * (q / semi)) * kRadToDeg);
}

// The finiteness test comes before the tangents, so that infinite input is reported under its own
// code and not as a bad product.
ArcResult try_under_pole_w(double ra, double dec, double pole_deg, bool is_eastern) {
    if (!std::isfinite(ra) || !std::isfinite(dec) || !std::isfinite(pole_deg)) {
        return fail(ArcFailure::oblique_ascension_coordinates);
    }
    return try_under_pole_w_of_tangents(
        ra, std::tan(dec * kDegToRad) * std::tan(pole_deg * kDegToRad), is_eastern);
}

// Example: dec 10 and pole 30 give t of about 0.1018 and q of about 5.84, so eastern ra 100 gives
// 94.16. When |t| exceeds the limit there is no real ascensional difference.
ArcResult try_under_pole_w_of_tangents(double ra, double t, bool is_eastern) {
    if (!std::isfinite(t)) return fail(ArcFailure::oblique_ascension_not_finite);
    if (t < -kSphericalLimit || t > kSphericalLimit) {
        return fail(ArcFailure::oblique_ascension_no_solution);
    }
    // The ascensional difference under the pole.
    const double q = std::asin(clamp_unit_keep_nan(t)) * kRadToDeg;
    return ok(is_eastern ? normalize_degrees(ra - q) : normalize_degrees(ra + q));
}

// Both w values use the significator's eastern flag; the promissor's own flag is never read. The
// significator is formed first, so its failure is the one reported when both fail.
ArcResult try_under_pole_arc_native(double sig_ra, double sig_dec, bool sig_is_eastern,
                                    double prom_ra, double prom_dec, double pole_deg) {
    const ArcResult ws = try_under_pole_w(sig_ra, sig_dec, pole_deg, sig_is_eastern);
    if (ws.failure != ArcFailure::none) return ws;
    const ArcResult wp = try_under_pole_w(prom_ra, prom_dec, pole_deg, sig_is_eastern);
    if (wp.failure != ArcFailure::none) return wp;
    // Example: wp 10 and ws 350 give -340, which is reduced to 20.
    return ok(normalize_degrees(wp.value - ws.value));
}

ArcResult try_regiomontanus_under_pole_arc(double sig_ra, double sig_dec, double sig_ha,
                                           bool sig_is_eastern, double prom_ra, double prom_dec,
                                           double geo_lat) {
    // A pole failure is returned before any oblique ascension is formed.
    const ArcResult pole = try_regiomontanus_pole_height(sig_dec, sig_ha, geo_lat);
    if (pole.failure != ArcFailure::none) return pole;
    return try_under_pole_arc_native(sig_ra, sig_dec, sig_is_eastern, prom_ra, prom_dec,
                                     pole.value);
}

ArcResult try_topocentric_under_pole_arc(double sig_ra, double sig_dec, double sig_ha,
                                         double sig_dsa, double sig_nsa, bool sig_upper,
                                         bool sig_is_eastern, double prom_ra, double prom_dec,
                                         double geo_lat) {
    // sig_dec is not read while the Topocentric pole is found; it is used only in the arc that
    // follows.
    const ArcResult pole =
        try_topocentric_pole_height(sig_ha, sig_dsa, sig_nsa, sig_upper, geo_lat);
    if (pole.failure != ArcFailure::none) return pole;
    return try_under_pole_arc_native(sig_ra, sig_dec, sig_is_eastern, prom_ra, prom_dec,
                                     pole.value);
}

// Each throwing form returns exactly what its try_ twin computes, or throws that twin's failure.
double campanus_regio_sin_zenith_distance(double dec, double ha, double geo_lat) {
    return value_or_raise(try_campanus_regio_sin_zenith_distance(dec, ha, geo_lat));
}

double regiomontanus_pole_height(double dec, double ha, double geo_lat) {
    return value_or_raise(try_regiomontanus_pole_height(dec, ha, geo_lat));
}

double topocentric_pole_height(double ha, double dsa, double nsa, bool upper, double geo_lat) {
    return value_or_raise(try_topocentric_pole_height(ha, dsa, nsa, upper, geo_lat));
}

double under_pole_w(double ra, double dec, double pole_deg, bool is_eastern) {
    return value_or_raise(try_under_pole_w(ra, dec, pole_deg, is_eastern));
}

double under_pole_arc_native(double sig_ra, double sig_dec, bool sig_is_eastern, double prom_ra,
                             double prom_dec, double pole_deg) {
    return value_or_raise(
        try_under_pole_arc_native(sig_ra, sig_dec, sig_is_eastern, prom_ra, prom_dec, pole_deg));
}

double regiomontanus_under_pole_arc(double sig_ra, double sig_dec, double sig_ha,
                                    bool sig_is_eastern, double prom_ra, double prom_dec,
                                    double geo_lat) {
    return value_or_raise(try_regiomontanus_under_pole_arc(sig_ra, sig_dec, sig_ha, sig_is_eastern,
                                                           prom_ra, prom_dec, geo_lat));
}

double topocentric_under_pole_arc(double sig_ra, double sig_dec, double sig_ha, double sig_dsa,
                                  double sig_nsa, bool sig_upper, bool sig_is_eastern,
                                  double prom_ra, double prom_dec, double geo_lat) {
    return value_or_raise(try_topocentric_under_pole_arc(sig_ra, sig_dec, sig_ha, sig_dsa,
                                                         sig_nsa, sig_upper, sig_is_eastern,
                                                         prom_ra, prom_dec, geo_lat));
}

double placidian_required_ha(double f, double dsa, double nsa) {
    if (std::fabs(f) <= 1.0) return f * dsa;
    if (f > 1.0) return dsa + (f - 1.0) * nsa;
    return -dsa - (-f - 1.0) * nsa;
}

// Example: sig_f 0.5 with prom_dsa 100 needs an hour angle of 50, so prom_ha 20 gives an arc of 30
// and prom_ha 70 gives -20, reduced to 340.
double placidian_mundane_arc(double sig_f, double prom_ha, double prom_dsa, double prom_nsa) {
    return normalize_degrees(placidian_required_ha(sig_f, prom_dsa, prom_nsa) - prom_ha);
}

}  // namespace tavri::native
