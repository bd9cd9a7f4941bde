// Polynomial evaluation and interpolation: Horner's rule, the Lagrange form,
// the Hermite interpolation of SPK data type 13, and a dot product with
// compensated (Kahan) summation.
//
// Type 13 model (NAIF SPK Required Reading, data type 13, Hermite
// interpolation with unequal time steps): each coordinate is the Hermite
// polynomial of degree 2W - 1 through the positions and velocities of W
// consecutive states, built by Newton's divided differences on doubled nodes
// (Burden and Faires, Numerical Analysis, "Hermite interpolation") and evaluated with its
// derivative in the Newton form. The window begins W / 2 states (integer
// division) before the first epoch at or after the requested one, moved
// inwards at the ends of the table.
//
// Pure functions, reentrant.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "math/arrays.hpp"

namespace tavri::native {

// c_0 + c_1 x + ... + c_{n-1} x^(n-1) by Horner's rule, b = b * x + c_i from
// i = n-1 down to 0 starting at b = 0 (0 for no coefficients).
double horner(const std::vector<double>& coefficients, double x);

// The Lagrange polynomial through (x_points[i], y_points[i]) evaluated at x:
// the sum over i of y_i times the product over j != i of (x - x_j) / (x_i - x_j),
// in index order. Equal abscissae are not refused (the quotient becomes
// infinite or NaN). Throws std::runtime_error "Lagrange points must have same
// size" when the two lengths differ.
double lagrange_interpolate(const std::vector<double>& x_points,
                            const std::vector<double>& y_points, double x);

// SPK type 13 interpolation at jd (Julian date TDB) over a table of
// epoch_count states: epochs[k] are Julian dates TDB, strictly increasing;
// states is 6 x epoch_count row-major (rows x, y, z in km, then vx, vy, vz in
// km/s), so row r at epoch k is states[r * epoch_count + k]. The window of
// window_size consecutive states around jd is shifted inwards at the ends of
// the table (epochs outside it are extrapolated). Each coordinate is the
// Hermite polynomial through the window's positions and velocities, in TDB
// seconds past J2000. out: x, y, z (km), vx, vy, vz (km/day).
// Throws std::invalid_argument "SPK type-13 interpolation requires a finite
// epoch and a window in [1, state_count]" when epoch_count or window_size is 0,
// window_size > epoch_count or jd is not finite. Checks nothing of the table.
void spk_type13_interpolate(const double* epochs, const double* states,
                            std::uint64_t epoch_count, std::uint64_t window_size, double jd,
                            double* out);

// The checks of an SPK type 13 state table (epochs as above, states 6 x
// epoch count, window_size the states per interpolation), in this order, each
// std::invalid_argument with `prefix` in front of its text:
// ": window must be in [1, epoch_count]" unless 1 <= window_size <= the epoch
// count; ": states must contain six rows per epoch" unless states holds six
// values per epoch; ": epochs must be finite and strictly increasing";
// ": states must be finite". The segment evaluators and spk_type13_record
// share it.
void check_type13_table(const std::string& prefix, const std::vector<double>& epochs,
                        const std::vector<double>& states, std::uint64_t window_size);

// spk_type13_record's work: states must be 6 x epochs.size() (else
// std::invalid_argument "Type13 states must have shape (6, epoch_count)"), then
// check_type13_table with the prefix "spk_type13_record", then
// spk_type13_interpolate at jd.
std::array<double, 6> spk_type13_record(const std::vector<double>& epochs,
                                        const DoubleMatrix& states, std::uint64_t window_size,
                                        double jd);

// Sum of a[i] * b[i] over the length of a (b at least as long), each product
// rounded once, summed with Kahan compensation; 0 for an empty a.
double compensated_dot(const std::vector<double>& a, const std::vector<double>& b);

}  // namespace tavri::native
