/*
 * Evaluates polynomials by Horner's rule and the Lagrange form, forms compensated dot products,
 * and interpolates SPK type 13 state tables. spk_type13_record checks the matrix shape, runs
 * check_type13_table, then passes raw pointers to spk_type13_interpolate. That function picks the
 * window and builds doubled nodes in TDB seconds, then calls hermite_coordinate once per axis to
 * fill one position and one velocity of the output. spk_type13_interpolate checks only its sizes
 * and jd, so sorted finite epochs and six rows per epoch must come from the caller.
 */
#include "numerics/interpolation.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "math/constants.hpp"

namespace tavri::native {

namespace {

// Type 13 windows hold a few states; the working arrays of windows up to this
// many states live on the stack, larger ones on the heap.
constexpr std::size_t kStackWindowStates = 32;

// Converts a Julian date to seconds past kJ2000Jd, the time scale of the Hermite nodes, so node
// differences are in seconds and match velocities given in km/s.
inline double tdb_seconds_past_j2000(double jd) { return (jd - kJ2000Jd) * kSecondsPerDay; }

// c carries the rounding error lost by the previous addition and is taken off the next product
// before it is added; the product a * b itself is rounded once and not compensated.
inline void kahan_step(double a, double b, double& sum, double& c) {
    const double y = a * b - c;
    const double t = sum + y;
    c = (t - sum) - y;
    sum = t;
}

// Newton coefficients a_0 .. a_{2W-1} of the Hermite polynomial of coordinate i
// on the doubled nodes z, then the Newton form and its derivative at T.
// diff is scratch of 2W doubles; coeffs receives the 2W coefficients.
void hermite_coordinate(const double* states, std::size_t epoch_count, std::size_t start,
                        std::size_t window, std::size_t i, const double* z, double T,
                        double* diff, double* coeffs, double& position, double& velocity) {
    const std::size_t nodes = 2 * window;
    const double* pos = states + i * epoch_count + start;
    const double* vel = states + (i + 3) * epoch_count + start;
    // First divided differences: a doubled node gives the velocity (km/s),
    // consecutive distinct nodes the difference quotient of the positions.
    for (std::size_t k = 0; k + 1 < nodes; ++k) {
        // Nodes come in pairs, z[2m] = z[2m+1] = epoch of state m, so an even k spans a repeated
        // node whose quotient is the velocity, and an odd k spans states m and m+1. Example W = 2:
        // diff = {v0, (p1 - p0) / (t1 - t0), v1}.
        const std::size_t m = k / 2;
        if (k % 2 == 0) {
            diff[k] = vel[m];
        } else {
            diff[k] = (pos[m + 1] - pos[m]) / (z[k + 1] - z[k]);
        }
    }
    coeffs[0] = pos[0];
    coeffs[1] = diff[0];
    // Higher orders in place: entry m of order l reads entries m and m+1 of
    // order l-1, and entry m+1 is overwritten only after entry m.
    for (std::size_t l = 2; l < nodes; ++l) {
        for (std::size_t m = 0; m + l < nodes; ++m) {
            diff[m] = (diff[m + 1] - diff[m]) / (z[m + l] - z[m]);
        }
        coeffs[l] = diff[0];
    }
    // Nested evaluation of the Newton form from the highest coefficient: u is the polynomial so
    // far, and v, updated from the old u before u changes, is its derivative in T by the product
    // rule; at j = 0 they are the value and slope at T.
    double u = coeffs[nodes - 1];
    double v = 0.0;
    for (std::size_t j = nodes - 1; j-- > 0;) {
        const double w = T - z[j];
        v = v * w + u;
        u = u * w + coeffs[j];
    }
    position = u;
    // T is in seconds, so the slope is in km/s; the factor turns it into km/day.
    velocity = v * kSecondsPerDay;
}

[[noreturn]] void type13_table_fail(const std::string& prefix, const char* text) {
    throw std::invalid_argument(prefix + text);
}

}  // namespace

// Four steps per pass only cut loop overhead; the multiply-adds run in the same order as in the
// single-step loop, so results are identical. Example {1, 2, 3} at x = 2: b = 3, then 8, then 17.
double horner(const std::vector<double>& coefficients, double x) {
    const double* c = coefficients.data();
    std::size_t i = coefficients.size();
    double b = 0.0;
    while (i >= 4) {
        b = b * x + c[i - 1];
        b = b * x + c[i - 2];
        b = b * x + c[i - 3];
        b = b * x + c[i - 4];
        i -= 4;
    }
    while (i > 0) {
        b = b * x + c[i - 1];
        --i;
    }
    return b;
}

// Direct O(n^2) evaluation; with no points the sum stays 0.
double lagrange_interpolate(const std::vector<double>& x_points,
                            const std::vector<double>& y_points, double x) {
    if (x_points.size() != y_points.size()) {
        throw std::runtime_error("Lagrange points must have same size");
    }
    const std::size_t n = x_points.size();
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        double term = y_points[i];
        for (std::size_t j = 0; j < n; ++j) {
            if (j != i) {
                term = term * ((x - x_points[j]) / (x_points[i] - x_points[j]));
            }
        }
        sum = sum + term;
    }
    return sum;
}

