// Syzygy candidates and eclipses of the Sun and the Moon, seen from the
// common origin of the two evaluators, the Earth's centre.
//
// sun and moon give geocentric positions (km, the evaluators' common frame)
// through the cached IEvaluator::evaluate, Sun before Moon at every epoch.
// The candidate searches return the epochs at which the Sun and the Moon
// (solar) or the antisolar point and the Moon (lunar) reach a least
// separation of at most max_separation_deg. The eclipse searches refine each
// new (solar) or full (lunar) moon to the least separation and keep it when
// the discs overlap, geocentrically and without parallax: the Sun's and the
// Moon's apparent radii for a solar eclipse (so partial eclipses seen only
// away from the axis are missed), the Earth's penumbra at the Moon's distance
// (Danjon's 1.01 enlargement of the Moon's parallax; Explanatory Supplement
// to the Astronomical Almanac, 3rd ed., 11.2.3) and the Moon's radius for a
// lunar one. Apparent radii are asin(r / d) with the ratio clamped to
// [-1, 1]; syzygies, least separations and contacts come from the Brent
// solvers of numerics/solvers.hpp. Epochs are Julian dates passed unchanged
// to the evaluators, angles degrees, radii km.
//
// Nothing here keeps state between calls; concurrent searches may share
// evaluators (each guards its own cache).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "evaluators/evaluator.hpp"

namespace tavri::native {

struct Event {
    std::string type;         // "Solar Eclipse" or "Lunar Eclipse"
    double t_mid = 0.0;       // epoch of least separation
    double t_start = 0.0;     // first contact, or t_mid when none was found
    double t_end = 0.0;       // last contact, or t_mid when none was found
    double value = 0.0;       // separation at t_mid: Sun-Moon, or antisolar point-Moon
    std::string description;  // always empty
};

// Epochs of the least separations of s S and M (s = -1 when lunar, else +1)
// that find_extrema finds over [jd_start, jd_end] with step step_days and
// tolerance 1e-9, kept when at most max_separation_deg (a NaN separation is
// kept) and at least step_days after the last epoch kept. Empty when
// jd_start > jd_end or the range is shorter than two steps. Checks, in this
// order, each std::invalid_argument:
//   "eclipse syzygy candidates require Sun and Moon evaluators" (an empty handle),
//   "eclipse syzygy candidate bounds must be finite",
//   "eclipse syzygy candidate separation must be in (0, 10] degrees",
//   "eclipse syzygy candidate step must be in (0, 5] days".
std::vector<double> find_syzygy_candidates(const std::shared_ptr<IEvaluator>& sun,
                                           const std::shared_ptr<IEvaluator>& moon,
                                           double jd_start, double jd_end, bool lunar,
                                           double max_separation_deg, double step_days);

// Solar eclipses over [jd_start, jd_end]: the roots of wrap180(lon S - lon M)
// found with step dt_days, each refined by brent_minimize of the Sun-Moon
// separation on root +- 1 day (the root itself if that throws a
// std::runtime_error or std::logic_error), kept when
// rho_moon + rho_sun exceeds the separation; contacts are the roots of the
// separation minus the radii (recomputed at each epoch) within 0.1 day of
// t_mid, else t_mid. A root that recurs (an objective exactly 0 at a scan
// sample) gives one event. An empty handle is refused by require_evaluator
// ("find_solar_eclipses: sun evaluator must not be None"); then a jd_start
// that is not finite at the first evaluation (std::invalid_argument "native
// evaluator epoch must be finite"), before the step is looked at; a step that
// cannot advance with find_roots' std::invalid_argument. Evaluator failures of
// the scan and at t_mid propagate.
std::vector<Event> find_solar_eclipses(const std::shared_ptr<IEvaluator>& sun,
                                       const std::shared_ptr<IEvaluator>& moon,
                                       double jd_start, double jd_end, double r_sun_km,
                                       double r_moon_km, double dt_days);

// Lunar eclipses, penumbral ones included: as find_solar_eclipses with the
// roots of wrap180(lon S - lon M - 180), the separation of -S and M, the test
// 1.01 pi_moon + rho_sun + pi_sun + rho_moon > separation (pi the Earth's
// radius r_earth_km seen from the Moon and from the Sun) and contacts within
// 0.2 day.
std::vector<Event> find_lunar_eclipses(const std::shared_ptr<IEvaluator>& sun,
                                       const std::shared_ptr<IEvaluator>& moon,
                                       double jd_start, double jd_end, double r_sun_km,
                                       double r_moon_km, double r_earth_km, double dt_days);

}  // namespace tavri::native
