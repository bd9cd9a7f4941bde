/*
 * Exposes mean_obliquity_p03 to Python with a docstring, taking a Julian date in TT as jd_tt.
 */
#include <pybind11/pybind11.h>

#include "module/registration.hpp"
#include "time/obliquity.hpp"

namespace tavri::native {

namespace py = pybind11;

void register_mean_obliquity(py::module_& m) {
    m.def("mean_obliquity_p03", &mean_obliquity_p03, "IAU 2006 Mean Obliquity (P03 model).",
          py::arg("jd_tt"));
}

}  // namespace tavri::native
