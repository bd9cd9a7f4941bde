/*
 * Registers the evaluators that combine or wrap other evaluators with Python. Each class is
 * exposed as a subclass of IEvaluator and held by shared_ptr, so an evaluator built in Python can
 * be passed into a composite and stay shared between both sides. The constructors take
 * EvaluatorPtr arguments, so any IEvaluator, composites included, can be nested.
 */
#include <pybind11/pybind11.h>

#include <memory>

#include "evaluators/composite_evaluators.hpp"
#include "evaluators/evaluator.hpp"
#include "module/registration.hpp"

namespace tavri::native {

namespace py = pybind11;

namespace {

using EvaluatorPtr = std::shared_ptr<IEvaluator>;

}  // namespace

// convert is bound as a static method, called with the jd_tt keyword and without an instance.
void register_tt_to_tdb_evaluator(py::module_& m) {
    py::class_<TtToTdbEvaluator, IEvaluator, std::shared_ptr<TtToTdbEvaluator>>(m, "TtToTdbEvaluator")
        .def(py::init<EvaluatorPtr>(), py::arg("raw_tdb_evaluator"))
        .def_static("convert", &TtToTdbEvaluator::convert, py::arg("jd_tt"));
}

void register_composite_evaluators(py::module_& m) {
    py::class_<RelativeEvaluator, IEvaluator, std::shared_ptr<RelativeEvaluator>>(m, "RelativeEvaluator")
        .def(py::init<EvaluatorPtr, EvaluatorPtr>());
    py::class_<SumEvaluator, IEvaluator, std::shared_ptr<SumEvaluator>>(m, "SumEvaluator")
        .def(py::init<EvaluatorPtr, EvaluatorPtr>());
    py::class_<NegateEvaluator, IEvaluator, std::shared_ptr<NegateEvaluator>>(m, "NegateEvaluator")
        .def(py::init<EvaluatorPtr>());
}

// TopocentricEvaluator's three doubles have no keyword names, so they can only be passed by
// position; FixedStarEvaluator's six can be passed by name.
void register_site_and_star_evaluators(py::module_& m) {
    py::class_<TopocentricEvaluator, IEvaluator, std::shared_ptr<TopocentricEvaluator>>(
        m, "TopocentricEvaluator")
        .def(py::init<EvaluatorPtr, double, double, double>());
    py::class_<FixedStarEvaluator, IEvaluator, std::shared_ptr<FixedStarEvaluator>>(
        m, "FixedStarEvaluator")
        .def(py::init<double, double, double, double, double, double>(), py::arg("ra_deg"),
             py::arg("dec_deg"), py::arg("pmra_mas"), py::arg("pmdec_mas"), py::arg("parallax"),
             py::arg("rv"));
}

}  // namespace tavri::native
