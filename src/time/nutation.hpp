// IERS 2000/R06 nutation from tables registered at run time.
//
// The tables (IERS Conventions 2010, tables 5.3a and 5.3b) are handed over by
// the library's Python layer through set_nutation_2000a_tables and published
// process-wide as one immutable series. nutation_2000r06 evaluates the current
// series with a per-thread cache of the eight most recent results.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavri::native {

// Nutation in longitude (dpsi) and in obliquity (deps), radians.
struct NutationAngles {
    double dpsi = 0.0;
    double deps = 0.0;
};

// Number of fundamental arguments: l, l', F, D, Om, the mean longitudes of
// Mercury to Neptune, and the general precession in longitude p_A.
inline constexpr std::size_t kNutationArgumentCount = 14;

// One row of a nutation table.
struct NutationTerm {
    double sin_coefficient = 0.0;  // microarcseconds, multiplies sin(argument)
    double cos_coefficient = 0.0;  // microarcseconds, multiplies cos(argument)
    // Multipliers of the fundamental arguments in the order above; entries at
    // and past argument_count are 0.
    std::array<std::int32_t, kNutationArgumentCount> multipliers{};
    std::uint64_t argument_count = 0;  // 1 to 14: how many multipliers the row gave
};

// Validates the two tables and publishes them as the current series; the
// first j0_count rows of a table are terms of order t^0, every later row a term
// of order t^1. Checks, longitude table first, each raising
// std::invalid_argument "<name> nutation table is empty", "<name> j=0 count
// exceeds table size" or "<name> term has invalid argument count" with <name>
// "longitude" or "obliquity". A failure leaves the current series and its
// generation unchanged.
void set_nutation_2000a_tables(std::vector<NutationTerm> ls_terms,
                               std::vector<NutationTerm> pl_terms,
                               std::uint64_t ls_j0_count, std::uint64_t pl_j0_count);

// Nutation at a Julian date TT, radians. Repeated epochs are answered by the
// calling thread's cache of its eight most recent results under the current
// series. Throws std::runtime_error "Native IERS 2000_R06 nutation tables are
// not registered" before the first registration.
NutationAngles nutation_2000r06(double jd_tt);

// nutation_2000r06 with both angles converted to degrees (times
// 57.29577951308232): the pair the Python function nutation_2000a returns.
// Throws as nutation_2000r06 does.
NutationAngles nutation_2000r06_degrees(double jd_tt);

// Whether a series has been registered.
bool nutation_2000r06_series_ready();

// Number of distinct arguments of the current series: the distinct multiplier
// arrays of its rows (both tables together), whose sine and cosine an
// evaluation computes once each; 0 before the first registration.
std::size_t nutation_2000r06_argument_count();

}  // namespace tavri::native
