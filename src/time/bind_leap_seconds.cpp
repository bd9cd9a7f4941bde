/*
 * Exposes kernel loading and the UTC to ET conversion, which throws until a load has succeeded;
 * the path passes convert::file_path_argument, given the function name, first.
 */
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>

#include "module/argument_readers.hpp"
#include "module/registration.hpp"
#include "time/leap_seconds.hpp"

namespace tavri::native {

namespace py = pybind11;

void register_leap_seconds(py::module_& m) {
    m.def(
        "load_naif_lsk",
        [](const std::string& path) {
            load_naif_lsk(convert::file_path_argument(path, "load_naif_lsk"));
        },
        py::arg("path"));
    m.def("jd_utc_to_et_seconds_past_j2000", &jd_utc_to_et_seconds_past_j2000,
          py::arg("jd_utc"));
}

}  // namespace tavri::native
