// Bindings of the chart angles. The four angle functions keep the interpreter
// lock (a few trigonometric calls); reduce_local_angles releases it for the
// whole computation and returns its seven values as a tuple, built once the
// lock is retaken.
#include <pybind11/pybind11.h>

#include "astrology/local_angles.hpp"
#include "module/registration.hpp"
#include "module/result_builders.hpp"

namespace tavri::native {

void register_local_angles(py::module_& m) {
    m.def("mc_from_armc", &mc_from_armc, py::arg("armc"), py::arg("obliquity"));
    m.def("asc_from_armc", &asc_from_armc, py::arg("armc"), py::arg("obliquity"), py::arg("lat"));
    m.def("vertex_from_armc", &vertex_from_armc, py::arg("armc"), py::arg("obliquity"),
          py::arg("lat"));
    m.def("east_point_from_armc", &east_point_from_armc, py::arg("armc"), py::arg("obliquity"));
    m.def(
        "reduce_local_angles",
        [](double jd_ut, double jd_tt, double lat, double lon) {
            LocalAngles a;
            {
                py::gil_scoped_release release;
                a = reduce_local_angles(jd_ut, jd_tt, lat, lon);
            }
            return convert::tuple_of(a.armc, a.obliquity, a.nutation_longitude, a.mc, a.asc,
                                     a.vertex, a.east_point);
        },
        py::arg("jd_ut"), py::arg("jd_tt"), py::arg("lat"), py::arg("lon"));
}

}  // namespace tavri::native
