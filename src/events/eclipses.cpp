#include "events/eclipses.hpp"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "events/disc_contacts.hpp"
#include "events/separations.hpp"
#include "math/angles.hpp"
#include "math/coordinates.hpp"
#include "numerics/solvers.hpp"

namespace tavri::native {

namespace {

constexpr double kSyzygyRootTolerance = 1e-12;
constexpr double kCandidateTolerance = 1e-9;
constexpr double kLeastSeparationTolerance = 1e-10;
constexpr double kContactTolerance = 1e-12;
constexpr int kRefineMaxIter = 100;
// The least separation is searched within a day of each syzygy root.
constexpr double kLeastSeparationHalfWidthDays = 1.0;
constexpr double kSolarContactWindowDays = 0.1;
constexpr double kLunarContactWindowDays = 0.2;
constexpr double kMaxCandidateSeparationDeg = 10.0;
constexpr double kMaxCandidateStepDays = 5.0;
// Danjon's enlargement of the Earth's shadow for its atmosphere, applied to
// the Moon's parallax alone.
constexpr double kShadowEnlargement = 1.01;
// Apparent radii of the eclipse tests clamp their ratio to [-1, 1].
constexpr double kLowestRadiusRatio = -1.0;

struct SunMoon {
    Vec3 sun;
    Vec3 moon;
};

// Sun first, then Moon.
SunMoon positions(IEvaluator& sun, IEvaluator& moon, double t) {
    const Vec3 s = evaluated_position(sun, t);
    const Vec3 m = evaluated_position(moon, t);
    return {s, m};
}

double apparent_radius(double radius_km, double distance_km) {
    return apparent_radius_deg(radius_km, distance_km, kLowestRadiusRatio);
}

// Separation of the Moon from the Sun (solar) or from the antisolar point
// (lunar).
double syzygy_separation(const SunMoon& p, bool lunar) {
    return angular_separation(lunar ? -p.sun : p.sun, p.moon);
}

// The angle that the separation must stay below for the discs to overlap
// (solar) or for the Moon's disc to touch the penumbra (lunar).
struct OverlapLimit {
    double r_sun_km;
    double r_moon_km;
    double r_earth_km;  // lunar only
    bool lunar;

