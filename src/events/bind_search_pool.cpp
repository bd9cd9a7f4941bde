// Bindings of EventType, SearchResult and SearchPool. The add methods keep the
// interpreter lock; run copies the task list while it holds the lock and
// releases it for the searches, so tasks added by another thread meanwhile
// never touch the list the run reads.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <vector>

#include "events/search_pool.hpp"
#include "module/registration.hpp"
#include "module/result_builders.hpp"

namespace tavri::native {

void register_search_pool(py::module_& m) {
    {
        // No class carries a docstring, the enumeration included.
        py::options options;
        options.disable_enum_members_docstring();
        py::enum_<EventType>(m, "EventType")
            .value("STATION", EventType::STATION)
            .value("INGRESS", EventType::INGRESS)
            .value("OCCULTATION", EventType::OCCULTATION)
            .export_values();
    }

    // Made only as results: no Python constructor.
    py::class_<SearchResult>(m, "SearchResult")
        .def_readonly("type", &SearchResult::type)
        .def_readonly("jd", &SearchResult::jd)
        .def_readonly("description", &SearchResult::description)
        .def_readonly("value", &SearchResult::value);

    py::class_<SearchPool>(m, "SearchPool")
        .def(py::init<>())
        .def("add_station_task", &SearchPool::add_station_task)
        .def("add_ingress_task", &SearchPool::add_ingress_task)
        .def("add_occultation_task", &SearchPool::add_occultation_task)
        .def(
            "run",
            [](const SearchPool& pool, double a, double b, double dt) {
                const std::vector<SearchTask> tasks = pool.snapshot();
                std::vector<SearchResult> results;
                {
                    py::gil_scoped_release release;
                    results = run_search_tasks(tasks, a, b, dt);
                }
                return convert::instances_to_list(results);
            },
            py::arg("a"), py::arg("b"), py::arg("dt") = 0.5);
}

}  // namespace tavri::native
