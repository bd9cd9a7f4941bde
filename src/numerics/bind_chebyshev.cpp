/*
 * Exposes the Chebyshev record evaluators to Python through pybind11. Each binding converts its
 * Python sequences into a DoubleMatrix, a DoubleCube or vectors with the convert helpers, passing
 * the binding's name and a label for the argument. It then calls the matching function of
 * numerics/chebyshev.hpp and turns the result back into a list or a (values, derivatives) tuple.
 * Only the bulk evaluator releases the interpreter lock around its computation, so its Python
 * arguments are all read before the release and its result objects are all built after it.
 */
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <vector>

#include "math/bind_converters.hpp"
#include "module/argument_readers.hpp"
#include "module/registration.hpp"
#include "module/result_builders.hpp"
#include "numerics/chebyshev.hpp"

namespace tavri::native {

namespace py = pybind11;

namespace {

// Pairs the two vectors as (values, derivatives), each as its own Python list, for the two binding
// variants that return derivatives.
py::tuple values_and_derivatives_to_tuple(const ChebyshevValuesAndDerivatives& result) {
    return convert::tuple_of(convert::double_vector_to_list(result.values),
                             convert::double_vector_to_list(result.derivatives));
}

}  // namespace

// Binds the uncached probe, so each Python call repeats the CPUID and XGETBV test instead of
// reading the value cached for the kernels.
void register_avx2_probe(py::module_& m) {
    m.def("_runtime_avx2_available", &_runtime_avx2_available);
}

void register_chebyshev_records(py::module_& m) {
    m.def(
        "spk_chebyshev_record",
        [](const py::sequence& coeff_record, double s) {
            // The record's rows are components and its columns are coefficients, highest degree
            // first; a malformed sequence fails here, labelled with this binding's name.
            const DoubleMatrix record = convert::sequence_to_double_matrix(
                coeff_record, "spk_chebyshev_record", "Evaluator coefficients");
            // Goes through chebyshev_record_values, which uses the scalar kernel only, even for
            // three rows.
            return convert::double_vector_to_list(chebyshev_record_values(record, s));
        },
        py::arg("coeff_record"), py::arg("s"));

    m.def(
        "spk_chebyshev_record_with_derivative",
        [](const py::sequence& coeff_record, double s, double derivative_scale) {
            const DoubleMatrix record = convert::sequence_to_double_matrix(
                coeff_record, "spk_chebyshev_record_with_derivative", "Evaluator coefficients");
            // Unlike the value-only binding, three rows may take the AVX2 kernel here, and
            // derivatives come back already multiplied by derivative_scale.
            return values_and_derivatives_to_tuple(
                chebyshev_record_values_and_derivatives(record, s, derivative_scale));
        },
        py::arg("coeff_record"), py::arg("s"), py::arg("derivative_scale"));

    m.def(
        "spk_chebyshev_series_record",
        [](const py::sequence& coefficients, std::int32_t record_index, double s) {
            // The whole cube is converted even though only one record is read; the index is
            // range-checked later, after conversion.
            const DoubleCube series = convert::sequence_to_double_cube(
                coefficients, "spk_chebyshev_series_record", "Series evaluator coefficients");
            return convert::double_vector_to_list(
                chebyshev_series_record_values(series, record_index, s));
        },
        py::arg("coefficients"), py::arg("record_index"), py::arg("s"));

    m.def(
        "spk_chebyshev_series_record_with_derivative",
        [](const py::sequence& coefficients, std::int32_t record_index, double s,
           double derivative_scale) {
            const DoubleCube series = convert::sequence_to_double_cube(
                coefficients, "spk_chebyshev_series_record_with_derivative",
                "Series evaluator coefficients");
            // An out-of-range record_index raises the runtime_error from
            // chebyshev_series_record_values_and_derivatives after the cube has been built.
            return values_and_derivatives_to_tuple(chebyshev_series_record_values_and_derivatives(
                series, record_index, s, derivative_scale));
        },
        py::arg("coefficients"), py::arg("record_index"), py::arg("s"),
        py::arg("derivative_scale"));

    m.def(
        "spk_chebyshev_series_bulk_evaluate",
        [](const py::sequence& coeff_series, const py::sequence& record_indices,
           const py::sequence& s_values, const py::sequence& derivative_scales,
           bool need_rates) -> py::tuple {
            constexpr const char* function = "spk_chebyshev_series_bulk_evaluate";
            // All four conversions run before the lock is released because they read Python
            // objects; the kernel afterwards touches only these C++ copies.
            const DoubleCube series = convert::sequence_to_double_cube(
                coeff_series, function, "Bulk evaluator coefficients");
            const std::vector<std::int32_t> indices = convert::sequence_to_int_vector(
                record_indices, function, "Bulk evaluator record indices");
            const std::vector<double> s =
                convert::sequence_to_double_vector(s_values, function, "Bulk evaluator s values");
            const std::vector<double> scales = convert::sequence_to_double_vector(
                derivative_scales, function, "Bulk evaluator derivative scales");
            ChebyshevBulkResult result;
            {
                // Other Python threads may run during the evaluation; an exception from the kernel
                // reacquires the lock as the guard unwinds.
                py::gil_scoped_release release;
                // Length mismatches and bad record indices throw from here, inside the released
                // section.
                result = chebyshev_series_bulk_evaluate(series, indices, s, scales, need_rates);
            }
            // The outer tuple is made under the same pause as the row lists, so
            // no collection walks the rows between the two.
            const convert::CollectorPause pause;
            py::list values =
                convert::double_matrix_to_nested_list(result.values, result.rows, result.cols);
            // Without rates, the derivatives vector is empty, so None stands in the second slot
            // instead of a nested list.
            if (!need_rates) {
                return convert::tuple_of(values, py::none());
            }
            // The derivatives use the same rows x cols shape as the values, one row per request.
            return convert::tuple_of(values, convert::double_matrix_to_nested_list(
                                                 result.derivatives, result.rows, result.cols));
        },
        py::arg("coeff_series"), py::arg("record_indices"), py::arg("s_values"),
        py::arg("derivative_scales"), py::arg("need_rates"));
}

}  // namespace tavri::native
