/*
 * Evaluates Chebyshev series by Clenshaw's recurrence, with one scalar kernel per storage order
 * and an AVX2 kernel for exactly three components. The dispatching entry points send
 * three-component work to AVX2 only when the cached processor test passes; the plain descending
 * value path always stays scalar. The record, series and bulk functions find each record's offset
 * and range-check its index. They fill zero-initialised outputs through the descending kernels and
 * multiply derivatives by the caller's scale afterwards, since the kernels return d/dx only.
 */
#include "numerics/chebyshev.hpp"

#include <cpuid.h>
#include <immintrin.h>

#include <cstddef>
#include <stdexcept>

namespace tavri::native {

namespace {

// One Clenshaw step for the coefficient c_k: b = (t * b1 + c_k) - b2.
inline void value_step(double t, double ck, double& b1, double& b2) {
    // With t = 2x this is b_k = 2x b_{k+1} - b_{k+2} + c_k, where b1 holds b_{k+1} and b2 holds
    // b_{k+2}.
    const double b = (t * b1 + ck) - b2;
    b2 = b1;
    b1 = b;
}

// One Clenshaw step with the derivative; the derivative recurrence reads b1
// before the value step updates it: d = (t * d1 - d2) + (b1 + b1).
inline void value_derivative_step(double t, double ck, double& b1, double& b2, double& d1,
                                  double& d2) {
    // Differentiating b_k gives d_k = 2x d_{k+1} - d_{k+2} + 2 b_{k+1}, so b1 must still be
    // b_{k+1}; updating the value first would feed in b_k instead.
    const double d = (t * d1 - d2) + (b1 + b1);
    d2 = d1;
    d1 = d;
    value_step(t, ck, b1, b2);
}

// One component of n >= 1 coefficients. The loop over k = n-1 .. 1 reads
// c[0] .. c[n-2] in descending order and c[n-1] .. c[1] in ascending order;
// c0 is c[n-1] or c[0]. Unrolled by four; the unrolled steps are the plain
// loop's steps in the plain loop's order.
template <bool kAscending>
inline double clenshaw_value(const double* c, std::uint64_t n, double x) {
    // 2x is formed once by addition and reused at every step; the final step uses x itself.
    const double t = x + x;
    double b1 = 0.0;
    double b2 = 0.0;
    // Requires n >= 1: with n = 0 this would wrap to the largest uint64, so the wrappers return
    // before calling.
    const std::uint64_t steps = n - 1;
    std::uint64_t j = 0;
    if constexpr (kAscending) {
        // Ascending storage holds c_k at index k, so the top degree sits at c[steps] and is read
        // first.
        for (; j + 4 <= steps; j += 4) {
            value_step(t, c[steps - j], b1, b2);
            value_step(t, c[steps - j - 1], b1, b2);
            value_step(t, c[steps - j - 2], b1, b2);
            value_step(t, c[steps - j - 3], b1, b2);
        }
        for (; j < steps; ++j) {
            value_step(t, c[steps - j], b1, b2);
        }
        // Worked example with n = 3: the steps give b2 = c2 and b1 = 2x c2 + c1, so the value is
        // x(2x c2 + c1) + c0 - c2 = c2 T2 + c1 T1 + c0.
        return (x * b1 + c[0]) - b2;
    } else {
        // Descending storage puts c_{n-1} at index 0, so a forward walk meets degrees n-1 down to
        // 1.
        for (; j + 4 <= steps; j += 4) {
            value_step(t, c[j], b1, b2);
            value_step(t, c[j + 1], b1, b2);
            value_step(t, c[j + 2], b1, b2);
            value_step(t, c[j + 3], b1, b2);
        }
        for (; j < steps; ++j) {
            value_step(t, c[j], b1, b2);
        }
        // c[steps] is c[n-1], which holds c_0 in descending order.
        return (x * b1 + c[steps]) - b2;
    }
}

template <bool kAscending>
inline void clenshaw_value_derivative(const double* c, std::uint64_t n, double x, double& value,
                                      double& derivative) {
    const double t = x + x;
    double b1 = 0.0;
    double b2 = 0.0;
    double d1 = 0.0;
    double d2 = 0.0;
    const std::uint64_t steps = n - 1;
    std::uint64_t j = 0;
    if constexpr (kAscending) {
        for (; j + 4 <= steps; j += 4) {
            value_derivative_step(t, c[steps - j], b1, b2, d1, d2);
            value_derivative_step(t, c[steps - j - 1], b1, b2, d1, d2);
            value_derivative_step(t, c[steps - j - 2], b1, b2, d1, d2);
            value_derivative_step(t, c[steps - j - 3], b1, b2, d1, d2);
        }
        for (; j < steps; ++j) {
            value_derivative_step(t, c[steps - j], b1, b2, d1, d2);
        }
        value = (x * b1 + c[0]) - b2;
    } else {
        for (; j + 4 <= steps; j += 4) {
            value_derivative_step(t, c[j], b1, b2, d1, d2);
            value_derivative_step(t, c[j + 1], b1, b2, d1, d2);
            value_derivative_step(t, c[j + 2], b1, b2, d1, d2);
            value_derivative_step(t, c[j + 3], b1, b2, d1, d2);
        }
        for (; j < steps; ++j) {
            value_derivative_step(t, c[j], b1, b2, d1, d2);
        }
        value = (x * b1 + c[steps]) - b2;
    }
    // For c = (c2, c1, c0) the steps end with d1 = 2 c2 and d2 = 0, so the derivative is 2x c2 +
    // 2x c2 + c1 = 4x c2 + c1, which is T2' = 4x times c2 plus c1.
    derivative = (x * d1 + b1) - d2;
}

template <bool kAscending>
void scalar_values(const double* coefficients, std::uint64_t n, std::uint64_t components, double x,
                   double* values, std::uint64_t stride) {
    // With no coefficients there is no c_0 to read, and the caller's values are left as they were.
    if (n == 0) {
        return;
    }
    for (std::uint64_t i = 0; i < components; ++i) {
        // Component i starts at coefficients + i * stride; with stride 13, component 2 starts at
        // offset 26.
        values[i] = clenshaw_value<kAscending>(coefficients + i * stride, n, x);
    }
}

template <bool kAscending>
void scalar_values_derivatives(const double* coefficients, std::uint64_t n,
                               std::uint64_t components, double x, double* values,
                               double* derivatives, std::uint64_t stride) {
    if (n == 0) {
        return;
    }
    for (std::uint64_t i = 0; i < components; ++i) {
        clenshaw_value_derivative<kAscending>(coefficients + i * stride, n, x, values[i],
                                              derivatives[i]);
    }
}

// Lanes 0, 1, 2 hold the degree-k coefficient of components 0, 1, 2; lane 3 is
// zero. Exactly three elements of the record are read.
__attribute__((target("avx2"))) inline __m256d gather3(const double* c, std::ptrdiff_t pos,
                                                       std::ptrdiff_t stride) {
    // _mm256_set_pd lists lanes from highest to lowest, so c[pos] lands in lane 0 and the zero in
    // lane 3.
    return _mm256_set_pd(0.0, c[pos + 2 * stride], c[pos + stride], c[pos]);
}

// Stores lanes 0 .. 2 only: the output holds three doubles.
__attribute__((target("avx2"))) inline void store3(double* out, __m256d v) {
    // _mm256_store_pd needs a 32-byte-aligned target, so the lanes go to aligned scratch and then
    // into the three outputs, leaving out[3] unwritten.
    alignas(32) double lanes[4];
    _mm256_store_pd(lanes, v);
    out[0] = lanes[0];
    out[1] = lanes[1];
    out[2] = lanes[2];
}

// pos walks the storage positions of degrees n-1 .. 1 by step (+1 descending,
// -1 ascending); pos0 is the position of c_0.
template <bool kWithDerivative>
__attribute__((target("avx2"))) inline void avx2_kernel(const double* c, std::uint64_t n, double x,
                                                        double* values, double* derivatives,
                                                        std::ptrdiff_t stride, std::ptrdiff_t pos,
                                                        std::ptrdiff_t step, std::ptrdiff_t pos0) {
    const __m256d xv = _mm256_set1_pd(x);
    const __m256d tv = _mm256_add_pd(xv, xv);
    __m256d b1 = _mm256_setzero_pd();
    __m256d b2 = _mm256_setzero_pd();
    __m256d d1 = _mm256_setzero_pd();
    __m256d d2 = _mm256_setzero_pd();
    // k is unsigned and only counts steps; with n = 1 the loop runs zero times and the result is
    // c_0 alone. n = 0 would wrap, which chebyshev3_avx2 prevents.
    for (std::uint64_t k = n - 1; k >= 1; --k, pos += step) {
        const __m256d ck = gather3(c, pos, stride);
        if constexpr (kWithDerivative) {
            // d = (t * d1 - d2) + 2 * b1, with the b1 of the previous step.
            const __m256d d =
                _mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(tv, d1), d2), _mm256_add_pd(b1, b1));
            d2 = d1;
            d1 = d;
        }
        // b = (t * b1 - b2) + c_k
        const __m256d b = _mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(tv, b1), b2), ck);
        b2 = b1;
        b1 = b;
    }
    // After the loop, pos has moved past degree 1, so c_0 is fetched separately from pos0.
    const __m256d c0 = gather3(c, pos0, stride);
    store3(values, _mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(xv, b1), b2), c0));
    if constexpr (kWithDerivative) {
        // Same f' = x d_1 - d_2 + b_1 as the scalar kernel, with the additions in a different
        // order.
        store3(derivatives, _mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(xv, d1), d2), b1));
    }
}

