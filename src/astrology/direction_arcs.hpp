// Scalar arcs of primary directions: pole heights of circles of position
// (Regiomontanus and Topocentric), oblique ascension and descension under a
// pole, the direct arc under the significator's pole, and the Placidian
// mundane arc by proportional semi-arcs (Placidus de Titis, Primum Mobile,
// 1657; the Topocentric law of Polich and Page). A significator (sig_)
// is the point directed to; a promissor (prom_) moves to it by the diurnal
// rotation, and the arc is that rotation in degrees of right ascension.
//
// Every angle is in degrees: ra (right ascension), dec (declination), ha
// (hour angle, westward from the upper meridian), dsa and nsa (diurnal and
// nocturnal semi-arcs), pole heights, geo_lat (geographic latitude). upper:
// the point is above the horizon (its diurnal semi-arc applies); is_eastern:
// it is in the eastern half of the sky (oblique ascension applies, else
// oblique descension). f is a Placidian temporal fraction: 0 on the upper
// meridian, -1 and +1 on the eastern and western horizon, +2 and -2 on the
// lower meridian. Arcs lie in [0, 360) through normalize_degrees, pole
// heights in [-90, 90].
//
// Everything here is pure and may run on any number of threads at once. Each
// throwing function has a try_ twin that reports the same failure as a code
// instead, allocates nothing and never throws, for use inside parallel loops.
#pragma once

#include <cstdint>

