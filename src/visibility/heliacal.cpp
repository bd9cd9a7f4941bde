/*
 * Searches day by day from a start date for the first morning of a star's heliacal rising and for
 * the last morning seen before its heliacal setting. Each local day begins at local mean midnight
 * expressed in UT, and one Delta T, taken at its local noon, serves all of that day's evaluations.
 * A day passes in two stages: first the signed ecliptic elongation at that noon, then the Sun's
 * morning crossing of minus the arcus visionis with the star high enough at that instant. Invalid
 * arguments throw std::invalid_argument before any evaluator is called.
 */
#include "visibility/heliacal.hpp"

#include <cmath>
#include <optional>
#include <stdexcept>

#include "math/angles.hpp"
#include "math/constants.hpp"
#include "evaluators/observer_aberration.hpp"
#include "time/nutation.hpp"
#include "time/precession.hpp"
#include "visibility/topocentric_altitude.hpp"

namespace tavri::native {

namespace {

constexpr const char* kRisingKind = "heliacal_rising";
constexpr const char* kSettingKind = "heliacal_setting";

// The star's altitude is taken unrefracted and unaberrated at the standard
// atmosphere.
constexpr double kStarPressureMbar = 1013.25;
constexpr double kStarTemperatureC = 10.0;

// Result for a day or a search that saw nothing: only the kind is set, and every other field keeps
// the default of HeliacalEvent.
HeliacalEvent not_found(const char* kind) {
    HeliacalEvent event;
    event.event_kind = kind;
    return event;
}

void require(bool condition, const char* message) {
    if (!condition) {
        throw std::invalid_argument(message);
    }
}

// The checks shared by both searches, in their order.
void validate_search(double jd_start, double lat, double lon, double arcus_visionis_val,
                     std::int32_t search_days) {
    require(std::isfinite(jd_start), "jd_start must be finite");
    require(std::isfinite(lat) && lat >= -90.0 && lat <= 90.0,
            "latitude must be finite and in [-90, 90]");
    require(std::isfinite(lon) && lon >= -180.0 && lon <= 180.0,
            "longitude must be finite and in [-180, 180]");
    require(std::isfinite(arcus_visionis_val) && arcus_visionis_val > 0.0,
            "arcus_visionis must be positive and finite");
    // Days 0 to search_days - 1 are tested, so 1 tests only the local day that contains jd_start.
    require(search_days >= 1, "search_days must be positive");
}

// The local days of a search: day i begins at the UT Julian date of local mean
// midnight m0 + i, and its one Delta T is taken at its local noon.
struct SearchDays {
    double first_midnight_ut;
    double jd_start;
    double delta_t;
    // Drift of Delta T in seconds per day away from jd_start; 0 keeps delta_t for every day.
    double delta_t_rate_seconds_per_day;