// CPUID leaf 0 returns the maximum basic leaf in EAX.
int max_basic_cpuid_leaf() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid(0, eax, ebx, ecx, edx);
    return static_cast<int>(eax);
}

// XCR0, the register state the operating system saves and restores.
std::uint64_t read_xcr0() {
    std::uint32_t eax = 0;
    std::uint32_t edx = 0;
    // XGETBV with ECX = 0 reads XCR0; it can only be executed when the OS has enabled XSAVE, which
    // is why the OSXSAVE bit is tested before this call.
    __asm__ volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
    return (static_cast<std::uint64_t>(edx) << 32) | eax;
}

}  // namespace

__attribute__((target("avx2"))) void chebyshev3_avx2(const double* coefficients,
                                                     std::uint64_t coefficient_count, double x,
                                                     double* values, double* derivatives,
                                                     std::uint64_t stride, int ascending) {
    // An empty record has no c_0 to read; like the scalar kernels, write nothing.
    if (coefficient_count == 0) {
        return;
    }
    const auto n = coefficient_count;
    const auto s = static_cast<std::ptrdiff_t>(stride);
    // Safe from wrapping because coefficient_count is nonzero here.
    const auto last = static_cast<std::ptrdiff_t>(n - 1);
    // Descending: degrees n-1 .. 1 sit at positions 0 .. n-2 and c_0 at n-1.
    // Ascending: degrees n-1 .. 1 sit at positions n-1 .. 1 and c_0 at 0.
    const std::ptrdiff_t pos = ascending ? last : 0;
    const std::ptrdiff_t step = ascending ? -1 : 1;
    const std::ptrdiff_t pos0 = ascending ? 0 : last;
    // A null derivatives pointer selects the value-only instantiation, which never writes through
    // derivatives.
    if (derivatives != nullptr) {
        avx2_kernel<true>(coefficients, n, x, values, derivatives, s, pos, step, pos0);
    } else {
        avx2_kernel<false>(coefficients, n, x, values, nullptr, s, pos, step, pos0);
    }
}

