/*
 * Binds CubicSmoothingSpline as a Python class. The constructor takes x and y through Named list
 * converters tagged with the class name, moving the converted vectors into the spline. The three
 * getters share one template, values_of, that calls a member getter through a pointer and converts
 * the returned vector to a Python list. evaluate is bound directly with the argument name target.
 */
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "module/registration.hpp"
#include "module/result_builders.hpp"
#include "module/type_casters.hpp"
#include "numerics/smoothing_spline.hpp"

namespace tavri::native {

namespace py = pybind11;

namespace {

// A list of the spline's constructor.
template <convert::FixedName Argument>
using SplineValues = convert::Named<convert::DoubleList, "CubicSmoothingSpline", Argument>;

// A getter of the spline's values as the list of floats Python receives.
template <std::vector<double> (CubicSmoothingSpline::*Getter)() const>
convert::Shown<std::vector<double>> values_of(const CubicSmoothingSpline& spline) {
    // The getter returns its vector by value, so the list is built from that copy.
    return convert::shown_as<std::vector<double>>(
        convert::double_vector_to_list((spline.*Getter)()));
}

}  // namespace

void register_smoothing_spline(py::module_& m) {
    py::class_<CubicSmoothingSpline>(m, "CubicSmoothingSpline")
        .def(py::init([](SplineValues<"x"> x, SplineValues<"y"> y, double p) {
                 // Moving the converted vectors hands their storage to the spline without another
                 // copy of the data.
                 return CubicSmoothingSpline(std::move(x.values), std::move(y.values), p);
             }),
             py::arg("x"), py::arg("y"), py::arg("p"))
        .def("evaluate", &CubicSmoothingSpline::evaluate, py::arg("target"))
        .def("get_knots", &values_of<&CubicSmoothingSpline::get_knots>)
        .def("get_y_hat", &values_of<&CubicSmoothingSpline::get_y_hat>)
        .def("get_M", &values_of<&CubicSmoothingSpline::get_M>);
}

}  // namespace tavri::native