    double midnight(std::int32_t day) const { return first_midnight_ut + day; }
    double noon(std::int32_t day) const { return midnight(day) + 0.5; }
    // Example: delta_t 69 s and rate 0.001 s/day give 69 + 10.5 × 0.001 = 69.0105 s for a noon
    // 10.5 days after jd_start; a noon before jd_start gets less.
    double delta_t_of(std::int32_t day) const {
        return delta_t + (noon(day) - jd_start) * delta_t_rate_seconds_per_day;
    }
};

SearchDays search_days_from(double jd_start, double lon, double delta_t, double rate) {
    const double lon_days = lon / 360.0;
    // Finds the local day that contains jd_start, shifted back to UT. For jd_start 2451545.0 and
    // lon 90 (lon_days 0.25): floor(2451545.75) - 0.5 - 0.25 = 2451544.25, and m0 <= jd_start < m0
    // + 1 always holds.
    const double m0 = std::floor(jd_start + lon_days + 0.5) - 0.5 - lon_days;
    return SearchDays{m0, jd_start, delta_t, rate};
}

// The Sun's crossing of -arcus_visionis on the morning of the day that
// begins at midnight_ut and the star's altitude then.
struct MorningSighting {
    double crossing_ut;
    double star_altitude_deg;
};

// The steps of the morning test after the elongation: the Sun's crossing,
// then the star's altitude at it. A crossing before not_before_ut, when
// given, is not seen and its altitude is not evaluated.
std::optional<MorningSighting> morning_sighting(const IEvaluator& star_eval,
                                                const IEvaluator& sun_eval, double midnight_ut,
                                                double lat, double lon, double arcus_visionis_val,
                                                double delta_t, const IEvaluator* earth_eval,
                                                std::optional<double> not_before_ut) {
    // An empty result means that no morning crossing was found for this day.
    const std::optional<double> crossing = find_sun_at_alt(
        sun_eval, midnight_ut, lat, lon, -arcus_visionis_val, true, delta_t, earth_eval);
    if (!crossing || (not_before_ut && !(*crossing >= *not_before_ut))) {
        return std::nullopt;
    }
    // Refraction is off and no Earth evaluator is passed, so only the crossing time, not the
    // star's altitude, uses earth_eval.
    const double altitude = target_topocentric_altitude(
        star_eval, *crossing, lat, lon, kStarPressureMbar, kStarTemperatureC, false, delta_t,
        nullptr);
    // Written so that a NaN altitude is not seen either.
    if (!(altitude > kHeliacalStarHorizonDeg)) {
        return std::nullopt;
    }
    return MorningSighting{*crossing, altitude};
}

}  // namespace

// Star longitude minus Sun longitude on the true ecliptic of date, in degrees, wrapped around
// zero; a negative value puts the star west of the Sun.
double heliacal_signed_elongation(const IEvaluator& star_eval, const IEvaluator& sun_eval,
                                  double jd_ut, double delta_t, const IEvaluator* earth_eval,
                                  NutationEpochCache* nutation_cache) {
    // delta_t is in seconds, so it is divided by the seconds in a day before it is added to the UT
    // date.
    const double jd_tt = jd_ut + delta_t / kSecondsPerDay;
    const Vec3 star = evaluated_position(star_eval, jd_tt);
    Vec3 sun = evaluated_position(sun_eval, jd_tt);
    // Only the Sun gets observer aberration, and only when an Earth evaluator is given.
    if (earth_eval != nullptr) {
        sun = apply_observer_aberration(sun, *earth_eval, jd_tt);
    }
    const NutationAngles nutation =
        nutation_cache != nullptr ? nutation_cache->get(jd_tt) : nutation_2000r06(jd_tt);
    // One rotation of date is built and shared by both longitudes, so both use the same equator
    // and equinox.
    const TrueEquatorOfDate of_date = true_equator_of_date(jd_tt, nutation);
    const double star_lon = true_ecliptic_longitude_of_date(star, of_date, nutation);
    const double sun_lon = true_ecliptic_longitude_of_date(sun, of_date, nutation);
    return wrap_degrees_180_by_floor(star_lon - sun_lon);
}

HeliacalEvent heliacal_rising_day_check(const IEvaluator& star_eval, const IEvaluator& sun_eval,
                                        double midnight_ut, std::int32_t day_index, double lat,
                                        double lon, double arcus_visionis_val, double delta_t,
                                        const IEvaluator* earth_eval,
                                        NutationEpochCache* nutation_cache) {
    // midnight_ut + 0.5 is the day's local noon, the same instant at which the search took this
    // day's Delta T.
    const double elongation = heliacal_signed_elongation(star_eval, sun_eval, midnight_ut + 0.5,
                                                         delta_t, earth_eval, nutation_cache);
    // Written so that a NaN elongation is not seen either.
    if (!(elongation < 0.0)) {
        return not_found(kRisingKind);
    }
    const std::optional<MorningSighting> seen =
        morning_sighting(star_eval, sun_eval, midnight_ut, lat, lon, arcus_visionis_val, delta_t,
                         earth_eval, std::nullopt);
    if (!seen) {
        return not_found(kRisingKind);
    }
    // The event's jd_ut is the Sun's crossing time, not the noon at which the elongation was
    // tested.
    return HeliacalEvent{kRisingKind, seen->crossing_ut,        true,     arcus_visionis_val,
                         elongation,  seen->star_altitude_deg, day_index};
}

HeliacalEvent search_heliacal_rising(const IEvaluator& star_eval, const IEvaluator& sun_eval,
                                     double jd_start, double lat, double lon,
                                     double arcus_visionis_val, std::int32_t search_days,
                                     double delta_t, const IEvaluator* earth_eval,
                                     double delta_t_rate_seconds_per_day,
                                     NutationEpochCache* nutation_cache) {
    validate_search(jd_start, lat, lon, arcus_visionis_val, search_days);
    const SearchDays days =
        search_days_from(jd_start, lon, delta_t, delta_t_rate_seconds_per_day);
    const auto check = [&](std::int32_t day) {
        return heliacal_rising_day_check(star_eval, sun_eval, days.midnight(day), day, lat, lon,
                                         arcus_visionis_val, days.delta_t_of(day), earth_eval,
                                         nutation_cache);
    };
    // A morning seen before jd_start still counts as seen for the next day.
    bool previous_seen = check(-1).is_found;
    // Example: day -1 unseen, day 0 unseen, day 1 seen returns day 1. A day 0 morning that is seen
    // but falls before jd_start is not returned, yet it still keeps day 1 from counting as the
    // first seen morning.
    for (std::int32_t day = 0; day < search_days; ++day) {
        HeliacalEvent today = check(day);
        if (!previous_seen && today.is_found && today.jd_ut >= jd_start) {
            return today;
        }
        previous_seen = today.is_found;
    }
    return not_found(kRisingKind);
}

HeliacalEvent search_heliacal_setting(const IEvaluator& star_eval, const IEvaluator& sun_eval,
                                      double jd_start, double lat, double lon,
                                      double arcus_visionis_val, std::int32_t search_days,
                                      double delta_t, const IEvaluator* earth_eval,
                                      double setting_elongation_threshold,
                                      double setting_visibility_factor,
                                      double delta_t_rate_seconds_per_day,
                                      NutationEpochCache* nutation_cache) {
    validate_search(jd_start, lat, lon, arcus_visionis_val, search_days);
    require(std::isfinite(setting_elongation_threshold) && setting_elongation_threshold > 0.0,
            "setting_elongation_threshold must be positive and finite");
    require(std::isfinite(setting_visibility_factor) && setting_visibility_factor > 0.0 &&
                setting_visibility_factor <= 1.0,
            "setting_visibility_factor must be in (0, 1]");
    const SearchDays days =
        search_days_from(jd_start, lon, delta_t, delta_t_rate_seconds_per_day);
    // Example: a threshold of 15 and a factor of 0.8 give 12; a factor of 1 closes at the
    // threshold itself.
    const double closing_elongation = setting_visibility_factor * setting_elongation_threshold;

    std::optional<HeliacalEvent> candidate;
    // No day -1 here: passing jd_start as the not_before bound keeps crossings before the start
    // out.
    for (std::int32_t day = 0; day < search_days; ++day) {
        const double delta_t_day = days.delta_t_of(day);
        const double elongation = heliacal_signed_elongation(
            star_eval, sun_eval, days.noon(day), delta_t_day, earth_eval, nutation_cache);
        // A NaN elongation fails both this test and the closing test, so that day is skipped.
        if (elongation < 0.0 && std::fabs(elongation) >= setting_elongation_threshold) {
            const std::optional<MorningSighting> seen =
                morning_sighting(star_eval, sun_eval, days.midnight(day), lat, lon,
                                 arcus_visionis_val, delta_t_day, earth_eval, jd_start);
            if (seen) {
                // Each later sighting overwrites the candidate, so the latest seen morning is
                // kept; an unseen day leaves the candidate as it was.
                candidate = HeliacalEvent{kSettingKind, seen->crossing_ut, true,
                                          arcus_visionis_val, elongation,
                                          seen->star_altitude_deg, day};
            }
        } else if (candidate && std::fabs(elongation) < closing_elongation) {
            // Example with threshold 15 and closing 12: a seen day at -16 sets the candidate, a
            // day at -14 keeps the search going, and a day at -11 returns the candidate. A
            // positive elongation below 12 also ends the search.
            return *candidate;
        }
    }
    // The window can end before the elongation closes; the latest candidate is then returned as it
    // stands.
    return candidate ? *candidate : not_found(kSettingKind);
}

}  // namespace tavri::native
