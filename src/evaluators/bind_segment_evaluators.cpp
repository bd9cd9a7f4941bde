/*
 * Registers ChebyshevEvaluator, SpkSegmentEvaluator and Type13Evaluator with Python. Constructors
 * take Python sequences through convert::Named, whose template strings name the class and
 * argument, and move the converted vectors into the new evaluator. SpkSegmentEvaluator adds
 * position and velocity calls that release the interpreter lock only around the C++ evaluation,
 * writing into stack arrays converted afterwards, plus metadata and record accessors that run with
 * the lock held.
 */
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "evaluators/evaluator.hpp"
#include "evaluators/segment_evaluators.hpp"
#include "module/registration.hpp"
#include "module/result_builders.hpp"
#include "module/type_casters.hpp"

namespace tavri::native {

namespace py = pybind11;

void register_chebyshev_evaluators(py::module_& m) {
    py::class_<ChebyshevEvaluator, IEvaluator, std::shared_ptr<ChebyshevEvaluator>>(
        m, "ChebyshevEvaluator")
        .def(py::init([](double init, double intlen, std::uint64_t record_count,
                         std::uint64_t component_count, std::uint64_t coefficient_count,
                         convert::Named<convert::DoubleList, "ChebyshevEvaluator",
                                        "coefficients">
                             coefficients) {
            // The coefficient vector is moved into the evaluator instead of copied.
            return std::make_shared<ChebyshevEvaluator>(init, intlen, record_count,
                                                        component_count, coefficient_count,
                                                        std::move(coefficients.values));
        }));

    // Made only by the kernel readers: no Python constructor.
    py::class_<SpkSegmentEvaluator, IEvaluator, std::shared_ptr<SpkSegmentEvaluator>>(
        m, "SpkSegmentEvaluator")
        .def("chebyshev_metadata",
             [](const SpkSegmentEvaluator& self) {
                 // The five metadata fields are returned as a tuple in this order: init, intlen,
                 // record_count, component_count, coefficient_count.
                 const ChebyshevMetadata meta = self.chebyshev_metadata();
                 return convert::tuple_of(meta.init, meta.intlen, meta.record_count,
                                          meta.component_count, meta.coefficient_count);
             })
        .def(
            "chebyshev_records",
            [](const SpkSegmentEvaluator& self, std::int64_t first, std::int64_t count) {
                // The flat values are shaped count x component_count x coefficient_count; with the
                // default count of 1 that is one record.
                const std::vector<double> values = self.chebyshev_records(first, count);
                return convert::double_cube_to_nested_tuple(values, static_cast<std::size_t>(count),
                                                            self.component_count(),
                                                            self.coefficient_count());
            },
            py::arg("first"), py::arg("count") = 1)
        .def(
            "position",
            [](const SpkSegmentEvaluator& self, double jd, double jd2) {
                // jd2 defaults to 0.0, so a single Julian date can be passed as jd alone.
                double position[3];
                {
                    py::gil_scoped_release release;
                    self.position(jd, jd2, position);
                }
                return convert::doubles_to_list(position, 3);
            },
            py::arg("jd"), py::arg("jd2") = 0.0)
        .def(
            "position_and_velocity",
            [](const SpkSegmentEvaluator& self, double jd, double jd2) {
                double position[3];
                double velocity[3];
                {
                    py::gil_scoped_release release;
                    // Both arrays are filled before the lock is taken back, then paired into one
                    // Python tuple.
                    self.position_and_velocity(jd, jd2, position, velocity);
                }
                return convert::position_velocity_to_tuple(position, velocity);
            },
            py::arg("jd"), py::arg("jd2") = 0.0);
}

void register_type13_evaluator(py::module_& m) {
    py::class_<Type13Evaluator, IEvaluator, std::shared_ptr<Type13Evaluator>>(m,
                                                                            "Type13Evaluator")
        .def(py::init([](convert::Named<convert::DoubleList, "Type13Evaluator", "epochs"> epochs,
                         convert::Named<convert::DoubleList, "Type13Evaluator", "states"> states,
                         std::uint64_t window_size) {
            // Epochs and states are moved in that order; window_size is passed through to the
            // evaluator unchanged.
            return std::make_shared<Type13Evaluator>(std::move(epochs.values),
                                                     std::move(states.values), window_size);
        }));
}

}  // namespace tavri::native