namespace tavri::native {

// Why an arc could not be formed; each names one fixed message.
enum class ArcFailure : std::uint8_t {
    none,
    // std::invalid_argument "Campanus-Regiomontanus geometry requires
    // geographic latitude in (-90, 90)"
    campanus_regio_latitude,
    // std::invalid_argument "Campanus-Regiomontanus geometry requires finite
    // equatorial coordinates"
    campanus_regio_coordinates,
    // std::domain_error "Campanus-Regiomontanus house circle is singular at
    // the horizon axis"
    campanus_regio_singular,
    // std::invalid_argument "Campanus-Regiomontanus pole requires a finite
    // spherical argument"
    campanus_regio_pole_not_finite,
    // std::domain_error "Campanus-Regiomontanus pole has no real spherical
    // solution"
    campanus_regio_pole_no_solution,
    // std::invalid_argument "Topocentric pole requires geographic latitude in
    // (-90, 90)"
    topocentric_latitude,
    // std::invalid_argument "Topocentric pole requires finite equatorial
    // coordinates"
    topocentric_coordinates,
    // std::domain_error "Topocentric pole requires a non-zero semi-arc"
    topocentric_semi_arc,
    // std::invalid_argument "Oblique ascension under pole requires finite
    // coordinates"
    oblique_ascension_coordinates,
    // std::invalid_argument "Oblique ascension under pole requires a finite
    // spherical argument"
    oblique_ascension_not_finite,
    // std::domain_error "Oblique ascension under pole has no real spherical
    // solution"
    oblique_ascension_no_solution,
};

// A value in degrees, or the failure that prevented it (value then 0).
struct ArcResult {
    double value = 0.0;
    ArcFailure failure = ArcFailure::none;
};

// Throws the standard exception of a failure, with its message (see
// ArcFailure); does nothing for ArcFailure::none.
void raise_arc_failure(ArcFailure failure);

// |sin ha cos dec| / hypot(sin ha cos dec, cos geo_lat cos dec cos ha +
// sin dec sin geo_lat); 1 for a pole of the sky at the equator (|dec| >=
// 89.999999999, |geo_lat| <= 1e-9). Fails, in this order: campanus_regio_
// latitude (geo_lat not finite or outside (-90, 90)), campanus_regio_
// coordinates (dec or ha not finite), campanus_regio_singular (the point is
// on the horizon axis).
double campanus_regio_sin_zenith_distance(double dec, double ha, double geo_lat);
ArcResult try_campanus_regio_sin_zenith_distance(double dec, double ha, double geo_lat);

// asin(sin geo_lat * campanus_regio_sin_zenith_distance), the argument
// clamped to [-1, 1] within 1e-12. Fails with the failures above, then
// campanus_regio_pole_not_finite and campanus_regio_pole_no_solution.
double regiomontanus_pole_height(double dec, double ha, double geo_lat);
ArcResult try_regiomontanus_pole_height(double dec, double ha, double geo_lat);

// atan(tan geo_lat * q / semi) with semi = dsa and q = |ha| when upper, else
// semi = nsa and q = 180 - |ha|. Fails, in this order: topocentric_latitude,
// topocentric_coordinates (ha not finite; dsa and nsa are not tested),
// topocentric_semi_arc (semi <= 1e-9).
double topocentric_pole_height(double ha, double dsa, double nsa, bool upper, double geo_lat);
ArcResult try_topocentric_pole_height(double ha, double dsa, double nsa, bool upper,
                                      double geo_lat);

// ra - q (eastern, oblique ascension) or ra + q (western, oblique
// descension), reduced, where q = asin(tan dec tan pole_deg) with the
// argument clamped to [-1, 1] within 1e-12. Fails, in this order:
// oblique_ascension_coordinates, oblique_ascension_not_finite,
// oblique_ascension_no_solution.
double under_pole_w(double ra, double dec, double pole_deg, bool is_eastern);
ArcResult try_under_pole_w(double ra, double dec, double pole_deg, bool is_eastern);

// The steps of try_under_pole_w after its finiteness test, given the product
// tan_product = tan(dec) tan(pole_deg) formed as it forms it: callers that
// meet the same declinations and poles many times form the tangents once.
ArcResult try_under_pole_w_of_tangents(double ra, double tan_product, bool is_eastern);

// w(promissor) - w(significator) under one pole, both with the significator's
// eastern flag, reduced; the significator's w is formed first.
double under_pole_arc_native(double sig_ra, double sig_dec, bool sig_is_eastern, double prom_ra,
                             double prom_dec, double pole_deg);
ArcResult try_under_pole_arc_native(double sig_ra, double sig_dec, bool sig_is_eastern,
                                    double prom_ra, double prom_dec, double pole_deg);

// under_pole_arc_native under the significator's Regiomontanus pole, which
// is formed first.
double regiomontanus_under_pole_arc(double sig_ra, double sig_dec, double sig_ha,
                                    bool sig_is_eastern, double prom_ra, double prom_dec,
                                    double geo_lat);
ArcResult try_regiomontanus_under_pole_arc(double sig_ra, double sig_dec, double sig_ha,
                                           bool sig_is_eastern, double prom_ra, double prom_dec,
                                           double geo_lat);

// under_pole_arc_native under the significator's Topocentric pole, which is
// formed first.
double topocentric_under_pole_arc(double sig_ra, double sig_dec, double sig_ha, double sig_dsa,
                                  double sig_nsa, bool sig_upper, bool sig_is_eastern,
                                  double prom_ra, double prom_dec, double geo_lat);
ArcResult try_topocentric_under_pole_arc(double sig_ra, double sig_dec, double sig_ha,
                                         double sig_dsa, double sig_nsa, bool sig_upper,
                                         bool sig_is_eastern, double prom_ra, double prom_dec,
                                         double geo_lat);

// The hour angle of temporal fraction f for semi-arcs dsa and nsa: f dsa for
// |f| <= 1, dsa + (f - 1) nsa for f > 1, -dsa - (-f - 1) nsa otherwise (NaN
// included). Not reduced; raises nothing.
double placidian_required_ha(double f, double dsa, double nsa);

// normalize_degrees(placidian_required_ha(sig_f, prom_dsa, prom_nsa) -
// prom_ha): the rotation that brings the promissor to the significator's
// temporal fraction in its own semi-arcs. Raises nothing; non-finite input
// gives NaN.
double placidian_mundane_arc(double sig_f, double prom_ha, double prom_dsa, double prom_nsa);

}  // namespace tavri::native
