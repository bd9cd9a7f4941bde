/*
 * Registers read_daf_catalog, which checks the path, reads the DAF file with the interpreter lock
 * released, and builds the catalog dict after taking the lock back.
 */
#include <pybind11/pybind11.h>

#include "ephemeris/bind_converters.hpp"
#include "ephemeris/daf_reader.hpp"
#include "module/argument_readers.hpp"
#include "module/registration.hpp"

namespace tavri::native {

namespace py = pybind11;

void register_daf_catalog(py::module_& m) {
    m.def(
        "read_daf_catalog",
        [](const std::string& path) {
            convert::file_path_argument(path, "read_daf_catalog");
            DafFileInfo info;
            {
                // Only the file read sits inside this scope; the dict conversion needs the lock.
                py::gil_scoped_release release;
                info = read_daf_file(path);
            }
            return convert::daf_catalog_to_dict(info);
        },
        py::arg("path"));
}

}  // namespace tavri::native
