// Bindings of the arcus visionis, the topocentric altitude and the Sun's
// altitude crossing. arcus_visionis keeps the interpreter lock; the other two
// forward only native values and release it for the whole call. An evaluator
// without a default must be an evaluator: None does not match.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <optional>

#include "module/registration.hpp"
#include "visibility/topocentric_altitude.hpp"

namespace tavri::native {

namespace {

using EvaluatorHandle = std::shared_ptr<IEvaluator>;

}  // namespace

void register_topocentric_altitude(py::module_& m) {
    m.def("arcus_visionis", &arcus_visionis, py::arg("mag"), py::arg("limiting_mag"),
          py::arg("extinction_k"),
          "Compute required Arcus Visionis for visibility via Schoch/Ptolemy logic.");
    m.def(
        "target_topocentric_altitude",
        [](const EvaluatorHandle& target_eval, double jd_ut, double lat_deg, double lon_deg,
           double pressure_mbar, double temperature_c, bool use_refraction, double delta_t,
           const EvaluatorHandle& earth_eval) {
            return target_topocentric_altitude(*target_eval, jd_ut, lat_deg, lon_deg,
                                               pressure_mbar, temperature_c, use_refraction,
                                               delta_t, earth_eval.get());
        },
        py::arg("target_eval").none(false), py::arg("jd_ut"), py::arg("lat_deg"),
        py::arg("lon_deg"), py::arg("pressure_mbar") = 1013.25, py::arg("temperature_c") = 10.0,
        py::arg("use_refraction") = true, py::arg("delta_t") = kVisibilityDefaultDeltaTSeconds,
        py::arg("earth_eval") = py::none(),
        "Compute topocentric altitude with optional annual aberration via Earth evaluator.",
        py::call_guard<py::gil_scoped_release>());
    m.def(
        "find_sun_at_alt",
        [](const EvaluatorHandle& sun_eval, double jd_midnight, double lat_deg, double lon_deg,
           double target_alt, bool morning, double delta_t, const EvaluatorHandle& earth_eval) {
            return find_sun_at_alt(*sun_eval, jd_midnight, lat_deg, lon_deg, target_alt, morning,
                                   delta_t, earth_eval.get());
        },
        py::arg("sun_eval").none(false), py::arg("jd_midnight"), py::arg("lat_deg"),
        py::arg("lon_deg"), py::arg("target_alt"), py::arg("morning"),
        py::arg("delta_t") = kVisibilityDefaultDeltaTSeconds, py::arg("earth_eval") = py::none(),
        "Solve for JD within a half-day window where the Sun reaches a target altitude.",
        py::call_guard<py::gil_scoped_release>());
}

}  // namespace tavri::native
