// Bindings of the eclipse and syzygy-candidate searches and of Event. Every
// search releases the interpreter lock while it runs. Event is registered
// after the searches, so they return a plain list, built once the lock is
// back.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <utility>
#include <vector>

#include "events/eclipses.hpp"
#include "math/bind_converters.hpp"
#include "module/registration.hpp"
#include "module/result_builders.hpp"
#include "module/type_casters.hpp"

namespace tavri::native {

namespace {

using EvaluatorHandle = std::shared_ptr<IEvaluator>;

// Moves each Event into its own Python object; this touches Python state, so callers reach it only
// after their release scope has ended and the lock is held again.
py::list event_list(std::vector<Event>&& events) {
    py::list out;
    for (Event& event : events) out.append(py::cast(std::move(event)));
    return out;
}

// The solar (new moon) and lunar (full moon) candidate searches differ only
// in the syzygy they look for.
auto syzygy_candidates_binding(bool lunar) {
    // Captures lunar by value, so the two registered closures stay independent.
    return [lunar](const EvaluatorHandle& sun, const EvaluatorHandle& moon, double jd_start_tt,
                   double jd_end_tt, double max_separation_deg, double step_days) {
        std::vector<double> jds;
        {
            py::gil_scoped_release release;
            // Throws std::invalid_argument for an empty handle, non-finite bounds, a separation
            // outside (0, 10] degrees or a step outside (0, 5] days; a span shorter than two steps
            // gives no candidates, e.g. 2 .. 5 with step 2, since 4 > 3.
            jds = find_syzygy_candidates(sun, moon, jd_start_tt, jd_end_tt, lunar,
                                         max_separation_deg, step_days);
        }
        return convert::shown_as<std::vector<double>>(convert::double_vector_to_list(jds));
    };
}

}  // namespace

void register_eclipses(py::module_& m) {
    m.def(
        "find_solar_eclipses",
        [](const EvaluatorHandle& sun, const EvaluatorHandle& moon, double jd_start,
           double jd_end, double r_sun_km, double r_moon_km, double dt_days) {
            std::vector<Event> events;
            {
                // The lock comes back when this block ends, before event_list builds Python
                // objects.
                py::gil_scoped_release release;
                // Both searches throw std::invalid_argument when a handle is empty; a syzygy root
                // becomes an event only if the overlap limit exceeds the least separation near it.
                events = find_solar_eclipses(sun, moon, jd_start, jd_end, r_sun_km, r_moon_km,
                                             dt_days);
            }
            return event_list(std::move(events));
        },
        py::arg("sun"), py::arg("moon"), py::arg("jd_start"), py::arg("jd_end"),
        py::arg("r_sun_km"), py::arg("r_moon_km"), py::arg("dt_days"));
    m.def(
        "find_lunar_eclipses",
        [](const EvaluatorHandle& sun, const EvaluatorHandle& moon, double jd_start,
           double jd_end, double r_sun_km, double r_moon_km, double r_earth_km, double dt_days) {
            std::vector<Event> events;
            {
                py::gil_scoped_release release;
                // The lunar limit adds the Moon's parallax, enlarged by 1.01, and the Sun's
                // parallax to both discs' radii.
                events = find_lunar_eclipses(sun, moon, jd_start, jd_end, r_sun_km, r_moon_km,
                                             r_earth_km, dt_days);
            }
            return event_list(std::move(events));
        },
        py::arg("sun"), py::arg("moon"), py::arg("jd_start"), py::arg("jd_end"),
        py::arg("r_sun_km"), py::arg("r_moon_km"), py::arg("r_earth_km"), py::arg("dt_days"));
    // false looks for new moons; the defaults 3.0 and 2.0 lie inside the accepted ranges.
    m.def("find_solar_syzygy_candidates", syzygy_candidates_binding(false), py::arg("sun"),
          py::arg("moon"), py::arg("jd_start_tt"), py::arg("jd_end_tt"),
          py::arg("max_separation_deg") = 3.0, py::arg("step_days") = 2.0);
    m.def("find_lunar_syzygy_candidates", syzygy_candidates_binding(true), py::arg("sun"),
          py::arg("moon"), py::arg("jd_start_tt"), py::arg("jd_end_tt"),
          py::arg("max_separation_deg") = 3.0, py::arg("step_days") = 2.0);

    // Made only as results: no Python constructor.
    py::class_<Event> event(m, "Event");
    convert::def_text_property<"Event", "type">(event, &Event::type);
    // Unlike OccultationEvent, these fields are writable from Python.
    event.def_readwrite("t_mid", &Event::t_mid)
        .def_readwrite("t_start", &Event::t_start)
        .def_readwrite("t_end", &Event::t_end)
        .def_readwrite("value", &Event::value);
    convert::def_text_property<"Event", "description">(event, &Event::description);
}

}  // namespace tavri::native
