/*
 * Exposes the IEvaluator base class with evaluate and evaluate_batch, the methods every registered
 * evaluator inherits in Python. Each method first turns its Python input into C++ values, releases
 * the interpreter lock only around the C++ evaluation, which writes into local C++ buffers, and
 * builds the Python result after the lock is taken back.
 */
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "evaluators/evaluator.hpp"
#include "module/registration.hpp"
#include "module/result_builders.hpp"
#include "module/type_casters.hpp"

namespace tavri::native {

namespace py = pybind11;

void register_ievaluator(py::module_& m) {
    // No constructor: Python cannot make an IEvaluator of its own.
    py::class_<IEvaluator, std::shared_ptr<IEvaluator>>(m, "IEvaluator")
        .def("evaluate",
             [](const IEvaluator& self, double jd) {
                 // One state of kEvaluatorStateSize doubles on the stack, filled while no Python
                 // object is touched.
                 double state[kEvaluatorStateSize];
                 {
                     py::gil_scoped_release release;
                     self.evaluate(jd, state);
                 }
                 return convert::doubles_to_list(state, kEvaluatorStateSize);
             })
        .def("evaluate_batch", [](const IEvaluator& self,
                                  const convert::Named<convert::DoubleList,
                                                       "IEvaluator.evaluate_batch", "epochs">&
                                      epochs) {
            // The epochs are converted to a vector before the lock is released; rows holds one
            // state of kEvaluatorStateSize doubles per epoch, row-major, then returned as one list
            // per epoch.
            const std::vector<double>& jds = epochs.values;
            std::vector<double> rows(jds.size() * kEvaluatorStateSize);
            {
                py::gil_scoped_release release;
                self.evaluate_batch(jds.data(), jds.size(), rows.data());
            }
            return convert::double_matrix_to_nested_list(rows, jds.size(), kEvaluatorStateSize);
        });
}

}  // namespace tavri::native
