#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "module/registration.hpp"
#include "numerics/smoothing_spline.hpp"

namespace tavri::native {

namespace py = pybind11;

void register_smoothing_spline(py::module_& m) {
    py::class_<CubicSmoothingSpline>(m, "CubicSmoothingSpline")
        .def(py::init<std::vector<double>, std::vector<double>, double>(), py::arg("x"),
             py::arg("y"), py::arg("p"))
        .def("evaluate", &CubicSmoothingSpline::evaluate, py::arg("target"))
        .def("get_knots", &CubicSmoothingSpline::get_knots)
        .def("get_y_hat", &CubicSmoothingSpline::get_y_hat)
        .def("get_M", &CubicSmoothingSpline::get_M);
}

}  // namespace tavri::native
