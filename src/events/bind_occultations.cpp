// Bindings of the occultation search and its result record. The search takes
// its evaluators by reference (None does not match) and releases the
// interpreter lock while it runs.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <vector>

#include "events/occultations.hpp"
#include "module/registration.hpp"
#include "module/result_builders.hpp"

namespace tavri::native {

void register_occultations(py::module_& m) {
    // Made only as results: no Python constructor.
    py::class_<OccultationEvent>(m, "OccultationEvent")
        .def_readonly("t_mid", &OccultationEvent::t_mid)
        .def_readonly("separation_min", &OccultationEvent::separation_min)
        .def_readonly("t_start", &OccultationEvent::t_start)
        .def_readonly("t_end", &OccultationEvent::t_end)
        .def_readonly("is_total", &OccultationEvent::is_total);

    m.def(
        "find_occultations",
        [](IEvaluator& target1, double r1_km, IEvaluator& target2, double r2_km,
           IEvaluator& observer, double a, double b, double dt) {
            std::vector<OccultationEvent> events;
            {
                py::gil_scoped_release release;
                events = find_occultations(target1, r1_km, target2, r2_km, observer, a, b, dt);
            }
            return convert::instances_to_list(events);
        },
        py::arg("target1"), py::arg("r1_km"), py::arg("target2"), py::arg("r2_km"),
        py::arg("observer"), py::arg("a"), py::arg("b"), py::arg("dt"));
}

}  // namespace tavri::native