void chebyshev3_avx2_descending(const double* coefficients, std::uint64_t coefficient_count,
                                double x, double* values, std::uint64_t stride) {
    // The last argument chooses the order: 0 is descending, 1 ascending.
    chebyshev3_avx2(coefficients, coefficient_count, x, values, nullptr, stride, 0);
}

void chebyshev3_avx2_ascending(const double* coefficients, std::uint64_t coefficient_count,
                               double x, double* values, std::uint64_t stride) {
    chebyshev3_avx2(coefficients, coefficient_count, x, values, nullptr, stride, 1);
}

void chebyshev3_avx2_descending_with_derivative(const double* coefficients,
                                                std::uint64_t coefficient_count, double x,
                                                double* values, double* derivatives,
                                                std::uint64_t stride) {
    chebyshev3_avx2(coefficients, coefficient_count, x, values, derivatives, stride, 0);
}

void chebyshev3_avx2_ascending_with_derivative(const double* coefficients,
                                               std::uint64_t coefficient_count, double x,
                                               double* values, double* derivatives,
                                               std::uint64_t stride) {
    chebyshev3_avx2(coefficients, coefficient_count, x, values, derivatives, stride, 1);
}

void chebyshev_clenshaw_descending(const double* coefficients, std::uint64_t coefficient_count,
                                   std::uint64_t component_count, double x, double* values,
                                   std::uint64_t stride) {
    // No AVX2 dispatch here, unlike the other three entry points.
    scalar_values<false>(coefficients, coefficient_count, component_count, x, values, stride);
}

