#include "time/nutation.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include "math/angles.hpp"
#include "math/constants.hpp"
#include "time/calendar.hpp"

namespace tavri::native {

namespace {

constexpr double kMicroarcsecondsToRadians = 4.84813681109536e-12;

// One row of a table as the evaluation reads it: its two coefficients and the
// index of its argument combination.
struct SeriesRow {
    double sin_coefficient = 0.0;
    double cos_coefficient = 0.0;
    std::uint32_t combination = 0;
};

// The distinct argument combinations of a series. Rows of the two tables (and
// the t^0 and t^1 rows of one table) repeat the same multipliers; each
// combination's argument, sine and cosine is computed once per evaluation.
// Only the non-zero multipliers are kept, in ascending argument order: adding
// the exact zero of a zero multiplier never changes the running sum of finite
// values (non-finite arguments take the row-by-row path instead).
//
// The combinations are numbered in groups that share the same fundamental
// arguments (the same non-zero positions): a group's arguments are read once,
// and the loop over its combinations runs the same number of multiplications
// for each of them. Each group's multipliers lie end to end, combination by
// combination.
struct ArgumentGroup {
    std::uint32_t argument_count = 0;  // non-zero multipliers per combination
    std::array<std::uint8_t, kNutationArgumentCount> arguments{};  // their positions, ascending
    std::uint32_t combination_count = 0;
};

struct ArgumentCombinations {
    std::vector<ArgumentGroup> groups;
    std::vector<double> multipliers;  // group by group, combination by combination
    std::size_t count = 0;            // number of combinations
};

struct NutationSeries {
    std::vector<NutationTerm> longitude_terms;
    std::vector<NutationTerm> obliquity_terms;
    std::uint64_t longitude_j0_count = 0;
    std::uint64_t obliquity_j0_count = 0;
    // The generation this series was published under; it travels with the
    // series so that a reader always gets a consistent (series, generation) pair.
    std::uint64_t generation = 0;
    ArgumentCombinations combinations;
    std::vector<SeriesRow> longitude_rows;
    std::vector<SeriesRow> obliquity_rows;
};

std::atomic<std::shared_ptr<const NutationSeries>> g_series;
// 0 at load, incremented after each successful registration. The per-thread
// cache compares against it without touching the series pointer.
std::atomic<std::uint64_t> g_generation{0};
// Serialises registrations, so that publication and increment stay paired.
std::mutex g_registration_mutex;

constexpr std::size_t kThreadCacheSize = 8;

// Zero-initialised: generation 0 belongs to no series, so every entry starts empty.
struct NutationThreadCacheEntry {
    double jd_tt;
    std::uint64_t generation;
    double dpsi;
    double deps;
};

struct NutationThreadCache {
    std::size_t cursor;
    NutationThreadCacheEntry entries[kThreadCacheSize];
};

thread_local NutationThreadCache t_cache{};
// Sine and cosine of each argument combination, interleaved; grows to the
// largest series this thread evaluated.
thread_local std::vector<double> t_sin_cos;

void validate_table(const std::vector<NutationTerm>& terms, std::uint64_t j0_count,
                    const std::string& name) {
    if (terms.empty()) {
        throw std::invalid_argument(name + " nutation table is empty");
    }
    if (j0_count > terms.size()) {
        throw std::invalid_argument(name + " j=0 count exceeds table size");
    }
    for (const NutationTerm& term : terms) {
        if (term.argument_count == 0 || term.argument_count > kNutationArgumentCount) {
            throw std::invalid_argument(name + " term has invalid argument count");
        }
    }
}

using Multipliers = std::array<std::int32_t, kNutationArgumentCount>;

// Each row's index among the distinct multiplier arrays met so far: `seen`
// maps each to its index in `distinct`, which lists them in the order first met.
std::vector<std::uint32_t> index_rows(const std::vector<NutationTerm>& terms,
                                      std::map<Multipliers, std::uint32_t>& seen,
                                      std::vector<Multipliers>& distinct) {
    std::vector<std::uint32_t> row_combination;
    row_combination.reserve(terms.size());
    for (const NutationTerm& term : terms) {
        auto [it, inserted] =
            seen.try_emplace(term.multipliers, static_cast<std::uint32_t>(distinct.size()));
        if (inserted) {
            distinct.push_back(term.multipliers);
        }
        row_combination.push_back(it->second);
    }
    return row_combination;
}

// The positions of the non-zero multipliers, as a bit set.
std::uint32_t argument_set(const Multipliers& multipliers) {
    std::uint32_t set = 0;
    for (std::size_t j = 0; j < kNutationArgumentCount; ++j) {
        if (multipliers[j] != 0) {
            set |= 1u << j;
        }
    }
    return set;
}

// Lays out the distinct combinations in groups of the same non-zero positions
// (groups in the order their first combination was met, combinations in the
// order met within a group) and returns the number each combination gets
// there, by its index in `distinct`.
std::vector<std::uint32_t> group_combinations(const std::vector<Multipliers>& distinct,
                                              ArgumentCombinations& out) {
    std::map<std::uint32_t, std::vector<std::uint32_t>> members;  // by argument set
    std::vector<std::uint32_t> first_met;                          // argument sets in order
    for (std::uint32_t k = 0; k < distinct.size(); ++k) {
        const std::uint32_t set = argument_set(distinct[k]);
        std::vector<std::uint32_t>& group = members[set];
        if (group.empty()) {
            first_met.push_back(set);
        }
        group.push_back(k);
    }
    std::vector<std::uint32_t> number(distinct.size());
    std::uint32_t next = 0;
    for (const std::uint32_t set : first_met) {
        ArgumentGroup group;
        for (std::size_t j = 0; j < kNutationArgumentCount; ++j) {
            if ((set >> j) & 1u) {
                group.arguments[group.argument_count++] = static_cast<std::uint8_t>(j);
            }
        }
        for (const std::uint32_t k : members[set]) {
            number[k] = next++;
            for (std::size_t j = 0; j < group.argument_count; ++j) {
                out.multipliers.push_back(static_cast<double>(distinct[k][group.arguments[j]]));
            }
        }
        group.combination_count = static_cast<std::uint32_t>(members[set].size());
        out.groups.push_back(group);
    }
    out.count = distinct.size();
    return number;
}

std::vector<SeriesRow> series_rows(const std::vector<NutationTerm>& terms,
                                   const std::vector<std::uint32_t>& row_combination,
                                   const std::vector<std::uint32_t>& number) {
    std::vector<SeriesRow> rows;
    rows.reserve(terms.size());
    for (std::size_t i = 0; i < terms.size(); ++i) {
        rows.push_back({terms[i].sin_coefficient, terms[i].cos_coefficient,
                        number[row_combination[i]]});
    }
    return rows;
}

// The 14 fundamental arguments (IERS Conventions 2003), radians; t in Julian
// centuries TT since J2000. The luni-solar arguments are left unreduced.
std::array<double, kNutationArgumentCount> fundamental_arguments(double t) {
    std::array<double, kNutationArgumentCount> f{};
    f[0] = (485868.249036 +
            t * (1717915923.2178 + t * (31.8792 + t * (0.051635 + t * (-0.0002447))))) *
           kArcsecondsToRadians;
    f[1] = (1287104.793048 +
            t * (129596581.0481 + t * (-0.5532 + t * (0.000136 + t * (-0.00001149))))) *
           kArcsecondsToRadians;
    f[2] = (335779.526232 +
            t * (1739527262.8478 + t * (-12.7512 + t * (-0.001037 + t * 0.00000417)))) *
           kArcsecondsToRadians;
    f[3] = (1072260.703692 +
            t * (1602961601.209 + t * (-6.3706 + t * (0.006593 + t * (-0.00003169))))) *
           kArcsecondsToRadians;
    f[4] = (450160.398036 +
            t * (-6962890.5431 + t * (7.4722 + t * (0.007702 + t * (-0.00005939))))) *
           kArcsecondsToRadians;
    f[5] = fmod_reduce_radians(4.402608842 + 2608.7903141574 * t);
    f[6] = fmod_reduce_radians(3.176146697 + 1021.3285546211 * t);
    f[7] = fmod_reduce_radians(1.753470314 + 628.3075849991 * t);
    f[8] = fmod_reduce_radians(6.203480913 + 334.06124267 * t);
    f[9] = fmod_reduce_radians(0.599546497 + 52.9690962641 * t);
    f[10] = fmod_reduce_radians(0.874016757 + 21.329910496 * t);
    f[11] = fmod_reduce_radians(5.481293872 + 7.4781598567 * t);
    f[12] = fmod_reduce_radians(5.311886287 + 3.8133035638 * t);
    f[13] = fmod_reduce_radians((0.02438175 + 0.00000538691 * t) * t);
    return f;
}

// One row's term: cos_coefficient cos(arg) + sin_coefficient sin(arg), times
// t for a row of order t^1. Microarcseconds.
inline double row_term(const SeriesRow& row, const double* sin_cos, bool of_order_t, double t) {
    const double* sc = sin_cos + 2 * static_cast<std::size_t>(row.combination);
    double value = row.cos_coefficient * sc[1] + row.sin_coefficient * sc[0];
    if (of_order_t) {
        value *= t;
    }
    return value;
}

// The sums over both tables, each in row order, from row j0_count on of order
// t^1. The two running sums do not depend on each other, so they advance in one
// loop: each addition waits only on the previous one of its own table.
NutationAngles sum_tables(const NutationSeries& series, const double* sin_cos, double t) {
    const SeriesRow* longitude = series.longitude_rows.data();
    const SeriesRow* obliquity = series.obliquity_rows.data();
    const std::size_t longitude_count = series.longitude_rows.size();
    const std::size_t obliquity_count = series.obliquity_rows.size();
    const std::uint64_t longitude_j0 = series.longitude_j0_count;
    const std::uint64_t obliquity_j0 = series.obliquity_j0_count;
    const std::size_t common = std::min(longitude_count, obliquity_count);
    double dpsi = 0.0;
    double deps = 0.0;
    for (std::size_t i = 0; i < common; ++i) {
        dpsi += row_term(longitude[i], sin_cos, i >= longitude_j0, t);
        deps += row_term(obliquity[i], sin_cos, i >= obliquity_j0, t);
    }
    for (std::size_t i = common; i < longitude_count; ++i) {
        dpsi += row_term(longitude[i], sin_cos, i >= longitude_j0, t);
    }
    for (std::size_t i = common; i < obliquity_count; ++i) {
        deps += row_term(obliquity[i], sin_cos, i >= obliquity_j0, t);
    }
    return {dpsi, deps};
}

// The arguments of one group's combinations into every other place of `out`
// (advanced past them), from its multipliers (`multiplier`, advanced too): the
// sum from 0.0 of each multiplier times its fundamental argument, in ascending
// argument order. N, the number of multipliers, is fixed per instance, so the
// group's fundamental arguments stay in registers and the sum is unrolled.
using FundamentalArguments = std::array<double, kNutationArgumentCount>;

template <std::size_t N>
void group_arguments(const ArgumentGroup& group, const FundamentalArguments& f,
                     const double*& multiplier, double*& out) {
    double g[N > 0 ? N : 1];
    for (std::size_t j = 0; j < N; ++j) {
        g[j] = f[group.arguments[j]];
    }
    const double* m = multiplier;
    double* o = out;
    for (std::uint32_t k = 0; k < group.combination_count; ++k) {
        double argument = 0.0;
#pragma GCC unroll 14
        for (std::size_t j = 0; j < N; ++j) {
            argument += m[j] * g[j];
        }
        m += N;
        *o = argument;
        o += 2;
    }
    multiplier = m;
    out = o;
}

using GroupArguments = void (*)(const ArgumentGroup&, const FundamentalArguments&,
                                const double*&, double*&);

template <std::size_t... N>
constexpr std::array<GroupArguments, sizeof...(N)> group_argument_table(std::index_sequence<N...>) {
    return {&group_arguments<N>...};
}

// group_arguments by number of multipliers, 0 to 14.
constexpr std::array<GroupArguments, kNutationArgumentCount + 1> kGroupArguments =
    group_argument_table(std::make_index_sequence<kNutationArgumentCount + 1>());

// Each combination's argument into sin_cos[2 k] of combination k.
void combination_arguments(const ArgumentCombinations& combinations,
                           const FundamentalArguments& f, double* sin_cos) {
    const double* multiplier = combinations.multipliers.data();
    double* out = sin_cos;
    for (const ArgumentGroup& group : combinations.groups) {
        kGroupArguments[group.argument_count](group, f, multiplier, out);
    }
}

// The row-by-row sum with every multiplier of the row, zeros included. Used
// when a fundamental argument is not finite: 0 x inf is then NaN, which the
// sparse combinations would leave out.
double sum_table_dense(const std::vector<NutationTerm>& terms, std::uint64_t j0_count,
                       const std::array<double, kNutationArgumentCount>& f, double t) {
    double sum = 0.0;
    const std::size_t n = terms.size();
    for (std::size_t i = 0; i < n; ++i) {
        const NutationTerm& term = terms[i];
        double argument = 0.0;
        for (std::size_t j = 0; j < term.argument_count; ++j) {
            argument += static_cast<double>(term.multipliers[j]) * f[j];
        }
        double value = term.cos_coefficient * std::cos(argument) +
                       term.sin_coefficient * std::sin(argument);
        if (i >= j0_count) {
            value *= t;
        }
        sum += value;
    }
    return sum;
}

NutationAngles evaluate_series(const NutationSeries& series, double jd_tt) {
    const double t = julian_centuries_since_j2000(jd_tt);
    const std::array<double, kNutationArgumentCount> f = fundamental_arguments(t);

    bool finite = true;
    for (const double x : f) {
        finite = finite && std::isfinite(x);
    }
    if (!finite) {
        return {sum_table_dense(series.longitude_terms, series.longitude_j0_count, f, t) *
                    kMicroarcsecondsToRadians,
                sum_table_dense(series.obliquity_terms, series.obliquity_j0_count, f, t) *
                    kMicroarcsecondsToRadians};
    }

    const std::size_t combination_count = series.combinations.count;
    if (t_sin_cos.size() < 2 * combination_count) {
        t_sin_cos.resize(2 * combination_count);
    }
    double* sin_cos = t_sin_cos.data();
    combination_arguments(series.combinations, f, sin_cos);
    for (std::size_t k = 0; k < combination_count; ++k) {
        const double argument = sin_cos[2 * k];
        sin_cos[2 * k] = std::sin(argument);
        sin_cos[2 * k + 1] = std::cos(argument);
    }

    const NutationAngles sums = sum_tables(series, sin_cos, t);
    return {sums.dpsi * kMicroarcsecondsToRadians, sums.deps * kMicroarcsecondsToRadians};
}

}  // namespace

void set_nutation_2000a_tables(std::vector<NutationTerm> ls_terms,
                               std::vector<NutationTerm> pl_terms,
                               std::uint64_t ls_j0_count, std::uint64_t pl_j0_count) {
    validate_table(ls_terms, ls_j0_count, "longitude");
    validate_table(pl_terms, pl_j0_count, "obliquity");

    auto series = std::make_shared<NutationSeries>();
    std::map<Multipliers, std::uint32_t> seen;
    std::vector<Multipliers> distinct;
    const std::vector<std::uint32_t> longitude_combination = index_rows(ls_terms, seen, distinct);
    const std::vector<std::uint32_t> obliquity_combination = index_rows(pl_terms, seen, distinct);
    const std::vector<std::uint32_t> number = group_combinations(distinct, series->combinations);
    series->longitude_rows = series_rows(ls_terms, longitude_combination, number);
    series->obliquity_rows = series_rows(pl_terms, obliquity_combination, number);
    series->longitude_terms = std::move(ls_terms);
    series->obliquity_terms = std::move(pl_terms);
    series->longitude_j0_count = ls_j0_count;
    series->obliquity_j0_count = pl_j0_count;

    const std::lock_guard<std::mutex> lock(g_registration_mutex);
    const std::uint64_t generation = g_generation.load(std::memory_order_relaxed) + 1;
    series->generation = generation;
    g_series.store(std::shared_ptr<const NutationSeries>(std::move(series)));
    g_generation.store(generation, std::memory_order_release);
}

NutationAngles nutation_2000r06(double jd_tt) {
    // A hit needs no reference to the series: an entry of the current
    // generation was computed by the current series.
    const std::uint64_t current = g_generation.load(std::memory_order_acquire);
    NutationThreadCache& cache = t_cache;
    if (current != 0) {
        for (const NutationThreadCacheEntry& entry : cache.entries) {
            if (entry.jd_tt == jd_tt && entry.generation == current) {
                return {entry.dpsi, entry.deps};
            }
        }
    }

    const std::shared_ptr<const NutationSeries> series = g_series.load();
    if (!series) {
        throw std::runtime_error("Native IERS 2000_R06 nutation tables are not registered");
    }
    const NutationAngles angles = evaluate_series(*series, jd_tt);
    cache.entries[cache.cursor] = {jd_tt, series->generation, angles.dpsi, angles.deps};
    cache.cursor = (cache.cursor + 1) % kThreadCacheSize;
    return angles;
}

NutationAngles nutation_2000r06_degrees(double jd_tt) {
    const NutationAngles radians = nutation_2000r06(jd_tt);
    return NutationAngles{radians.dpsi * kRadToDeg, radians.deps * kRadToDeg};
}

bool nutation_2000r06_series_ready() {
    return g_generation.load(std::memory_order_acquire) != 0;
}

std::size_t nutation_2000r06_argument_count() {
    const std::shared_ptr<const NutationSeries> series = g_series.load();
    return series ? series->combinations.count : 0;
}

}  // namespace tavri::native
