// Bindings of the separations, longitude differences and batches. Every
// argument is positional. The single-epoch functions keep the interpreter
// lock; the batches release it for their whole loop.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <vector>

#include "events/separations.hpp"
#include "module/registration.hpp"
#include "module/result_builders.hpp"

namespace tavri::native {

namespace {

using EvaluatorHandle = std::shared_ptr<IEvaluator>;

// The overloads that take shared handles, which refuse an empty one.
constexpr auto kLongitudeDifference = static_cast<double (*)(
    const EvaluatorHandle&, const EvaluatorHandle&, const EvaluatorHandle&, double)>(
    &longitude_difference);
constexpr auto kSeparationOfHandles = static_cast<double (*)(
    const EvaluatorHandle&, const EvaluatorHandle&, const EvaluatorHandle&, double)>(
    &angular_separation_from_observer);
constexpr auto kSeparationOfReferences =
    static_cast<double (*)(IEvaluator&, IEvaluator&, IEvaluator&, double)>(
        &angular_separation_from_observer);

}  // namespace

void register_longitude_functions(py::module_& m) {
    m.def("longitude_difference", kLongitudeDifference);
    m.def("longitude_difference_batch",
          convert::float_list_binding<true, "longitude_difference_batch", "jds">(
              &longitude_difference_batch));
    m.def("ecliptic_longitude_batch",
          convert::float_list_binding<true, "ecliptic_longitude_batch", "jds">(
              &ecliptic_longitude_batch));
}

void register_declination_and_separation(py::module_& m) {
    m.def("declination_batch",
          convert::float_list_binding<true, "declination_batch", "jds">(&declination_batch));
    m.def("angular_separation", kSeparationOfHandles);
}

// The same signature as the first registration, taking plain references: for
// valid arguments Python always reaches the first one.
void register_evaluator_separation(py::module_& m) {
    m.def("angular_separation", kSeparationOfReferences);
}

}  // namespace tavri::native