void chebyshev_clenshaw_ascending(const double* coefficients, std::uint64_t coefficient_count,
                                  std::uint64_t component_count, double x, double* values,
                                  std::uint64_t stride) {
    // Only exactly three components go to the vector kernel; six components, for example, take the
    // scalar loop even on an AVX2 processor.
    if (coefficient_count != 0 && component_count == 3 && cached_runtime_avx2_available()) {
        chebyshev3_avx2_ascending(coefficients, coefficient_count, x, values, stride);
        return;
    }
    scalar_values<true>(coefficients, coefficient_count, component_count, x, values, stride);
}

void chebyshev_clenshaw_descending_with_derivative(const double* coefficients,
                                                   std::uint64_t coefficient_count,
                                                   std::uint64_t component_count, double x,
                                                   double* values, double* derivatives,
                                                   std::uint64_t stride) {
    if (coefficient_count != 0 && component_count == 3 && cached_runtime_avx2_available()) {
        chebyshev3_avx2_descending_with_derivative(coefficients, coefficient_count, x, values,
                                                   derivatives, stride);
        return;
    }
    scalar_values_derivatives<false>(coefficients, coefficient_count, component_count, x, values,
                                     derivatives, stride);
}

void chebyshev_clenshaw_ascending_with_derivative(const double* coefficients,
                                                  std::uint64_t coefficient_count,
                                                  std::uint64_t component_count, double x,
                                                  double* values, double* derivatives,
                                                  std::uint64_t stride) {
    if (coefficient_count != 0 && component_count == 3 && cached_runtime_avx2_available()) {
        chebyshev3_avx2_ascending_with_derivative(coefficients, coefficient_count, x, values,
                                                  derivatives, stride);
        return;
    }
    scalar_values_derivatives<true>(coefficients, coefficient_count, component_count, x, values,
                                    derivatives, stride);
}

bool _runtime_avx2_available() {
    // AVX2 is reported in leaf 7, so a processor whose highest basic leaf is below 7 cannot
    // advertise it.
    if (max_basic_cpuid_leaf() < 7) {
        return false;
    }
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid(1, eax, ebx, ecx, edx);
    constexpr unsigned kOsxsave = 1u << 27;
    constexpr unsigned kAvx = 1u << 28;
    if ((ecx & kOsxsave) == 0 || (ecx & kAvx) == 0) {
        return false;
    }
    // XCR0 bit 1: SSE state, bit 2: AVX state.
    constexpr std::uint64_t kSseAvxState = 0x6;
    // Both the SSE and AVX state bits must be set; either one alone fails the test.
    if ((read_xcr0() & kSseAvxState) != kSseAvxState) {
        return false;
    }
    // Subleaf 0 of leaf 7 is requested explicitly, and AVX2 is bit 5 of EBX there.
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    constexpr unsigned kAvx2 = 1u << 5;
    return (ebx & kAvx2) != 0;
}

bool cached_runtime_avx2_available() {
    // A function-local static is initialised once, and C++ makes that initialisation thread-safe,
    // so concurrent first calls run the probe once.
    static const bool available = _runtime_avx2_available();
    return available;
}

