/*
 * Binds the interval Chebyshev enclosure to Python. The coefficient list arrives through a Named
 * converter carrying the binding and argument names, and the seven-element argument through
 * pybind11's fixed-size array caster. The function's pair of centered differential forms is
 * rebuilt as a tuple of two (bounds list, flag) tuples.
 */
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <utility>
#include <vector>

#include "module/registration.hpp"
#include "module/result_builders.hpp"
#include "module/type_casters.hpp"
#include "numerics/interval_enclosure.hpp"

namespace tavri::native {

namespace py = pybind11;

namespace {

using Enclosure = std::pair<CenteredDifferentialForm, CenteredDifferentialForm>;

// ([the seven bounds], centered flag).
py::tuple form_to_tuple(const CenteredDifferentialForm& form) {
    // form.first supplies the bounds through data() and size(); form.second is passed on unchanged
    // as the flag.
    return convert::tuple_of(convert::doubles_to_list(form.first.data(), form.first.size()),
                             form.second);
}

}  // namespace

void register_chebyshev_enclosure(py::module_& m) {
    m.def(
        "_quorvel_chebyshev_enclosure",
        [](const convert::Named<convert::DoubleList, "_quorvel_chebyshev_enclosure",
                                "coefficients">& coefficients,
           const std::array<double, 7>& argument, bool centered) {
            // The pair's first and second forms stay in that order in the returned tuple.
            const Enclosure enclosure =
                quorvel_chebyshev_enclosure(coefficients.values, argument, centered);
            // shown_as takes Enclosure as its type parameter while wrapping the tuple built here.
            return convert::shown_as<Enclosure>(
                convert::tuple_of(form_to_tuple(enclosure.first), form_to_tuple(enclosure.second)));
        },
        py::arg("coefficients"), py::arg("argument"), py::arg("centered"),
        "Private exact-schedule interval Chebyshev value/derivative recurrence.");
}

}  // namespace tavri::native
