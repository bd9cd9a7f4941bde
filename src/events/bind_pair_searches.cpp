// Bindings of the pair searches. Every argument is positional; the interpreter
// lock is released for the whole search and the roots come back as a list.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "events/pair_searches.hpp"
#include "module/registration.hpp"
#include "module/result_builders.hpp"

namespace tavri::native {

void register_find_aspects_to_longitude(py::module_& m) {
    m.def("find_aspects_to_longitude",
          convert::float_list_binding<true>(&find_aspects_to_longitude));
}

void register_pair_searches(py::module_& m) {
    m.def("find_conjunctions", convert::float_list_binding<true>(&find_conjunctions));
    m.def("find_aspects", convert::float_list_binding<true>(&find_aspects));
    m.def("find_stations", convert::float_list_binding<true>(&find_stations));
    m.def("find_ingresses", convert::float_list_binding<true>(&find_ingresses));
}

}  // namespace tavri::native
