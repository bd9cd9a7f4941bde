// Bindings of the heliacal events. The searches forward only native values
// and release the interpreter lock for the whole search (they cannot be
// interrupted); the signed elongation keeps it. star_eval and sun_eval must be
// evaluators (None does not match); earth_eval and nutation_cache may be None.
#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>

#include "module/registration.hpp"
#include "time/nutation_cache.hpp"
#include "visibility/heliacal.hpp"
#include "visibility/topocentric_altitude.hpp"

namespace tavri::native {

namespace {

using EvaluatorHandle = std::shared_ptr<IEvaluator>;

}  // namespace

// Exposes the fields read-only and defines no constructor, so Python code gets HeliacalEvent
// objects only as search results.
void register_heliacal_event(py::module_& m) {
    py::class_<HeliacalEvent>(m, "HeliacalEvent")
        .def_readonly("event_kind", &HeliacalEvent::event_kind)
        .def_readonly("jd_ut", &HeliacalEvent::jd_ut)
        .def_readonly("is_found", &HeliacalEvent::is_found)
        .def_readonly("arcus_visionis", &HeliacalEvent::arcus_visionis)
        .def_readonly("elongation", &HeliacalEvent::elongation)
        .def_readonly("star_altitude", &HeliacalEvent::star_altitude)
        .def_readonly("day_offset", &HeliacalEvent::day_offset);
}

void register_heliacal_searches(py::module_& m) {
    // none(false) makes pybind11 reject None for star_eval and sun_eval before the lambda runs, so
    // the dereferences always see an evaluator. earth_eval and nutation_cache default to None and
    // then arrive as null pointers. With the default rate of 0, every day uses the same delta_t.
    m.def(
        "search_heliacal_rising",
        [](const EvaluatorHandle& star_eval, const EvaluatorHandle& sun_eval, double jd_start,
           double lat, double lon, double arcus_visionis_val, std::int32_t search_days,
           double delta_t, const EvaluatorHandle& earth_eval,
           double delta_t_rate_seconds_per_day, NutationEpochCache* nutation_cache) {
            // call_guard releases the lock only for this call, after the arguments are converted;
            // the returned HeliacalEvent is turned into a Python object once the lock is held
            // again. The argument casters keep the evaluators alive until then, and all work done
            // by the evaluators and the cache during the search runs without the lock.
            return search_heliacal_rising(*star_eval, *sun_eval, jd_start, lat, lon,
                                          arcus_visionis_val, search_days, delta_t,
                                          earth_eval.get(), delta_t_rate_seconds_per_day,
                                          nutation_cache);
        },
        py::arg("star_eval").none(false), py::arg("sun_eval").none(false), py::arg("jd_start"),
        py::arg("lat"), py::arg("lon"), py::arg("arcus_visionis_val"), py::arg("search_days"),
        py::arg("delta_t") = kVisibilityDefaultDeltaTSeconds, py::arg("earth_eval") = py::none(),
        py::arg("delta_t_rate_seconds_per_day") = 0.0, py::arg("nutation_cache") = py::none(),
        "Native fast-path search for star heliacal rising (morning appearance).",
        py::call_guard<py::gil_scoped_release>());
    // Setting adds the elongation threshold and the visibility factor, which default to the
    // library constants. The search checks both, and a value out of range throws
    // std::invalid_argument, which pybind11 raises in Python as ValueError.
    m.def(
        "search_heliacal_setting",
        [](const EvaluatorHandle& star_eval, const EvaluatorHandle& sun_eval, double jd_start,
           double lat, double lon, double arcus_visionis_val, std::int32_t search_days,
           double delta_t, const EvaluatorHandle& earth_eval, double setting_elongation_threshold,
           double setting_visibility_factor, double delta_t_rate_seconds_per_day,
           NutationEpochCache* nutation_cache) {
            // search_days is an int32, so a Python integer outside that range fails argument
            // conversion before any search runs.
            return search_heliacal_setting(*star_eval, *sun_eval, jd_start, lat, lon,
                                           arcus_visionis_val, search_days, delta_t,
                                           earth_eval.get(), setting_elongation_threshold,
                                           setting_visibility_factor,
                                           delta_t_rate_seconds_per_day, nutation_cache);
        },
        py::arg("star_eval").none(false), py::arg("sun_eval").none(false), py::arg("jd_start"),
        py::arg("lat"), py::arg("lon"), py::arg("arcus_visionis_val"), py::arg("search_days"),
        py::arg("delta_t") = kVisibilityDefaultDeltaTSeconds, py::arg("earth_eval") = py::none(),
        py::arg("setting_elongation_threshold") = kDefaultSettingElongationThresholdDeg,
        py::arg("setting_visibility_factor") = kDefaultSettingVisibilityFactor,
        py::arg("delta_t_rate_seconds_per_day") = 0.0, py::arg("nutation_cache") = py::none(),
        "Native fast-path search for star heliacal setting (morning disappearance).",
        py::call_guard<py::gil_scoped_release>());
    // Registered without call_guard, so this single evaluation keeps the lock; its delta_t is used
    // as given, with no rate.
    m.def(
        "heliacal_signed_elongation",
        [](const EvaluatorHandle& star_eval, const EvaluatorHandle& sun_eval, double jd_ut,
           double delta_t, const EvaluatorHandle& earth_eval,
           NutationEpochCache* nutation_cache) {
            // An empty earth_eval handle yields a null pointer, and the Sun then gets no observer
            // aberration.
            return heliacal_signed_elongation(*star_eval, *sun_eval, jd_ut, delta_t,
                                              earth_eval.get(), nutation_cache);
        },
        py::arg("star_eval").none(false), py::arg("sun_eval").none(false), py::arg("jd_ut"),
        py::arg("delta_t") = kVisibilityDefaultDeltaTSeconds, py::arg("earth_eval") = py::none(),
        py::arg("nutation_cache") = py::none(),
        "Compute signed ecliptic elongation between star and Sun.");
}

}  // namespace tavri::native
