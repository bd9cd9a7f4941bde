/*
 * Exposes julian_day directly, with hour defaulting to 0, and wraps calendar_from_jd so that its
 * CalendarDate reaches Python as a tuple (year, month, day, hour).
 */
#include <pybind11/pybind11.h>

#include "module/registration.hpp"
#include "module/result_builders.hpp"
#include "time/calendar.hpp"

namespace tavri::native {

namespace py = pybind11;

void register_calendar(py::module_& m) {
    m.def("julian_day", &julian_day, py::arg("year"), py::arg("month"), py::arg("day"),
          py::arg("hour") = 0.0);
    m.def(
        "calendar_from_jd",
        [](double jd) {
            const CalendarDate date = calendar_from_jd(jd);
            return convert::tuple_of(date.year, date.month, date.day, date.hour);
        },
        py::arg("jd"));
}

}  // namespace tavri::native
