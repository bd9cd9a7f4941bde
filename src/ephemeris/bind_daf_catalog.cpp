#include <pybind11/pybind11.h>

#include "ephemeris/bind_catalog_dict.hpp"
#include "ephemeris/daf_reader.hpp"
#include "module/convert.hpp"
#include "module/registration.hpp"

namespace tavri::native {

namespace py = pybind11;

py::dict daf_catalog_to_dict(const DafFileInfo& catalog) {
    py::dict out;
    out["locidw"] = py::str(catalog.locidw);
    out["locfmt"] = py::str(catalog.locfmt);
    out["nd"] = py::int_(catalog.nd);
    out["ni"] = py::int_(catalog.ni);
    out["fward"] = py::int_(catalog.fward);
    out["bward"] = py::int_(catalog.bward);
    out["free"] = py::int_(catalog.free);
    out["little_endian"] = py::bool_(catalog.little_endian);
    py::list summaries;
    for (const DafSummary& summary : catalog.summaries) {
        py::tuple descriptor(summary.dc.size() + summary.ic.size());
        std::size_t index = 0;
        for (const double value : summary.dc) {
            descriptor[index++] = py::float_(value);
        }
        for (const std::int32_t value : summary.ic) {
            descriptor[index++] = py::int_(value);
        }
        py::dict entry;
        entry["name"] = py::bytes(summary.name);
        entry["descriptor"] = std::move(descriptor);
        summaries.append(std::move(entry));
    }
    out["summaries"] = std::move(summaries);
    return out;
}

void register_daf_catalog(py::module_& m) {
    m.def(
        "read_daf_catalog",
        [](const std::string& path) {
            convert::file_path_argument(path);
            DafFileInfo info;
            {
                py::gil_scoped_release release;
                info = read_daf_file(path);
            }
            return daf_catalog_to_dict(info);
        },
        py::arg("path"));
}

}  // namespace tavri::native
