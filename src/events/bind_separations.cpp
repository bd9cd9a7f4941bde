// Bindings of the separations, longitude differences and batches. Every
// argument is positional. The single-epoch functions keep the interpreter
// lock; the batches release it for their whole loop.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <vector>

#include "events/separations.hpp"
#include "module/registration.hpp"

namespace tavri::native {

namespace {

using EvaluatorHandle = std::shared_ptr<IEvaluator>;

}  // namespace

void register_longitude_functions(py::module_& m) {
    m.def("longitude_difference",
          [](const EvaluatorHandle& target1, const EvaluatorHandle& target2,
             const EvaluatorHandle& observer, double jd) {
              return longitude_difference(target1, target2, observer, jd);
          });
    m.def("longitude_difference_batch",
          [](const EvaluatorHandle& target1, const EvaluatorHandle& target2,
             const EvaluatorHandle& observer, const std::vector<double>& jds) {
              std::vector<double> out;
              {
                  py::gil_scoped_release release;
                  out = longitude_difference_batch(target1, target2, observer, jds);
              }
              return out;
          });
    m.def("ecliptic_longitude_batch",
          [](const EvaluatorHandle& target, const EvaluatorHandle& observer,
             const std::vector<double>& jds) {
              std::vector<double> out;
              {
                  py::gil_scoped_release release;
                  out = ecliptic_longitude_batch(target, observer, jds);
              }
              return out;
          });
}

void register_declination_and_separation(py::module_& m) {
    m.def("declination_batch",
          [](const EvaluatorHandle& target, const EvaluatorHandle& observer,
             const std::vector<double>& jds) {
              std::vector<double> out;
              {
                  py::gil_scoped_release release;
                  out = declination_batch(target, observer, jds);
              }
              return out;
          });
    m.def("angular_separation",
          [](const EvaluatorHandle& target1, const EvaluatorHandle& target2,
             const EvaluatorHandle& observer, double jd) {
              return angular_separation_from_observer(target1, target2, observer, jd);
          });
}

// The same signature as the first registration, taking plain references: for
// valid arguments Python always reaches the first one.
void register_evaluator_separation(py::module_& m) {
    m.def("angular_separation",
          [](IEvaluator& target1, IEvaluator& target2, IEvaluator& observer, double jd) {
              return angular_separation_from_observer(target1, target2, observer, jd);
          });
}

}  // namespace tavri::native
