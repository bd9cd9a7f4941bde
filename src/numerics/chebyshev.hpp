// Chebyshev series of the first kind, sum of c_k T_k(x) for k = 0 .. n-1, as
// SPK types 2 and 3 and PCK type 2 store them: Clenshaw kernels for all
// components of one record at one normalised argument x, with or without the
// derivative d/dx, in both storage orders, and a three-component AVX2 kernel.
//
// Layout: component i has coefficient_count consecutive doubles starting at
// coefficients[i * stride]. Descending order stores c_{n-1} first and c_0 last
// (the order of the Python record functions); ascending order stores c_0 first
// (the order of the SPK file).
//
// The kernels do not map time to x and do not scale derivatives to time units;
// x is not range-tested. They allocate nothing, never throw, read only the
// component_count * coefficients of the record and write only component_count
// doubles to each output.
//
// Pure functions, reentrant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "math/arrays.hpp"

namespace tavri::native {

// Values of component_count components at x, descending order. Scalar always:
// a caller that wants the vector path tests for three components and
// cached_runtime_avx2_available() and calls chebyshev3_avx2_descending.
// Writes nothing when coefficient_count or component_count is 0.
void chebyshev_clenshaw_descending(const double* coefficients, std::uint64_t coefficient_count,
                                   std::uint64_t component_count, double x, double* values,
                                   std::uint64_t stride);

// Values at x, ascending order. Three components take the AVX2 kernel when the
// processor has it.
void chebyshev_clenshaw_ascending(const double* coefficients, std::uint64_t coefficient_count,
                                  std::uint64_t component_count, double x, double* values,
                                  std::uint64_t stride);

// Values and derivatives d/dx at x, descending order; three components take the
// AVX2 kernel when the processor has it.
void chebyshev_clenshaw_descending_with_derivative(const double* coefficients,
                                                   std::uint64_t coefficient_count,
                                                   std::uint64_t component_count, double x,
                                                   double* values, double* derivatives,
                                                   std::uint64_t stride);

// Values and derivatives d/dx at x, ascending order; three components take the
// AVX2 kernel when the processor has it.
void chebyshev_clenshaw_ascending_with_derivative(const double* coefficients,
                                                  std::uint64_t coefficient_count,
                                                  std::uint64_t component_count, double x,
                                                  double* values, double* derivatives,
                                                  std::uint64_t stride);

// The AVX2 kernel for exactly three components: values[0..2] and, when
// derivatives is not null, derivatives[0..2]. ascending: 0 descending, 1
// ascending. Requires a processor with AVX2 (the caller tests
// cached_runtime_avx2_available()); writes nothing when coefficient_count is 0.
// Its value recurrence adds c_k
// after subtracting b2, so it may differ from the scalar kernels in the last bit.
void chebyshev3_avx2(const double* coefficients, std::uint64_t coefficient_count, double x,
                     double* values, double* derivatives, std::uint64_t stride, int ascending);

void chebyshev3_avx2_descending(const double* coefficients, std::uint64_t coefficient_count,
                                double x, double* values, std::uint64_t stride);
void chebyshev3_avx2_ascending(const double* coefficients, std::uint64_t coefficient_count,
                               double x, double* values, std::uint64_t stride);
void chebyshev3_avx2_descending_with_derivative(const double* coefficients,
                                                std::uint64_t coefficient_count, double x,
                                                double* values, double* derivatives,
                                                std::uint64_t stride);
void chebyshev3_avx2_ascending_with_derivative(const double* coefficients,
                                               std::uint64_t coefficient_count, double x,
                                               double* values, double* derivatives,
                                               std::uint64_t stride);

// Processor test, made afresh on every call: CPUID leaf 0 reports leaf 7,
// leaf 1 reports OSXSAVE and AVX, XGETBV shows the SSE and AVX register state
// enabled by the operating system, and leaf 7 reports AVX2.
bool _runtime_avx2_available();

// The same test made once per process: a processor's features cannot change
// while it runs, and CPUID under a hypervisor costs far more than one record
// evaluation. The dispatching kernels use this one.
bool cached_runtime_avx2_available();

// The record functions of Python, on records whose components are stored
// highest degree first (component i is row i of a DoubleMatrix record, or
// the mid rows of one record of a DoubleCube series).
struct ChebyshevValuesAndDerivatives {
    std::vector<double> values;
    std::vector<double> derivatives;  // d/ds times the caller's derivative scale
};

// spk_chebyshev_record's work: every row of `record` at s with
// chebyshev_clenshaw_descending (never the vector path).
std::vector<double> chebyshev_record_values(const DoubleMatrix& record, double s);

// spk_chebyshev_record_with_derivative's work: values and d/ds of every row at
// s with chebyshev_clenshaw_descending_with_derivative (three rows take the
// AVX2 kernel when the processor has it), each derivative multiplied by
// derivative_scale.
ChebyshevValuesAndDerivatives chebyshev_record_values_and_derivatives(const DoubleMatrix& record,
                                                                      double s,
                                                                      double derivative_scale);

// spk_chebyshev_series_record's and ..._with_derivative's work: as the two
// above on record `record_index` of `series`. Both throw std::runtime_error
// "Series evaluator record index is out of range" unless 0 <= record_index <
// series.outer.
std::vector<double> chebyshev_series_record_values(const DoubleCube& series,
                                                   std::int32_t record_index, double s);
ChebyshevValuesAndDerivatives chebyshev_series_record_values_and_derivatives(
    const DoubleCube& series, std::int32_t record_index, double s, double derivative_scale);

// spk_chebyshev_series_bulk_evaluate's work: N requests (record index, s,
// derivative scale) against one record series (records x components x
// coefficients, descending). values and, with need_rates, derivatives are
// N x components, row-major; derivatives stays empty without need_rates.
struct ChebyshevBulkResult {
    std::vector<double> values;
    std::vector<double> derivatives;
    std::size_t rows = 0;
    std::size_t cols = 0;
};

// Throws std::runtime_error "Bulk evaluator workload arrays must have matching
// length" when s_values or derivative_scales differ in length from
// record_indices, and "Bulk evaluator record index is out of range" at the
// first request whose index is not a record of the series.
ChebyshevBulkResult chebyshev_series_bulk_evaluate(const DoubleCube& series,
                                                   const std::vector<std::int32_t>& record_indices,
                                                   const std::vector<double>& s_values,
                                                   const std::vector<double>& derivative_scales,
                                                   bool need_rates);

}  // namespace tavri::native
