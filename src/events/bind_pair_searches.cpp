// Bindings of the pair searches. Every argument is positional; the interpreter
// lock is released for the whole search and the roots come back as a list.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "events/pair_searches.hpp"
#include "module/registration.hpp"

namespace tavri::native {

void register_find_aspects_to_longitude(py::module_& m) {
    m.def("find_aspects_to_longitude", &find_aspects_to_longitude,
          py::call_guard<py::gil_scoped_release>());
}

void register_pair_searches(py::module_& m) {
    m.def("find_conjunctions", &find_conjunctions, py::call_guard<py::gil_scoped_release>());
    m.def("find_aspects", &find_aspects, py::call_guard<py::gil_scoped_release>());
    m.def("find_stations", &find_stations, py::call_guard<py::gil_scoped_release>());
    m.def("find_ingresses", &find_ingresses, py::call_guard<py::gil_scoped_release>());
}

}  // namespace tavri::native