void spk_type13_interpolate(const double* epochs, const double* states,
                            std::uint64_t epoch_count, std::uint64_t window_size, double jd,
                            double* out) {
    if (epoch_count == 0 || window_size == 0 || window_size > epoch_count || !std::isfinite(jd)) {
        throw std::invalid_argument(
            "SPK type-13 interpolation requires a finite epoch and a window in [1, state_count]");
    }
    const std::size_t n = epoch_count;
    const std::size_t w = window_size;
    // First epoch not less than jd; n when all are less.
    const std::size_t k = static_cast<std::size_t>(std::lower_bound(epochs, epochs + n, jd) - epochs);
    std::size_t start = k >= w / 2 ? k - w / 2 : 0;
    if (start + w > n) {
        start = n - w;
    }

    const std::size_t nodes = 2 * w;
    // z, diff and coeffs need 3 * nodes doubles; the stack array covers that up to
    // kStackWindowStates states, and heap_buffer owns memory only for larger windows and must live
    // until the calls below end.
    double stack_buffer[3 * 2 * kStackWindowStates];
    std::vector<double> heap_buffer;
    double* buffer = stack_buffer;
    if (w > kStackWindowStates) {
        heap_buffer.resize(3 * nodes);
        buffer = heap_buffer.data();
    }
    double* z = buffer;
    double* diff = buffer + nodes;
    double* coeffs = buffer + 2 * nodes;
    for (std::size_t m = 0; m < w; ++m) {
        const double t = tdb_seconds_past_j2000(epochs[start + m]);
        z[2 * m] = t;
        z[2 * m + 1] = t;
    }
    const double T = tdb_seconds_past_j2000(jd);
    // Coordinate i reads rows i and i + 3; z is shared by all axes while diff and coeffs are
    // overwritten on each call.
    for (std::size_t i = 0; i < 3; ++i) {
        hermite_coordinate(states, n, start, w, i, z, T, diff, coeffs, out[i], out[i + 3]);
    }
}

void check_type13_table(const std::string& prefix, const std::vector<double>& epochs,
                        const std::vector<double>& states, std::uint64_t window_size) {
    if (epochs.empty() || window_size < 1 || window_size > epochs.size()) {
        type13_table_fail(prefix, ": window must be in [1, epoch_count]");
    }
    // A size 6n + r with 0 < r < 6 passes the quotient test, so the remainder test is needed too.
    if (states.size() / 6 != epochs.size() || states.size() % 6 != 0) {
        type13_table_fail(prefix, ": states must contain six rows per epoch");
    }
    for (std::size_t i = 0; i < epochs.size(); ++i) {
        // The negated comparison also rejects NaN and equal neighbours; equal epochs would make
        // the position quotient in hermite_coordinate divide by zero.
        if (!std::isfinite(epochs[i]) || (i > 0 && !(epochs[i] > epochs[i - 1]))) {
            type13_table_fail(prefix, ": epochs must be finite and strictly increasing");
        }
    }
    for (const double s : states) {
        if (!std::isfinite(s)) {
            type13_table_fail(prefix, ": states must be finite");
        }
    }
}

std::array<double, 6> spk_type13_record(const std::vector<double>& epochs,
                                        const DoubleMatrix& states, std::uint64_t window_size,
                                        double jd) {
    const std::size_t n = epochs.size();
    // The shape test runs first, so a wrongly shaped matrix gets this message rather than one of
    // the table's.
    if (states.rows != 6 || states.cols != n) {
        throw std::invalid_argument("Type13 states must have shape (6, epoch_count)");
    }
    check_type13_table("spk_type13_record", epochs, states.values, window_size);
    std::array<double, 6> out{};
    spk_type13_interpolate(epochs.data(), states.values.data(), n, window_size, jd, out.data());
    return out;
}

double compensated_dot(const std::vector<double>& a, const std::vector<double>& b) {
    const std::size_t n = a.size();
    const double* pa = a.data();
    const double* pb = b.data();
    double sum = 0.0;
    double c = 0.0;
    std::size_t i = 0;
    // The unrolled loop calls kahan_step in the same order as a plain loop, so the result does not
    // depend on n mod 4.
    for (; i + 4 <= n; i += 4) {
        kahan_step(pa[i], pb[i], sum, c);
        kahan_step(pa[i + 1], pb[i + 1], sum, c);
        kahan_step(pa[i + 2], pb[i + 2], sum, c);
        kahan_step(pa[i + 3], pb[i + 3], sum, c);
    }
    for (; i < n; ++i) {
        kahan_step(pa[i], pb[i], sum, c);
    }
    return sum;
}

}  // namespace tavri::native
