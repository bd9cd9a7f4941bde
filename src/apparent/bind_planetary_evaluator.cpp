// Binding of NativePlanetaryEvaluator. Both methods convert every argument
// with the interpreter lock held, release it for the whole pipeline and build
// the list of row tuples after taking it back.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <string>
#include <vector>

#include "apparent/planetary_evaluator.hpp"
#include "ephemeris/bind_converters.hpp"
#include "math/bind_converters.hpp"
#include "module/argument_readers.hpp"
#include "module/registration.hpp"
#include "module/result_builders.hpp"
#include "module/type_casters.hpp"

namespace tavri::native {

namespace {

// The bodies argument of the method Function.
template <convert::FixedName Function>
using Bodies = convert::Named<convert::StringList, Function, "bodies">;

// One (name, lon, lat, dist, speed, retrograde) tuple per row, in order.
py::list planetary_rows_to_list(const std::vector<PlanetaryApparentRow>& rows) {
    // records_to_list walks the rows in vector order, so the tuples follow the order of the bodies
    // argument, each built from the row's fields through tuple_of.
    return convert::records_to_list(rows.data(), rows.size(), [](const PlanetaryApparentRow& row) {
        return convert::tuple_of(row.name, row.lon, row.lat, row.dist, row.speed, row.retrograde);
    });
}

// The specs of one route; the elements of each are converted last to first,
// as the library's Python layer expects its cast errors reported.
std::vector<SegmentSpec> route_from(const py::handle& specs, const char* size_message) {
    // Serves the public route and each body's route alike; size_message is the caller's text, so a
    // bad public spec and a bad body spec report differently.
    return convert::segment_specs_from_iterable(specs, convert::SpecElementOrder::last_to_first,
                                                size_message);
}

// Converts the dict into PlanetaryBodySpecs in the dict's own iteration order, so the first entry
// that fails is the error Python sees. Keys go through string_from_object; assigning a name
// already present replaces its route.
PlanetaryBodySpecs body_specs_from(const py::dict& routes) {
    PlanetaryBodySpecs out;
    out.reserve(routes.size());
    for (const auto& entry : routes) {
        std::string name = convert::string_from_object(entry.first);
        out[std::move(name)] = route_from(entry.second, "body segment spec must be a 3-tuple");
    }
    return out;
}

}  // namespace

// Held by shared_ptr so Python and native callers share one evaluator and its cache of admitted
// segments; the evaluator's constructor rejects an empty kernel handle.
void register_planetary_evaluator(py::module_& m) {
    py::class_<NativePlanetaryEvaluator, std::shared_ptr<NativePlanetaryEvaluator>>(
        m, "NativePlanetaryEvaluator")
        .def(py::init([](std::shared_ptr<NativeSpkKernelHandle> kernel) {
            return std::make_shared<NativePlanetaryEvaluator>(std::move(kernel));
        }))
        .def("evaluate_all_planets_apparent_geocentric_ecliptic",
             [](NativePlanetaryEvaluator& self,
                const Bodies<"NativePlanetaryEvaluator."
                             "evaluate_all_planets_apparent_geocentric_ecliptic">& bodies,
                const py::iterable& public_specs, const py::dict& body_specs, double epoch_tdb,
                double obliquity_deg, const py::sequence& rotation_matrix) {
                 // All arguments are converted before the lock is released, in the order public
                 // specs, body routes, rotation. A malformed argument therefore raises before any
                 // native work starts. The count of fourteen public specs is checked only inside
                 // the evaluator.
                 const auto publics =
                     route_from(public_specs, "public segment spec must be a 3-tuple");
                 const auto routes = body_specs_from(body_specs);
                 const Mat3 rotation = convert::mat3_value_from_sequence(rotation_matrix);
                 std::vector<PlanetaryApparentRow> rows;
                 {
                     // Only native copies are used in this scope. If the evaluator throws, the
                     // release object's destructor retakes the lock during unwinding, so the
                     // exception reaches pybind11 with the lock held.
                     py::gil_scoped_release release;
                     rows = self.evaluate_all_planets_apparent_geocentric_ecliptic(
                         bodies.values, publics, routes, epoch_tdb, obliquity_deg, rotation);
                 }
                 return planetary_rows_to_list(rows);
             },
             py::arg("bodies"), py::arg("public_specs"), py::arg("body_specs"),
             py::arg("epoch_tdb"), py::arg("obliquity_deg"), py::arg("rotation_matrix"))
        .def("evaluate_all_planets_apparent_with_speed",
             [](NativePlanetaryEvaluator& self,
                const Bodies<"NativePlanetaryEvaluator.evaluate_all_planets_apparent_with_speed">&
                    bodies,
                const py::iterable& public_specs, const py::dict& body_specs, double epoch_tdb,
                double obliquity_deg, const py::sequence& rotation_matrix, double rate_step_days,
                double rate_minus_epoch_tdb, double rate_minus_obliquity_deg,
                const py::sequence& rate_minus_rotation_matrix, double rate_plus_epoch_tdb,
                double rate_plus_obliquity_deg, const py::sequence& rate_plus_rotation_matrix) {
                 const auto publics =
                     route_from(public_specs, "public segment spec must be a 3-tuple");
                 const auto routes = body_specs_from(body_specs);
                 const Mat3 rotation = convert::mat3_value_from_sequence(rotation_matrix);
                 // Each rate epoch brings its own rotation, converted like the main one, so a bad
                 // matrix at either epoch fails before the release.
                 const Mat3 minus_rotation =
                     convert::mat3_value_from_sequence(rate_minus_rotation_matrix);
                 const Mat3 plus_rotation =
                     convert::mat3_value_from_sequence(rate_plus_rotation_matrix);
                 std::vector<PlanetaryApparentRow> rows;
                 {
                     py::gil_scoped_release release;
                     // Speed comes from the longitudes at the rate_minus and rate_plus epochs; lat
                     // and dist come from the main epoch only.
                     rows = self.evaluate_all_planets_apparent_with_speed(
                         bodies.values, publics, routes, epoch_tdb, obliquity_deg, rotation,
                         rate_step_days, rate_minus_epoch_tdb, rate_minus_obliquity_deg,
                         minus_rotation, rate_plus_epoch_tdb, rate_plus_obliquity_deg,
                         plus_rotation);
                 }
                 return planetary_rows_to_list(rows);
             },
             py::arg("bodies"), py::arg("public_specs"), py::arg("body_specs"),
             py::arg("epoch_tdb"), py::arg("obliquity_deg"), py::arg("rotation_matrix"),
             py::arg("rate_step_days"), py::arg("rate_minus_epoch_tdb"),
             py::arg("rate_minus_obliquity_deg"), py::arg("rate_minus_rotation_matrix"),
             py::arg("rate_plus_epoch_tdb"), py::arg("rate_plus_obliquity_deg"),
             py::arg("rate_plus_rotation_matrix"));
}

}  // namespace tavri::native
