// Azimuth intervals and envelope candidates of the Moon's penumbral cone.
//
// The lawful arc is the interval of azimuths whose generators strictly meet
// the WGS-84 ellipsoid, bounded by the two limb generators that graze it (or
// the whole turn when every generator meets it); it is found from the squared
// half-chord F(az) of shadow_geometry.hpp by a 1-degree scan, a golden-section
// refinement and a bisection of each limb. The envelope candidates are the
// Earth points of generators of that arc that lie at the same clearance
// against the shadow before the epoch as against the shadow after it: points
// of the penumbral boundary on the Earth where it is tangent to its motion,
// the limits of the penumbral path. They are the roots of
// g(az) = clearance_after(X(az)) - clearance_before(X(az)), found by a robust
// root search (grid, subdivision, tangential roots at grid extrema, end probes
// and a merge of near-duplicates) over a memoised g.
//
// Azimuths are radians from basis_u toward basis_v; "reduce" below is
// normalize_radians (math/angles.hpp). Every call is self-contained: each
// search builds its memo afresh, and nothing is shared between threads.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "math/constants.hpp"
#include "penumbra/shadow_geometry.hpp"

namespace tavri::native {

// 1-degree grid step, rad.
inline constexpr double kAzimuthGridStepRad = kDegToRad;
// Objective values at or below this in magnitude count as roots.
inline constexpr double kAzimuthRootTolerance = 1e-12;
// 1e-4 degree, rad: the narrowest cell that is still split, and the distance
// below which two roots merge.
inline constexpr double kAzimuthMergeToleranceRad = 1e-4 * kDegToRad;
// Most roots one search may collect before it is stopped (counting every
// append, duplicates included). A physical shadow yields a handful; an
// objective that is zero or rounding noise everywhere would otherwise collect
// millions.
inline constexpr std::size_t kAzimuthRootLimit = 4096;

// start <= azimuth of the largest half-chord <= end, not reduced; flag 1.0
// when every generator meets the ellipsoid (then end = start + 2 pi), else 0.0.
struct LawfulAzimuthInterval {
    double start_azimuth_rad = 0.0;
    double end_azimuth_rad = 0.0;
    double full_circle_flag = 0.0;
};

// The azimuth in [0, 2 pi) of the largest (maximum true) or smallest squared
// half-chord, and the squared half-chord there (km^2): the first extreme of 360
// samples at whole degrees, refined by 56 golden-section steps over the two
// neighbouring degrees. Throws std::runtime_error "penumbral azimuth objective
// must remain finite" for a non-finite sample, and the texts of
// penumbral_half_chord_sq.
std::pair<double, double> penumbral_azimuth_extremum(const PenumbralShadowBasisRow& row,
                                                     bool maximum);

// The limb next to the maximum az_max in direction -1 or +1: the first whole
// degree step with F <= 0, then at most 52 halvings (stopping on an exact
// zero), unwrapped next to az_max. Throws std::runtime_error "partial penumbral
// cone arc has no limb endpoint" when 360 steps find none, and "periodic
// azimuth root requires a sign-changing bracket".
double penumbral_arc_limb_endpoint(const PenumbralShadowBasisRow& row, double az_max,
                                   int direction);

// The lawful arc of a validated row. Throws std::runtime_error "penumbral cone
// has no strict WGS-84 intersection" when the largest half-chord is <= 0,
// "lawful penumbral arc does not contain its maximum", and the texts above.
LawfulAzimuthInterval lawful_penumbral_arc(const PenumbralShadowBasisRow& row);

// validate_shadow_basis (std::invalid_argument), then lawful_penumbral_arc.
LawfulAzimuthInterval penumbral_lawful_azimuth_interval(const PenumbralShadowBasisRow& row);

// The roots of f on [a, b], reduced to [0, 2 pi), ascending, merged within
// 1e-4 degree (also across the 2 pi seam). f is called on the calling thread in
// the search's fixed order: grid nodes, cell subdivisions, tangential roots,
// end probes. Throws std::runtime_error "azimuth root domain must be finite
// and ordered", "azimuth root bisection lost its sign bracket",
// "penumbral_envelope_candidates: more than 4096 azimuth roots; before_shadow_row
// and after_shadow_row are too close to separate" when the collected roots pass
// kAzimuthRootLimit; exceptions from f pass through.
std::vector<double> find_azimuth_roots(const std::function<double(double)>& f, double a,
                                       double b);

// Azimuths reduced to [0, 2 pi) and sorted; a value within tolerance of the
// last one kept is dropped, and so is a last value within tolerance of the
// first across the seam.
std::vector<double> wrap_sort_unique_azimuths(std::vector<double> azimuths, double tolerance);

// The envelope candidates of a basis row between the before and after rows,
// in ascending azimuth. Checks, in order, each std::invalid_argument: the
// basis row, the before row, the after row (their validation texts), then
// "penumbral_envelope_candidates: before_shadow_row and after_shadow_row must
// differ" (identical rows make every azimuth a root). Throws std::runtime_error
// with the texts of lawful_penumbral_arc and find_azimuth_roots, and from the
// objective "penumbral envelope root escaped its cone arc" (a generator of the
// arc without an Earth point), "azimuth root objective must remain finite" and
// the texts of penumbral_generator_earth_point.
std::vector<PenumbralEnvelopeCandidate> penumbral_envelope_candidates(
    const PenumbralShadowBasisRow& row, const PenumbralShadowRow& before,
    const PenumbralShadowRow& after);

}  // namespace tavri::native
