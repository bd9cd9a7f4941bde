#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "module/registration.hpp"
#include "numerics/interval_enclosure.hpp"

namespace tavri::native {

namespace py = pybind11;

void register_chebyshev_enclosure(py::module_& m) {
    m.def("_quorvel_chebyshev_enclosure", &quorvel_chebyshev_enclosure, py::arg("coefficients"),
          py::arg("argument"), py::arg("centered"),
          "Private exact-schedule interval Chebyshev value/derivative recurrence.");
}

}  // namespace tavri::native
