#include "astrology/direction_matrices.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <stdexcept>

#include "astrology/direction_arcs.hpp"
#include "astrology/thread_team.hpp"
#include "math/angles.hpp"
#include "math/constants.hpp"
#include "math/quoted_text.hpp"

namespace tavri::native {

namespace {

// Matrices of at most this many points skip the thread team.
constexpr std::size_t kSerialMatrixMaxPoints = 4;
// Rows and columns of the tiles in which the under-pole matrix takes its
// converse arcs from the transposed entries.
constexpr std::size_t kTransposeTile = 32;

bool is_under_pole_letter(char letter) {
    return letter == 'C' || letter == 'M' || letter == 'R' || letter == 'T';
}

[[noreturn]] void raise_unknown_method(std::string_view method) {
    throw std::invalid_argument("Unknown under-pole method code: " +
                                quoted_first_character(method));
}

void require_under_pole_letter(char method) {
    if (!is_under_pole_letter(method)) raise_unknown_method(std::string_view(&method, 1));
}

// What a point contributes to the arcs: as significator its pole height
// under the method, the tangent of that pole and its own oblique ascension
// (or descension) under it (w is formed only when the pole is); as promissor
// the tangent of its declination and whether its coordinates are finite. The
// tangents are those that under_pole_w forms, once per point.
struct PointTerms {
    ArcResult pole;
    ArcResult w;
    double tan_pole = 0.0;
    double tan_dec = 0.0;
    bool coordinates_finite = false;
};

PointTerms point_terms(const NativeSpeculumPoint& p, double geo_lat, char method) noexcept {
    PointTerms t;
    t.pole = method == 'T' ? try_topocentric_pole_height(p.ha, p.dsa, p.nsa, p.upper, geo_lat)
                           : try_regiomontanus_pole_height(p.dec, p.ha, geo_lat);
    if (t.pole.failure == ArcFailure::none) {
        t.w = try_under_pole_w(p.ra, p.dec, t.pole.value, p.is_eastern);
        t.tan_pole = std::tan(t.pole.value * kDegToRad);
    }
    t.tan_dec = std::tan(p.dec * kDegToRad);
    t.coordinates_finite = std::isfinite(p.ra) && std::isfinite(p.dec);
    return t;
}

// The arc of prom directed to sig under sig's pole, with the checks and in
// the order of regiomontanus_under_pole_arc and topocentric_under_pole_arc:
// the pole, the significator's w, the promissor's w. A significator's w is
// only formed from a finite pole, so of the promissor's finiteness test only
// its own coordinates remain to be checked.
ArcResult arc_to_significator(const PointTerms& s, const NativeSpeculumPoint& sig,
                              const PointTerms& p, const NativeSpeculumPoint& prom) noexcept {
    if (s.pole.failure != ArcFailure::none) return s.pole;
    if (s.w.failure != ArcFailure::none) return s.w;
    if (!p.coordinates_finite) return ArcResult{0.0, ArcFailure::oblique_ascension_coordinates};
    const ArcResult wp =
        try_under_pole_w_of_tangents(prom.ra, p.tan_dec * s.tan_pole, sig.is_eastern);
    if (wp.failure != ArcFailure::none) return wp;
    return ArcResult{normalize_degrees(wp.value - s.w.value), ArcFailure::none};
}

// The converse arc of entry [i][j] is the direct arc of entry [j][i] (the
// roles exchanged), so the under-pole matrix forms each arc once, in two row
// loops. The first writes every direct arc of row i, and its failure code in
// entry_failures (none where it was formed).
void under_pole_direct_arcs_rows(const std::vector<NativeSpeculumPoint>& points,
                                 const std::vector<PointTerms>& terms, std::size_t i,
                                 DirectionArcPair* row, ArcFailure* row_entry_failures) noexcept {
    for (std::size_t j = 0; j < points.size(); ++j) {
        if (j == i) {
            row[j].direct = 0.0;
            row_entry_failures[j] = ArcFailure::none;
            continue;
        }
        const ArcResult direct = arc_to_significator(terms[i], points[i], terms[j], points[j]);
        row[j].direct = direct.value;
        row_entry_failures[j] = direct.failure;
    }
}

// The second takes the converse arcs of rows [row_begin, row_end) from their
// columns, in the serial order of the pair rule (entry by entry: the direct
// arc, then the converse); a row stops at its first failure, which it
// records in failures[i]. The columns are read in tiles, so that each tile of
// the transposed block stays in cache; every row still meets its entries in
// ascending j.
void under_pole_converse_arcs_rows(DirectionArcPair* pairs, const ArcFailure* entry_failures,
                                   std::size_t n, std::size_t row_begin, std::size_t row_end,
                                   ArcFailure* failures) noexcept {
    for (std::size_t tile = 0; tile < n; tile += kTransposeTile) {
        const std::size_t tile_end = std::min(n, tile + kTransposeTile);
        for (std::size_t i = row_begin; i < row_end; ++i) {
            if (failures[i] != ArcFailure::none) continue;
            for (std::size_t j = tile; j < tile_end; ++j) {
                if (j == i) {
                    pairs[i * n + j].converse = 0.0;
                    continue;
                }
                const ArcFailure direct = entry_failures[i * n + j];
                const ArcFailure converse = entry_failures[j * n + i];
                if (direct != ArcFailure::none || converse != ArcFailure::none) {
                    failures[i] = direct != ArcFailure::none ? direct : converse;
                    break;
                }
                pairs[i * n + j].converse = pairs[j * n + i].direct;
            }
        }
    }
}

DirectionArcPair placidian_pair(const NativeSpeculumPoint& sig, const NativeSpeculumPoint& prom,
                                char converse) noexcept {
    const double direct = placidian_mundane_arc(sig.f, prom.ha, prom.dsa, prom.nsa);
    if (converse == 'N' || converse == 'n') {
        return DirectionArcPair{direct, normalize_degrees(360.0 - direct)};
    }
    return DirectionArcPair{direct, placidian_mundane_arc(prom.f, sig.ha, sig.dsa, sig.nsa)};
}

void placidian_arcs_matrix_rows(const std::vector<NativeSpeculumPoint>& points, char converse,
                                std::size_t i, DirectionArcPair* row) noexcept {
    for (std::size_t j = 0; j < points.size(); ++j) {
        row[j] = j == i ? DirectionArcPair{0.0, 0.0}
                        : placidian_pair(points[i], points[j], converse);
    }
}

// Storage for the given number of entries of n points, not initialised: the
// row loops write each one.
DirectionArcMatrix allocate_matrix(std::size_t n, std::size_t entries) {
    DirectionArcMatrix m;
    m.size = n;
    m.pairs = std::make_unique_for_overwrite<DirectionArcPair[]>(entries);
    return m;
}

bool use_thread_team(std::size_t n) { return n > kSerialMatrixMaxPoints && thread_team_allowed(); }

}  // namespace

std::size_t direction_matrix_entry_count(std::size_t n) {
    std::size_t entries = 0;
    if (__builtin_mul_overflow(n, n, &entries)) throw std::bad_alloc();
    return entries;
}

void require_direction_method_code(std::string_view method) {
    if (method.empty()) {
        throw std::invalid_argument("Primary direction method code cannot be empty");
    }
}

char under_pole_method_letter(std::string_view method) {
    require_direction_method_code(method);
    if (!is_under_pole_letter(method[0])) raise_unknown_method(method);
    return method[0];
}

char placidian_converse_letter(std::string_view converse_mode) {
    return converse_mode.empty() ? 'T' : converse_mode[0];
}

DirectionArcPair under_pole_pair_arcs(const NativeSpeculumPoint& sig,
                                      const NativeSpeculumPoint& prom, double geo_lat,
                                      char method) {
    require_under_pole_letter(method);
    const PointTerms s = point_terms(sig, geo_lat, method);
    const PointTerms p = point_terms(prom, geo_lat, method);
    const ArcResult direct = arc_to_significator(s, sig, p, prom);
    raise_arc_failure(direct.failure);
    const ArcResult converse = arc_to_significator(p, prom, s, sig);
    raise_arc_failure(converse.failure);
    return DirectionArcPair{direct.value, converse.value};
}

DirectionArcPair placidian_pair_arcs(const NativeSpeculumPoint& sig,
                                     const NativeSpeculumPoint& prom, char converse) {
    return placidian_pair(sig, prom, converse);
}

DirectionArcMatrix under_pole_arcs_matrix(const std::vector<NativeSpeculumPoint>& points,
                                          double geo_lat, char method) {
    require_under_pole_letter(method);
    const std::size_t n = points.size();
    const std::size_t entry_count = direction_matrix_entry_count(n);
    DirectionArcMatrix out = allocate_matrix(n, entry_count);
    std::vector<PointTerms> terms(n);
    for (std::size_t i = 0; i < n; ++i) {
        terms[i] = point_terms(points[i], geo_lat, method);
    }
    const auto entry_failures = std::make_unique_for_overwrite<ArcFailure[]>(entry_count);
    std::vector<ArcFailure> failures(n, ArcFailure::none);
    const auto rows = static_cast<std::int64_t>(n);
    DirectionArcPair* const pairs = out.pairs.get();
    ArcFailure* const entries = entry_failures.get();
    ArcFailure* const row_failures = failures.data();
    const auto row_blocks = static_cast<std::int64_t>((n + kTransposeTile - 1) / kTransposeTile);
    // One thread team for both loops: the barrier that ends the first makes
    // every direct arc visible before the second takes its converse.
#pragma omp parallel if (use_thread_team(n))
    {
#pragma omp for schedule(static)
        for (std::int64_t i = 0; i < rows; ++i) {
            const auto r = static_cast<std::size_t>(i);
            under_pole_direct_arcs_rows(points, terms, r, pairs + r * n, entries + r * n);
        }
#pragma omp for schedule(static)
        for (std::int64_t b = 0; b < row_blocks; ++b) {
            const std::size_t begin = static_cast<std::size_t>(b) * kTransposeTile;
            under_pole_converse_arcs_rows(pairs, entries, n, begin,
                                          std::min(n, begin + kTransposeTile), row_failures);
        }
    }
    for (const ArcFailure failure : failures) {
        raise_arc_failure(failure);
    }
    return out;
}

DirectionArcMatrix placidian_arcs_matrix(const std::vector<NativeSpeculumPoint>& points,
                                         char converse) {
    const std::size_t n = points.size();
    DirectionArcMatrix out = allocate_matrix(n, direction_matrix_entry_count(n));
    const auto rows = static_cast<std::int64_t>(n);
    DirectionArcPair* const pairs = out.pairs.get();
#pragma omp parallel for schedule(static) if (use_thread_team(n))
    for (std::int64_t i = 0; i < rows; ++i) {
        const auto r = static_cast<std::size_t>(i);
        placidian_arcs_matrix_rows(points, converse, r, pairs + r * n);
    }
    return out;
}

}  // namespace tavri::native
