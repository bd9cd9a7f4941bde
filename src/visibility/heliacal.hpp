// Heliacal rising and setting of a star: day by day at a site, whether the
// star is seen in the morning twilight, and the first such morning (rising)
// or the last one at least a threshold elongation west of the Sun (setting).
//
// A star counts as seen on a morning when it lies west of the Sun in true
// ecliptic longitude of date, when the Sun rises through the depression the
// star needs (the arcus visionis, degrees) and when the star's geometric
// altitude at that instant is above -0.5667 degrees (the horizon lowered by
// the refraction at the horizon), the arcus visionis scheme of Ptolemy as
// refined by Schoch. A NaN elongation or altitude counts as not seen, so no
// event is ever reported with NaN fields.
//
// Days are local mean-time days at the site's east longitude; every date is a
// Julian date UT, Delta T in seconds drifts linearly over a search at
// delta_t_rate_seconds_per_day. Latitudes and longitudes are degrees.
//
// Shared between threads: the evaluators (each cache under its own mutex),
// the registered nutation series and, when given, the caller's
// NutationEpochCache (its mutex held only for each lookup and insertion); a
// search keeps its state on its own stack.
#pragma once

#include <cstdint>
#include <string>

#include "evaluators/evaluator.hpp"
#include "time/nutation_cache.hpp"

namespace tavri::native {

// The star is seen only strictly above this geometric altitude, degrees.
inline constexpr double kHeliacalStarHorizonDeg = -0.5667;

// Defaults of the setting search.
inline constexpr double kDefaultSettingElongationThresholdDeg = 12.0;
inline constexpr double kDefaultSettingVisibilityFactor = 0.5;

struct HeliacalEvent {
    std::string event_kind;       // "heliacal_rising" or "heliacal_setting"
    double jd_ut = 0.0;           // the Sun's crossing of -arcus_visionis that morning, UT
    bool is_found = false;        // false for the not-found result, whose numbers are all 0
    double arcus_visionis = 0.0;  // the depression used, degrees
    double elongation = 0.0;      // signed elongation star - Sun that day, degrees
    double star_altitude = 0.0;   // the star's geometric altitude at jd_ut, degrees
    std::int32_t day_offset = 0;  // day index, 0 for the local day containing jd_start
};

// True ecliptic longitude of date of the star minus that of the Sun, degrees
// in (-180, 180], at jd_ut + delta_t / 86400; negative when the star lies west
// of the Sun. With earth_eval the Sun's direction is aberrated by its velocity
// (the star's never is). Nutation comes from nutation_cache when given, else
// from nutation_2000r06. Throws what the evaluations and the nutation series
// throw (std::invalid_argument "native evaluator epoch must be finite",
// std::runtime_error "Native IERS 2000_R06 nutation tables are not
// registered").
double heliacal_signed_elongation(const IEvaluator& star_eval, const IEvaluator& sun_eval,
                                  double jd_ut, double delta_t, const IEvaluator* earth_eval,
                                  NutationEpochCache* nutation_cache);

// The morning test of one day, midnight_ut its local midnight, delta_t its
// Delta T in seconds: a found heliacal_rising event for that day (day_offset
// day_index) when the star is seen, else the not-found rising result. Throws
// what heliacal_signed_elongation, the Sun crossing's window ends and the
// star's altitude throw.
HeliacalEvent heliacal_rising_day_check(const IEvaluator& star_eval, const IEvaluator& sun_eval,
                                        double midnight_ut, std::int32_t day_index, double lat,
                                        double lon, double arcus_visionis_val, double delta_t,
                                        const IEvaluator* earth_eval,
                                        NutationEpochCache* nutation_cache);

// The first morning of search_days local days (from the one containing
// jd_start) on which the star is seen after a morning on which it was not (the
// day before the first counts), with its crossing at or after jd_start.
//
// Validated first, in this order, each std::invalid_argument: "jd_start must
// be finite", "latitude must be finite and in [-90, 90]", "longitude must be
// finite and in [-180, 180]", "arcus_visionis must be positive and finite",
// "search_days must be positive". Evaluation failures pass through; nothing
// found gives the not-found result.
HeliacalEvent search_heliacal_rising(const IEvaluator& star_eval, const IEvaluator& sun_eval,
                                     double jd_start, double lat, double lon,
                                     double arcus_visionis_val, std::int32_t search_days,
                                     double delta_t, const IEvaluator* earth_eval,
                                     double delta_t_rate_seconds_per_day,
                                     NutationEpochCache* nutation_cache);

// The last morning, among days with the star at least
// setting_elongation_threshold degrees west of the Sun, on which it is seen
// (crossing at or after jd_start); reported on the first later day whose
// |elongation| is below setting_visibility_factor times the threshold, or
// after the last day.
//
// Validated first, as search_heliacal_rising, then
// "setting_elongation_threshold must be positive and finite" and
// "setting_visibility_factor must be in (0, 1]" (std::invalid_argument).
HeliacalEvent search_heliacal_setting(const IEvaluator& star_eval, const IEvaluator& sun_eval,
                                      double jd_start, double lat, double lon,
                                      double arcus_visionis_val, std::int32_t search_days,
                                      double delta_t, const IEvaluator* earth_eval,
                                      double setting_elongation_threshold,
                                      double setting_visibility_factor,
                                      double delta_t_rate_seconds_per_day,
                                      NutationEpochCache* nutation_cache);

}  // namespace tavri::native
