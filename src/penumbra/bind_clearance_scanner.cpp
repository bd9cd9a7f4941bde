// Bindings of the penumbral clearance scanner. Construction and size keep the
// interpreter lock; a scan releases it for all of its work, checks included.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <utility>
#include <vector>

#include "module/registration.hpp"
#include "penumbra/clearance_scanner.hpp"

namespace tavri::native {

void register_clearance_scanner(py::module_& m) {
    py::class_<PenumbralClearanceScan>(m, "PenumbralClearanceScan")
        .def_readonly("sampled_maximum", &PenumbralClearanceScan::sampled_maximum)
        .def_readonly("local_maximum_brackets", &PenumbralClearanceScan::local_maximum_brackets);

    py::class_<PenumbralClearanceScanner>(m, "PenumbralClearanceScanner")
        .def(py::init([](std::vector<double> epochs,
                         const std::vector<std::array<double, 8>>& shadow_rows) {
                 return PenumbralClearanceScanner(std::move(epochs),
                                                  penumbral_shadow_rows_from_values(shadow_rows));
             }),
             py::arg("epochs"), py::arg("shadow_rows"))
        .def("size", &PenumbralClearanceScanner::size)
        .def(
            "scan",
            [](const PenumbralClearanceScanner& scanner, const std::array<double, 3>& site,
               double witness_epoch, const std::array<double, 8>& witness_shadow_row) {
                return scanner.scan(site[0], site[1], site[2], witness_epoch,
                                    penumbral_shadow_row_from_values(witness_shadow_row));
            },
            py::arg("site_xyz_itrf_km"), py::arg("witness_epoch"), py::arg("witness_shadow_row"),
            py::call_guard<py::gil_scoped_release>());
}

}  // namespace tavri::native