namespace {

std::vector<double> descending_record_values(const double* record, std::size_t rows,
                                             std::size_t cols, double s) {
    // The zero fill is what an empty record returns, since the kernels write nothing when cols is
    // 0. Stride equals cols because each row is contiguous.
    std::vector<double> values(rows, 0.0);
    chebyshev_clenshaw_descending(record, cols, rows, s, values.data(), cols);
    return values;
}

ChebyshevValuesAndDerivatives descending_record_values_and_derivatives(
    const double* record, std::size_t rows, std::size_t cols, double s, double derivative_scale) {
    ChebyshevValuesAndDerivatives out;
    out.values.assign(rows, 0.0);
    out.derivatives.assign(rows, 0.0);
    // With three rows this may take the AVX2 kernel, so its values can differ in the last bit from
    // descending_record_values on the same record.
    chebyshev_clenshaw_descending_with_derivative(record, cols, rows, s, out.values.data(),
                                                  out.derivatives.data(), cols);
    // The kernel yields d/ds; scaling happens here because the kernels never scale derivatives.
    for (double& d : out.derivatives) {
        d *= derivative_scale;
    }
    return out;
}

const double* series_record(const DoubleCube& series, std::int32_t record_index) {
    // The negative test comes first because casting a negative index to size_t would wrap to a
    // huge value.
    if (record_index < 0 || static_cast<std::size_t>(record_index) >= series.outer) {
        throw std::runtime_error("Series evaluator record index is out of range");
    }
    // Records are mid * inner doubles apiece; with mid 3 and inner 13, record 2 starts at 78.
    return series.values.data() +
           static_cast<std::size_t>(record_index) * series.mid * series.inner;
}

}  // namespace

std::vector<double> chebyshev_record_values(const DoubleMatrix& record, double s) {
    return descending_record_values(record.values.data(), record.rows, record.cols, s);
}

ChebyshevValuesAndDerivatives chebyshev_record_values_and_derivatives(const DoubleMatrix& record,
                                                                      double s,
                                                                      double derivative_scale) {
    return descending_record_values_and_derivatives(record.values.data(), record.rows,
                                                    record.cols, s, derivative_scale);
}

std::vector<double> chebyshev_series_record_values(const DoubleCube& series,
                                                   std::int32_t record_index, double s) {
    // In a cube, mid is the component count and inner the coefficients per component.
    return descending_record_values(series_record(series, record_index), series.mid,
                                    series.inner, s);
}

ChebyshevValuesAndDerivatives chebyshev_series_record_values_and_derivatives(
    const DoubleCube& series, std::int32_t record_index, double s, double derivative_scale) {
    return descending_record_values_and_derivatives(series_record(series, record_index),
                                                    series.mid, series.inner, s,
                                                    derivative_scale);
}

ChebyshevBulkResult chebyshev_series_bulk_evaluate(const DoubleCube& series,
                                                   const std::vector<std::int32_t>& record_indices,
                                                   const std::vector<double>& s_values,
                                                   const std::vector<double>& derivative_scales,
                                                   bool need_rates) {
    const std::size_t count = record_indices.size();
    // The lengths are checked before any output is allocated.
    if (s_values.size() != count || derivative_scales.size() != count) {
        throw std::runtime_error("Bulk evaluator workload arrays must have matching length");
    }
    const std::size_t components = series.mid;
    const std::size_t coefficients = series.inner;
    const std::size_t record_size = components * coefficients;
    ChebyshevBulkResult result;
    result.rows = count;
    result.cols = components;
    // Outputs are zero-filled for the same reason as in descending_record_values: an empty
    // coefficient axis leaves them untouched.
    result.values.assign(count * components, 0.0);
    if (need_rates) {
        result.derivatives.assign(count * components, 0.0);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t r = record_indices[i];
        // A bad index throws mid-loop, and the partly filled local result is discarded with it.
        if (r < 0 || static_cast<std::size_t>(r) >= series.outer) {
            throw std::runtime_error("Bulk evaluator record index is out of range");
        }
        const double* record = series.values.data() + static_cast<std::size_t>(r) * record_size;
        double* values = result.values.data() + i * components;
        if (!need_rates) {
            // Within a record, components are contiguous, so the stride is the coefficient count.
            chebyshev_clenshaw_descending(record, coefficients, components, s_values[i], values,
                                          coefficients);
            continue;
        }
        double* derivatives = result.derivatives.data() + i * components;
        // The rate path may take the AVX2 kernel for three components, while the value-only path
        // above is always scalar.
        chebyshev_clenshaw_descending_with_derivative(record, coefficients, components,
                                                      s_values[i], values, derivatives,
                                                      coefficients);
        // Each request has its own scale, applied to all components of its row.
        const double scale = derivative_scales[i];
        for (std::size_t j = 0; j < components; ++j) {
            derivatives[j] *= scale;
        }
    }
    return result;
}

}  // namespace tavri::native
