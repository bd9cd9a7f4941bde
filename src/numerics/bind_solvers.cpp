// The solvers for Python callables. The interpreter lock stays held: the
// objective is Python code, and pybind11's function wrapper takes the lock for
// every call, copy and destruction of it.
#include <pybind11/functional.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "module/registration.hpp"
#include "module/result_builders.hpp"
#include "numerics/solvers.hpp"

namespace tavri::native {

namespace py = pybind11;

void register_solvers(py::module_& m) {
    m.def("brent_root", &brent_root, py::arg("f"), py::arg("a"), py::arg("b"),
          py::arg("tol") = kSolverDefaultTolerance, py::arg("max_iter") = kSolverDefaultMaxIter);
    m.def("brent_minimize", &brent_minimize, py::arg("f"), py::arg("a"), py::arg("b"),
          py::arg("tol") = kSolverDefaultTolerance, py::arg("max_iter") = kSolverDefaultMaxIter);
    m.def("newton_safe", &newton_safe, py::arg("f"), py::arg("df"), py::arg("a"), py::arg("b"),
          py::arg("tol") = kSolverDefaultTolerance, py::arg("max_iter") = kSolverDefaultMaxIter);
    m.def("find_roots", convert::float_list_binding<false>(&find_roots), py::arg("f"),
          py::arg("a"), py::arg("b"), py::arg("dt"), py::arg("tol") = kSolverDefaultTolerance);
    m.def("find_extrema", convert::float_list_binding<false>(&find_extrema), py::arg("f"),
          py::arg("a"), py::arg("b"), py::arg("dt"), py::arg("tol") = kSolverDefaultTolerance);
    m.def("solve_light_time", &solve_light_time, py::arg("target_ephemeris"),
          py::arg("observer_pos"), py::arg("t_obs"), py::arg("initial_tau") = 0.0,
          py::arg("tol") = kSolverDefaultTolerance,
          py::arg("max_iter") = kLightTimeDefaultMaxIter);
}

}  // namespace tavri::native
