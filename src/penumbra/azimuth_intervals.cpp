/*
 * Finds azimuth intervals and roots on a penumbral cone's arc. penumbral_envelope_candidates
 * validates its inputs, then lawful_penumbral_arc takes the refined maximum and minimum of
 * penumbral_half_chord_sq, and, when the minimum is negative, bisects out the limb endpoints on
 * either side of the maximum. find_azimuth_roots then scans that arc for zeros of the difference
 * of two rows' clearances. It subdivides grid cells, checks grid extrema for tangential roots and
 * probes both ends, appending into one AzimuthRootSearch before wrap_sort_unique_azimuths merges
 * the list. The objective's memo and the root list live only for one call.
 */
#include "penumbra/azimuth_intervals.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <stdexcept>

#include "math/angles.hpp"
#include "math/constants.hpp"

namespace tavri::native {

namespace {

constexpr int kExtremumSamples = 360;
constexpr int kGoldenIterations = 56;
constexpr int kLimbSteps = 360;
constexpr int kLimbHalvings = 52;
constexpr int kRootBisections = 56;
constexpr int kSubdivisionDepthLimit = 24;
// A cell midpoint whose magnitude is at most 0.8 times the smaller end magnitude counts as a dip
// that may hide a pair of roots.
constexpr double kDipRatio = 0.8;
constexpr int kEndProbeHalvings = 44;
constexpr double kMemoKeyScale = 1e15;

// r is about 0.618, so 56 iterations shrink the bracket to about 2e-12 of its starting width.
double golden_ratio() { return (std::sqrt(5.0) - 1.0) / 2.0; }

// Golden-section search over [lo, hi] for the largest (maximum true) or
// smallest value of f, exactly 56 iterations, one new evaluation each; the
// midpoint of the final bracket.
template <typename F>
double golden_section(const F& f, double lo, double hi, bool maximum) {
    const double r = golden_ratio();
    double x1 = hi - r * (hi - lo);
    double x2 = lo + r * (hi - lo);
    double f1 = f(x1);
    double f2 = f(x2);
    for (int i = 0; i < kGoldenIterations; ++i) {
        // The interior point on the kept side becomes the new opposite interior point, so each
        // iteration needs only one new call of f; ties keep the lower part.
        const bool keep_low = maximum ? f1 >= f2 : f1 <= f2;
        if (keep_low) {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = hi - r * (hi - lo);
            f1 = f(x1);
        } else {
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = lo + r * (hi - lo);
            f2 = f(x2);
        }
    }
    return (lo + hi) / 2.0;
}

// The state of one root search: the objective and the roots appended so far,
// in the order the search finds them.
class AzimuthRootSearch {
public:
    // f_ is held by reference, so the callable must outlive the search object.
    explicit AzimuthRootSearch(const std::function<double(double)>& f) : f_(f) {}

    double value(double az) const { return f_(az); }

    void append(double az) {
        // The limit counts appended roots before duplicates are merged, so one root appended from
        // several cells uses several slots.
        if (roots_.size() >= kAzimuthRootLimit) {
            throw std::runtime_error(
                "penumbral_envelope_candidates: more than 4096 azimuth roots; before_shadow_row "
                "and after_shadow_row are too close to separate");
        }
        roots_.push_back(az);
    }

    // An end within kAzimuthRootTolerance is returned without a call; otherwise a strict sign
    // change is required. fb is never updated because only fa's sign decides which half keeps the
    // change.
    double bisect_azimuth_root(double a, double b, double fa, double fb) const {
        if (std::fabs(fa) <= kAzimuthRootTolerance) return a;
        if (std::fabs(fb) <= kAzimuthRootTolerance) return b;
        if (fa * fb > 0.0) {
            throw std::runtime_error("azimuth root bisection lost its sign bracket");
        }
        for (int i = 0; i < kRootBisections; ++i) {
            const double m = (a + b) / 2.0;
            const double fm = f_(m);
            if (std::fabs(fm) <= kAzimuthRootTolerance) return m;
            if (fm * fa <= 0.0) {
                b = m;
            } else {
                a = m;
                fa = fm;
            }
        }
        return (a + b) / 2.0;
    }

