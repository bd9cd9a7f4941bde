// Binding of calculate_houses_cusps: the empty code is refused with the lock
// held, the cusps are computed with it released, and the list is built once
// it is retaken.
#include <pybind11/pybind11.h>

#include <string>

#include "astrology/house_cusps.hpp"
#include "module/registration.hpp"
#include "module/result_builders.hpp"

namespace tavri::native {

void register_house_cusps(py::module_& m) {
    m.def(
        "calculate_houses_cusps",
        [](double armc, double obliquity, double lat, double asc, double mc,
           const std::string& system) {
            require_house_system_code(system);
            HouseCusps cusps;
            {
                py::gil_scoped_release release;
                cusps = calculate_houses_cusps(armc, obliquity, lat, asc, mc, system);
            }
            return convert::doubles_to_list(cusps.data(), cusps.size());
        },
        py::arg("armc"), py::arg("obliquity"), py::arg("lat"), py::arg("asc"), py::arg("mc"),
        py::arg("system"));
}

}  // namespace tavri::native
