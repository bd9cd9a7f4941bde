#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "evaluators/evaluator.hpp"
#include "module/registration.hpp"

namespace tavri::native {

namespace py = pybind11;

void register_ievaluator(py::module_& m) {
    // No constructor: Python cannot make an IEvaluator of its own.
    py::class_<IEvaluator, std::shared_ptr<IEvaluator>>(m, "IEvaluator")
        .def("evaluate",
             [](const IEvaluator& self, double jd) {
                 double state[kEvaluatorStateSize];
                 {
                     py::gil_scoped_release release;
                     self.evaluate(jd, state);
                 }
                 py::list out(kEvaluatorStateSize);
                 for (std::size_t i = 0; i < kEvaluatorStateSize; ++i) {
                     out[i] = py::float_(state[i]);
                 }
                 return out;
             })
        .def("evaluate_batch", [](const IEvaluator& self, const std::vector<double>& epochs) {
            std::vector<double> rows(epochs.size() * kEvaluatorStateSize);
            {
                py::gil_scoped_release release;
                self.evaluate_batch(epochs.data(), epochs.size(), rows.data());
            }
            py::list out(epochs.size());
            for (std::size_t r = 0; r < epochs.size(); ++r) {
                py::list row(kEvaluatorStateSize);
                for (std::size_t c = 0; c < kEvaluatorStateSize; ++c) {
                    row[c] = py::float_(rows[r * kEvaluatorStateSize + c]);
                }
                out[r] = std::move(row);
            }
            return out;
        });
}

}  // namespace tavri::native
