// Bindings of the penumbral clearance scanner. Construction and size keep the
// interpreter lock; a scan releases it for all of its work, checks included.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <utility>
#include <vector>

#include "module/registration.hpp"
#include "module/result_builders.hpp"
#include "module/type_casters.hpp"
#include "penumbra/clearance_scanner.hpp"

namespace tavri::native {

namespace {

// An argument of the scanner's constructor.
template <typename Parameter, convert::FixedName Argument>
using ScannerArgument = convert::Named<Parameter, "PenumbralClearanceScanner", Argument>;

}  // namespace

// Registers the scan result and the scanner. The constructor and size run with the interpreter
// lock held, so a std::invalid_argument from the constructor's checks reaches Python through
// pybind11's default translation as ValueError.
void register_clearance_scanner(py::module_& m) {
    using Bracket = std::array<double, 3>;
    py::class_<PenumbralClearanceScan> scan(m, "PenumbralClearanceScan");
    scan.def_readonly("sampled_maximum", &PenumbralClearanceScan::sampled_maximum);
    convert::def_built_property(
        scan, "local_maximum_brackets", [](const PenumbralClearanceScan& result) {
            const std::vector<Bracket>& brackets = result.local_maximum_brackets;
            // Each bracket becomes its own list of three epochs (previous, maximum, next), in the
            // order the scan found them.
            return convert::shown_as<std::vector<Bracket>>(convert::records_to_list(
                brackets.data(), brackets.size(), [](const Bracket& bracket) {
                    return convert::doubles_to_list(bracket.data(), bracket.size());
                }));
        });

    py::class_<PenumbralClearanceScanner>(m, "PenumbralClearanceScanner")
        .def(py::init([](ScannerArgument<convert::DoubleList, "epochs"> epochs,
                         const ScannerArgument<convert::List<std::array<double, 8>>,
                                               "shadow_rows">& shadow_rows) {
                 // The epochs are moved into the scanner and the rows converted from their
                 // 8-number layout before the constructor runs. The conversion checks nothing, so
                 // a malformed row is reported by the constructor's validation.
                 return PenumbralClearanceScanner(
                     std::move(epochs.values),
                     penumbral_shadow_rows_from_values(shadow_rows.values));
             }),
             py::arg("epochs"), py::arg("shadow_rows"))
        .def("size", &PenumbralClearanceScanner::size)
        .def(
            "scan",
            [](const PenumbralClearanceScanner& scanner, const std::array<double, 3>& site,
               double witness_epoch, const std::array<double, 8>& witness_shadow_row) {
                // The call guard releases the lock for this whole body, so the witness row's
                // conversion and every check of scan run without it. The site array is split into
                // x, y and z in that order.
                return scanner.scan(site[0], site[1], site[2], witness_epoch,
                                    penumbral_shadow_row_from_values(witness_shadow_row));
            },
            py::arg("site_xyz_itrf_km"), py::arg("witness_epoch"), py::arg("witness_shadow_row"),
            py::call_guard<py::gil_scoped_release>());
}

}  // namespace tavri::native
