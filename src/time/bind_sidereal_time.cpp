/*
 * Exposes Earth rotation angle, Greenwich mean sidereal time and apparent sidereal time, each from
 * a UT Julian date; the last also needs nutation in longitude and obliquity.
 */
#include <pybind11/pybind11.h>

#include "module/registration.hpp"
#include "time/sidereal_time.hpp"

namespace tavri::native {

namespace py = pybind11;

void register_sidereal_time(py::module_& m) {
    m.def("earth_rotation_angle", &earth_rotation_angle, py::arg("jd_ut"));
    m.def("greenwich_mean_sidereal_time", &greenwich_mean_sidereal_time, py::arg("jd_ut"));
    m.def("apparent_sidereal_time", &apparent_sidereal_time, py::arg("jd_ut"),
          py::arg("nutation_longitude"), py::arg("obliquity"));
}

}  // namespace tavri::native
