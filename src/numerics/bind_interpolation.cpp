/*
 * Registers the Horner, Lagrange and spk_type13_record bindings, keeping the interpreter lock
 * throughout. Each binding converts its sequences into vectors or a matrix, labelled with the
 * binding's name, and passes them with the scalar arguments to the functions of
 * numerics/interpolation.hpp. The results go back as a float or, for spk_type13_record, a list.
 */
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <vector>

#include "math/bind_converters.hpp"
#include "module/argument_readers.hpp"
#include "module/registration.hpp"
#include "module/result_builders.hpp"
#include "numerics/interpolation.hpp"

namespace tavri::native {

namespace py = pybind11;

void register_horner_lagrange(py::module_& m) {
    m.def(
        "horner",
        [](const py::sequence& coeffs, double x) {
            // The converted vector is a temporary, passed straight to horner along with x, and the
            // returned double becomes a Python float.
            return horner(
                convert::sequence_to_double_vector(coeffs, "horner", "Horner coefficients"), x);
        },
        py::arg("coeffs"), py::arg("x"));

    m.def(
        "lagrange_interpolate",
        [](const py::sequence& x_pts, const py::sequence& y_pts, double x) {
            // Both point lists are converted separately; any check that their lengths match is
            // left to lagrange_interpolate.
            const std::vector<double> xs =
                convert::sequence_to_double_vector(x_pts, "lagrange_interpolate",
                                                   "Lagrange x points");
            const std::vector<double> ys =
                convert::sequence_to_double_vector(y_pts, "lagrange_interpolate",
                                                   "Lagrange y points");
            return lagrange_interpolate(xs, ys, x);
        },
        py::arg("x_pts"), py::arg("y_pts"), py::arg("x"));
}

void register_type13_record(py::module_& m) {
    m.def(
        "spk_type13_record",
        [](const py::sequence& epochs, const py::sequence& states, std::uint64_t window_size,
           double jd) {
            const std::vector<double> epoch_values =
                convert::sequence_to_double_vector(epochs, "spk_type13_record", "Type13 epochs");
            // Rows of the state table are read as a DoubleMatrix, alongside the epochs and
            // window_size.
            const DoubleMatrix state_table =
                convert::sequence_to_double_matrix(states, "spk_type13_record", "Type13 states");
            // The result is a fixed six-element array, so the returned list always has six floats.
            const std::array<double, 6> out =
                spk_type13_record(epoch_values, state_table, window_size, jd);
            return convert::doubles_to_list(out.data(), out.size());
        },
        py::arg("epochs"), py::arg("states"), py::arg("window_size"), py::arg("jd"));
}

}  // namespace tavri::native