    void subdivide_azimuth_roots(double a, double b, double fa, double fb, int depth) {
        const double m = (a + b) / 2.0;
        const double fm = f_(m);
        // Splits on a sign change, on any value near zero, or when the three values are not
        // strictly monotone. For example, fa = 1, fm = 0.7, fb = 1 gives (0.3)(-0.3) <= 0. It also
        // splits on a midpoint dip. A cell with none of these is taken to hold no root.
        const bool split = fm * fa < 0.0 || fm * fb < 0.0 ||
                           std::fabs(fa) <= kAzimuthRootTolerance ||
                           std::fabs(fm) <= kAzimuthRootTolerance ||
                           std::fabs(fb) <= kAzimuthRootTolerance ||
                           (fb - fm) * (fm - fa) <= 0.0 ||
                           std::fabs(fm) <= kDipRatio * std::fmin(std::fabs(fa), std::fabs(fb));
        if (!split) return;
        // Recursion stops once a cell is no wider than the merge tolerance or 24 levels deep, so
        // one grid cell yields at most 2^24 leaves.
        if (b - a > kAzimuthMergeToleranceRad && depth < kSubdivisionDepthLimit) {
            subdivide_azimuth_roots(a, m, fa, fm, depth + 1);
            subdivide_azimuth_roots(m, b, fm, fb, depth + 1);
            return;
        }
        // A node shared by two neighbouring leaves can be appended twice;
        // wrap_sort_unique_azimuths merges such copies later.
        if (fm * fa < 0.0) {
            append(bisect_azimuth_root(a, m, fa, fm));
        } else if (std::fabs(fa) <= kAzimuthRootTolerance) {
            append(a);
        }
        if (fm * fb < 0.0) {
            append(bisect_azimuth_root(m, b, fm, fb));
        } else if (std::fabs(fm) <= kAzimuthRootTolerance) {
            append(m);
        }
        if (std::fabs(fb) <= kAzimuthRootTolerance) append(b);
    }

    // Returned by mutable reference so find_azimuth_roots can move the list out.
    std::vector<double>& roots() { return roots_; }

private:
    const std::function<double(double)>& f_;
    std::vector<double> roots_;
};

// Probes next to one end of [a, b]: anchor + sign * offset for the offsets 0,
// h, h/2, ..., h/2^44 (ascending, exact duplicates removed), each pair of
// neighbours checked for a sign change or a root at an end.
void probe_end(AzimuthRootSearch& search, double anchor, double sign, double h) {
    // The probes sit at geometrically shrinking distances from the anchor, so a root closer to an
    // end than the subdivision reaches still falls between two probes.
    std::vector<double> offsets{0.0, h};
    for (int i = 1; i <= kEndProbeHalvings; ++i) {
        offsets.push_back(h / std::ldexp(1.0, i));
    }
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    std::vector<double> az(offsets.size());
    std::vector<double> fz(offsets.size());
    for (std::size_t k = 0; k < offsets.size(); ++k) {
        az[k] = sign > 0.0 ? anchor + offsets[k] : anchor - offsets[k];
        fz[k] = search.value(az[k]);
    }
    for (std::size_t k = 0; k + 1 < offsets.size(); ++k) {
        // With sign < 0 the azimuths descend as k grows, so lo and hi swap to keep az[lo] below
        // az[hi]. For example, with anchor b and offsets 0 and h, lo picks b - h.
        const std::size_t lo = sign > 0.0 ? k : k + 1;
        const std::size_t hi = sign > 0.0 ? k + 1 : k;
        if (fz[lo] * fz[hi] < 0.0) {
            search.append(search.bisect_azimuth_root(az[lo], az[hi], fz[lo], fz[hi]));
        } else if (std::fabs(fz[lo]) <= kAzimuthRootTolerance) {
            search.append(az[lo]);
        } else if (std::fabs(fz[hi]) <= kAzimuthRootTolerance) {
            search.append(az[hi]);
        }
    }
}

// The envelope objective with its memo. Keys are azimuths rounded to 1e-15
// rad, so the grid nodes, cell ends and probe anchors that the search revisits
// are computed once; a stored value is the one computed at the first azimuth
// that rounded to its key.
class EnvelopeAzimuthObjective {
public:
    EnvelopeAzimuthObjective(const PenumbralShadowBasisRow& row, const PenumbralShadowRow& after,
                             const PenumbralShadowRow& before)
        : row_(row), after_(after), before_(before) {}