    double at(const SunMoon& p) const {
        const double sun_km = p.sun.norm();
        const double moon_km = p.moon.norm();
        const double rho_sun = apparent_radius(r_sun_km, sun_km);
        const double rho_moon = apparent_radius(r_moon_km, moon_km);
        if (!lunar) return rho_moon + rho_sun;
        const double pi_moon = apparent_radius(r_earth_km, moon_km);
        const double pi_sun = apparent_radius(r_earth_km, sun_km);
        return (((kShadowEnlargement * pi_moon) + rho_sun) + pi_sun) + rho_moon;
    }
};

std::vector<Event> find_eclipses(IEvaluator& sun, IEvaluator& moon, double jd_start,
                                 double jd_end, const OverlapLimit& limit, double dt_days) {
    const bool lunar = limit.lunar;
    const ScalarFunction syzygy = [&sun, &moon, lunar](double t) {
        const SunMoon p = positions(sun, moon, t);
        const double d = frame_longitude(p.sun) - frame_longitude(p.moon);
        return wrap_degrees_180(lunar ? d - 180.0 : d);
    };
    const ScalarFunction separation = [&sun, &moon, lunar](double t) {
        return syzygy_separation(positions(sun, moon, t), lunar);
    };
    const ScalarFunction contact = [&sun, &moon, &limit, lunar](double t) {
        const SunMoon p = positions(sun, moon, t);
        return syzygy_separation(p, lunar) - limit.at(p);
    };
    const double h = lunar ? kLunarContactWindowDays : kSolarContactWindowDays;

    const std::vector<double> roots =
        find_roots(syzygy, jd_start, jd_end, dt_days, kSyzygyRootTolerance);
    std::vector<Event> events;
    bool refined_before = false;
    double last_refined = 0.0;
    for (const double c : roots) {
        // A failed minimisation (an evaluation outside the evaluators'
        // coverage: the evaluators' and solvers' failures are
        // std::runtime_error or std::logic_error) keeps the root; an
        // allocation failure ends the search.
        double t = c;
        try {
            t = brent_minimize(separation, c - kLeastSeparationHalfWidthDays,
                               c + kLeastSeparationHalfWidthDays, kLeastSeparationTolerance,
                               kRefineMaxIter);
        } catch (const std::runtime_error&) {
            t = c;
        } catch (const std::logic_error&) {
            t = c;
        }
        // find_roots reports a scan sample where the objective is exactly 0
        // twice; both refine to the same epoch and make one event.
        if (refined_before && t == last_refined) continue;
        refined_before = true;
        last_refined = t;

        const SunMoon p = positions(sun, moon, t);
        const double sep = syzygy_separation(p, lunar);
        if (!(limit.at(p) > sep)) continue;

        Event event;
        event.type = lunar ? "Lunar Eclipse" : "Solar Eclipse";
        event.t_mid = t;
        event.value = sep;
        const ContactTimes contacts =
            refine_contacts(contact, t, h, kContactTolerance, kRefineMaxIter);
        event.t_start = contacts.t_start;
        event.t_end = contacts.t_end;
        events.push_back(std::move(event));
    }
    return events;
}

}  // namespace

std::vector<double> find_syzygy_candidates(const std::shared_ptr<IEvaluator>& sun,
                                           const std::shared_ptr<IEvaluator>& moon,
                                           double jd_start, double jd_end, bool lunar,
                                           double max_separation_deg, double step_days) {
    if (!sun || !moon) {
        throw std::invalid_argument("eclipse syzygy candidates require Sun and Moon evaluators");
    }
    if (!std::isfinite(jd_start) || !std::isfinite(jd_end)) {
        throw std::invalid_argument("eclipse syzygy candidate bounds must be finite");
    }
    if (!(std::isfinite(max_separation_deg) && max_separation_deg > 0.0 &&
          max_separation_deg <= kMaxCandidateSeparationDeg)) {
        throw std::invalid_argument(
            "eclipse syzygy candidate separation must be in (0, 10] degrees");
    }
    if (!(std::isfinite(step_days) && step_days > 0.0 && step_days <= kMaxCandidateStepDays)) {
        throw std::invalid_argument("eclipse syzygy candidate step must be in (0, 5] days");
    }
    std::vector<double> kept;
    if (jd_start > jd_end || 2.0 * step_days > jd_end - jd_start) return kept;

    IEvaluator& s = *sun;
    IEvaluator& m = *moon;
    const ScalarFunction separation = [&s, &m, lunar](double t) {
        return syzygy_separation(positions(s, m, t), lunar);
    };
    for (const double e :
         find_extrema(separation, jd_start, jd_end, step_days, kCandidateTolerance)) {
        // A NaN separation is not above the limit and is kept.
        if (separation(e) > max_separation_deg) continue;
        if (!kept.empty() && std::fabs(e - kept.back()) < step_days) continue;
        kept.push_back(e);
    }
    return kept;
}

std::vector<Event> find_solar_eclipses(const std::shared_ptr<IEvaluator>& sun,
                                       const std::shared_ptr<IEvaluator>& moon,
                                       double jd_start, double jd_end, double r_sun_km,
                                       double r_moon_km, double dt_days) {
    require_evaluator(sun, "find_solar_eclipses", "sun");
    require_evaluator(moon, "find_solar_eclipses", "moon");
    return find_eclipses(*sun, *moon, jd_start, jd_end,
                         OverlapLimit{r_sun_km, r_moon_km, 0.0, false}, dt_days);
}

std::vector<Event> find_lunar_eclipses(const std::shared_ptr<IEvaluator>& sun,
                                       const std::shared_ptr<IEvaluator>& moon,
                                       double jd_start, double jd_end, double r_sun_km,
                                       double r_moon_km, double r_earth_km, double dt_days) {
    require_evaluator(sun, "find_lunar_eclipses", "sun");
    require_evaluator(moon, "find_lunar_eclipses", "moon");
    return find_eclipses(*sun, *moon, jd_start, jd_end,
                         OverlapLimit{r_sun_km, r_moon_km, r_earth_km, true}, dt_days);
}

}  // namespace tavri::native
