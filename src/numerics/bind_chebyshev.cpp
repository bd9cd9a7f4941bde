#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "module/convert.hpp"
#include "module/registration.hpp"
#include "numerics/chebyshev.hpp"

namespace tavri::native {

namespace py = pybind11;

namespace {

// Values of every row of a descending record at s, scalar kernel only.
std::vector<double> record_values(const double* record, std::size_t rows, std::size_t cols,
                                  double s) {
    std::vector<double> values(rows, 0.0);
    chebyshev_clenshaw_descending(record, cols, rows, s, values.data(), cols);
    return values;
}

// Values and derivatives d/ds * derivative_scale of a descending record at s,
// with the dispatching derivative kernel.
py::tuple record_values_and_derivatives(const double* record, std::size_t rows,
                                        std::size_t cols, double s, double derivative_scale) {
    std::vector<double> values(rows, 0.0);
    std::vector<double> derivatives(rows, 0.0);
    chebyshev_clenshaw_descending_with_derivative(record, cols, rows, s, values.data(),
                                                  derivatives.data(), cols);
    for (double& d : derivatives) {
        d *= derivative_scale;
    }
    return py::make_tuple(convert::double_vector_to_list(values),
                          convert::double_vector_to_list(derivatives));
}

const double* series_record(const DoubleCube& series, std::int32_t record_index) {
    if (record_index < 0 || static_cast<std::size_t>(record_index) >= series.outer) {
        throw std::runtime_error("Series evaluator record index is out of range");
    }
    return series.values.data() + static_cast<std::size_t>(record_index) * series.mid * series.inner;
}

}  // namespace

void register_avx2_probe(py::module_& m) {
    m.def("_runtime_avx2_available", &_runtime_avx2_available);
}

void register_chebyshev_records(py::module_& m) {
    m.def(
        "spk_chebyshev_record",
        [](const py::sequence& coeff_record, double s) {
            const DoubleMatrix record =
                convert::sequence_to_double_matrix(coeff_record, "Evaluator coefficients");
            return convert::double_vector_to_list(
                record_values(record.values.data(), record.rows, record.cols, s));
        },
        py::arg("coeff_record"), py::arg("s"));

    m.def(
        "spk_chebyshev_record_with_derivative",
        [](const py::sequence& coeff_record, double s, double derivative_scale) {
            const DoubleMatrix record =
                convert::sequence_to_double_matrix(coeff_record, "Evaluator coefficients");
            return record_values_and_derivatives(record.values.data(), record.rows, record.cols,
                                                 s, derivative_scale);
        },
        py::arg("coeff_record"), py::arg("s"), py::arg("derivative_scale"));

    m.def(
        "spk_chebyshev_series_record",
        [](const py::sequence& coefficients, std::int32_t record_index, double s) {
            const DoubleCube series =
                convert::sequence_to_double_cube(coefficients, "Series evaluator coefficients");
            const double* record = series_record(series, record_index);
            return convert::double_vector_to_list(
                record_values(record, series.mid, series.inner, s));
        },
        py::arg("coefficients"), py::arg("record_index"), py::arg("s"));

    m.def(
        "spk_chebyshev_series_record_with_derivative",
        [](const py::sequence& coefficients, std::int32_t record_index, double s,
           double derivative_scale) {
            const DoubleCube series =
                convert::sequence_to_double_cube(coefficients, "Series evaluator coefficients");
            const double* record = series_record(series, record_index);
            return record_values_and_derivatives(record, series.mid, series.inner, s,
                                                 derivative_scale);
        },
        py::arg("coefficients"), py::arg("record_index"), py::arg("s"),
        py::arg("derivative_scale"));

    m.def(
        "spk_chebyshev_series_bulk_evaluate",
        [](const py::sequence& coeff_series, const py::sequence& record_indices,
           const py::sequence& s_values, const py::sequence& derivative_scales,
           bool need_rates) -> py::tuple {
            const DoubleCube series =
                convert::sequence_to_double_cube(coeff_series, "Bulk evaluator coefficients");
            const std::vector<std::int32_t> indices =
                convert::sequence_to_int_vector(record_indices);
            const std::vector<double> s =
                convert::sequence_to_double_vector(s_values, "Bulk evaluator s values");
            const std::vector<double> scales = convert::sequence_to_double_vector(
                derivative_scales, "Bulk evaluator derivative scales");
            ChebyshevBulkResult result;
            {
                py::gil_scoped_release release;
                result = chebyshev_series_bulk_evaluate(series, indices, s, scales, need_rates);
            }
            py::list values =
                convert::double_matrix_to_nested_list(result.values, result.rows, result.cols);
            if (!need_rates) {
                return py::make_tuple(values, py::none());
            }
            return py::make_tuple(values, convert::double_matrix_to_nested_list(
                                              result.derivatives, result.rows, result.cols));
        },
        py::arg("coeff_series"), py::arg("record_indices"), py::arg("s_values"),
        py::arg("derivative_scales"), py::arg("need_rates"));
}

}  // namespace tavri::native