    double operator()(double az) {
        // Azimuths closer than about 1e-15 rad can share a key and therefore one stored value.
        const double key = std::nearbyint(az * kMemoKeyScale) / kMemoKeyScale;
        const auto found = memo_.find(key);
        if (found != memo_.end()) return found->second;
        const auto x = penumbral_generator_earth_xyz(row_, az);
        if (!x) {
            throw std::runtime_error("penumbral envelope root escaped its cone arc");
        }
        // Zero where the two rows' clearances agree at the same generator point.
        const double value = after_.clearance(*x) - before_.clearance(*x);
        if (!std::isfinite(value)) {
            throw std::runtime_error("azimuth root objective must remain finite");
        }
        memo_.emplace(key, value);
        return value;
    }

private:
    const PenumbralShadowBasisRow& row_;
    const PenumbralShadowRow& after_;
    const PenumbralShadowRow& before_;
    std::map<double, double> memo_;
};

// Compares every listed field with ==, so rows equal field by field, including 0.0 against -0.0,
// count as the same row.
bool same_row(const PenumbralShadowRow& a, const PenumbralShadowRow& b) {
    return a.plane_point_km.x == b.plane_point_km.x && a.plane_point_km.y == b.plane_point_km.y &&
           a.plane_point_km.z == b.plane_point_km.z && a.axis.x == b.axis.x &&
           a.axis.y == b.axis.y && a.axis.z == b.axis.z && a.radius_km == b.radius_km &&
           a.radius_slope == b.radius_slope;
}

}  // namespace

std::pair<double, double> penumbral_azimuth_extremum(const PenumbralShadowBasisRow& row,
                                                     bool maximum) {
    std::array<double, kExtremumSamples> samples{};
    // Sample i is at i * kAzimuthGridStepRad, and a non-finite sample stops the search.
    for (int i = 0; i < kExtremumSamples; ++i) {
        samples[i] = penumbral_half_chord_sq(row, i * kAzimuthGridStepRad);
        if (!std::isfinite(samples[i])) {
            throw std::runtime_error("penumbral azimuth objective must remain finite");
        }
    }
    int k = 0;
    for (int i = 1; i < kExtremumSamples; ++i) {
        // The comparison is strict, so on ties the earliest sample index wins.
        if (maximum ? samples[i] > samples[k] : samples[i] < samples[k]) k = i;
    }
    // The azimuth is normalised inside f, so for k = 0 the bracket may start below zero.
    const auto f = [&row](double az) { return penumbral_half_chord_sq(row, normalize_radians(az)); };
    const double mid = golden_section(f, (k - 1) * kAzimuthGridStepRad,
                                      (k + 1) * kAzimuthGridStepRad, maximum);
    const double az = normalize_radians(mid);
    return {az, penumbral_half_chord_sq(row, az)};
}

double penumbral_arc_limb_endpoint(const PenumbralShadowBasisRow& row, double az_max,
                                   int direction) {
    const auto f = [&row](double az) { return penumbral_half_chord_sq(row, normalize_radians(az)); };
    double probe = 0.0;
    bool found = false;
    // Walks out from the maximum one grid step at a time, at most 360 steps, until the half chord
    // squared drops to zero or below. az_max bounds the bracket on the other side.
    for (int i = 1; i <= kLimbSteps && !found; ++i) {
        probe = (i * direction) * kAzimuthGridStepRad + az_max;
        found = f(probe) <= 0.0;
    }
    if (!found) {
        throw std::runtime_error("partial penumbral cone arc has no limb endpoint");
    }
    // The bracket is ordered lo < hi whichever way the walk went.
    double lo = direction < 0 ? probe : az_max;
    double hi = direction < 0 ? az_max : probe;
    double f_lo = f(lo);
    const double f_hi = f(hi);
    double root = 0.0;
    if (f_lo == 0.0) {
        root = normalize_radians(lo);
    } else if (f_hi == 0.0) {
        root = normalize_radians(hi);
    } else if (f_lo * f_hi > 0.0) {
        throw std::runtime_error("periodic azimuth root requires a sign-changing bracket");
    } else {
        bool exact = false;
        for (int i = 0; i < kLimbHalvings && !exact; ++i) {
            const double m = (lo + hi) / 2.0;
            const double f_m = f(m);
            if (f_m == 0.0) {
                root = normalize_radians(m);
                exact = true;
            } else if (f_m * f_lo <= 0.0) {
                hi = m;
            } else {
                lo = m;
                f_lo = f_m;
            }
        }
        if (!exact) root = normalize_radians((lo + hi) / 2.0);
    }
    // The root's offset from the maximum in [-pi, pi), then moved a turn to
    // the side of the maximum the endpoint was searched on.
    double delta = fmod_reduce_radians_below_pi(root - az_max);
    // For example, with direction -1 a reduced delta of +0.3 becomes 0.3 - 2 pi, so the start lies
    // below az_max. The result is not normalised.
    if (direction < 0 && delta > 0.0) delta -= kTwoPi;
    if (direction > 0 && delta < 0.0) delta += kTwoPi;
    return az_max + delta;
}

LawfulAzimuthInterval lawful_penumbral_arc(const PenumbralShadowBasisRow& row) {
    const auto [az_max, f_max] = penumbral_azimuth_extremum(row, true);
    const double f_min = penumbral_azimuth_extremum(row, false).second;
    // No positive half chord at the refined maximum means the cone has no arc to search.
    if (f_max <= 0.0) {
        throw std::runtime_error("penumbral cone has no strict WGS-84 intersection");
    }
    if (f_min >= 0.0) {
        // A nonnegative minimum gives a full turn starting and ending at the maximum.
        return LawfulAzimuthInterval{az_max, az_max + kTwoPi, 1.0};
    }
    const double start = penumbral_arc_limb_endpoint(row, az_max, -1);
    const double end = penumbral_arc_limb_endpoint(row, az_max, +1);
    // Both endpoints must lie on opposite sides of az_max, or the arc is rejected.
    if (!(start < az_max && az_max < end)) {
        throw std::runtime_error("lawful penumbral arc does not contain its maximum");
    }
    return LawfulAzimuthInterval{start, end, 0.0};
}

LawfulAzimuthInterval penumbral_lawful_azimuth_interval(const PenumbralShadowBasisRow& row) {
    validate_shadow_basis(row);
    return lawful_penumbral_arc(row);
}

std::vector<double> find_azimuth_roots(const std::function<double(double)>& f, double a,
                                       double b) {
    if (!std::isfinite(a) || !std::isfinite(b) || a >= b) {
        throw std::runtime_error("azimuth root domain must be finite and ordered");
    }
    AzimuthRootSearch search(f);
    // Cells are equal and no wider than the grid step. For example, a domain of 2.5 steps gives n
    // = 3 and h = (b - a) / 3.
    const double cells = std::ceil((b - a) / kAzimuthGridStepRad);
    const std::size_t n = cells > 1.0 ? static_cast<std::size_t>(cells) : 1;
    const double h = (b - a) / static_cast<double>(n);
    std::vector<double> x(n + 1);
    std::vector<double> fx(n + 1);
    for (std::size_t j = 0; j <= n; ++j) {
        x[j] = static_cast<double>(j) * h + a;
        fx[j] = search.value(x[j]);
    }
    for (std::size_t j = 0; j < n; ++j) {
        search.subdivide_azimuth_roots(x[j], x[j + 1], fx[j], fx[j + 1], 0);
    }
    // Tangential roots: a grid maximum (or minimum) whose refined extreme
    // reaches zero holds one root on each side that the grid cannot see.
    for (std::size_t j = 1; n > 1 && j < n; ++j) {
        // Ties count as a maximum first, so a flat node is refined as a maximum.
        const bool is_max = fx[j] >= fx[j - 1] && fx[j] >= fx[j + 1];
        const bool is_min = !is_max && fx[j] <= fx[j - 1] && fx[j] <= fx[j + 1];
        if (!is_max && !is_min) continue;
        const double m = golden_section(f, x[j - 1], x[j + 1], is_max);
        const double fm = f(m);
        // The test is written negated so that a NaN extreme is skipped too.
        if (is_max ? !(fm >= -kAzimuthRootTolerance) : !(fm <= kAzimuthRootTolerance)) continue;
        // A product <= 0 includes an extreme exactly at zero; bisect_azimuth_root then returns m
        // at once if |fm| is within tolerance.
        if (fm * fx[j - 1] <= 0.0) {
            search.append(search.bisect_azimuth_root(x[j - 1], m, fx[j - 1], fm));
        }
        if (fm * fx[j + 1] <= 0.0) {
            search.append(search.bisect_azimuth_root(m, x[j + 1], fm, fx[j + 1]));
        }
    }
    // Capping at half the domain keeps each end's probes from reaching past the midpoint.
    const double h_end = std::fmin((b - a) / 2.0, kAzimuthGridStepRad);
    probe_end(search, a, +1.0, h_end);
    probe_end(search, b, -1.0, h_end);
    return wrap_sort_unique_azimuths(std::move(search.roots()), kAzimuthMergeToleranceRad);
}

std::vector<double> wrap_sort_unique_azimuths(std::vector<double> azimuths, double tolerance) {
    for (double& az : azimuths) az = normalize_radians(az);
    std::sort(azimuths.begin(), azimuths.end());
    std::vector<double> kept;
    kept.reserve(azimuths.size());
    for (const double az : azimuths) {
        // Each value is compared with the last kept one, so a chain 0, 0.6t, 1.2t with tolerance t
        // keeps 0 and 1.2t.
        if (kept.empty() || std::fabs(az - kept.back()) > tolerance) kept.push_back(az);
    }
    // Merges across the seam. With tolerance 1e-8, kept values 1e-9 and 2 pi - 1e-9 are 2e-9
    // apart, so the last is dropped.
    if (kept.size() >= 2 &&
        std::fmin(kept.back() - kept.front(), kept.front() + kTwoPi - kept.back()) <= tolerance) {
        kept.pop_back();
    }
    return kept;
}

std::vector<PenumbralEnvelopeCandidate> penumbral_envelope_candidates(
    const PenumbralShadowBasisRow& row, const PenumbralShadowRow& before,
    const PenumbralShadowRow& after) {
    validate_shadow_basis(row);
    before.validate();
    after.validate();
    // Identical rows would feed both clearance terms the same inputs at every azimuth.
    if (same_row(before, after)) {
        throw std::invalid_argument(
            "penumbral_envelope_candidates: before_shadow_row and after_shadow_row must differ");
    }
    const LawfulAzimuthInterval arc = lawful_penumbral_arc(row);
    EnvelopeAzimuthObjective objective(row, after, before);
    // std::ref makes every copy of f call this one objective, so its memo is shared across the
    // whole search.
    const std::function<double(double)> f = std::ref(objective);
    const std::vector<double> roots =
        find_azimuth_roots(f, arc.start_azimuth_rad, arc.end_azimuth_rad);
    std::vector<PenumbralEnvelopeCandidate> candidates;
    candidates.reserve(roots.size());
    for (const double az : roots) {
        // Azimuths with no generator point are dropped, so there can be fewer candidates than
        // roots.
        if (auto point = penumbral_generator_earth_point(row, az)) candidates.push_back(*point);
    }
    return candidates;
}

}  // namespace tavri::native
