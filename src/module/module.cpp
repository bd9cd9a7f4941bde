// The module body: every class and function of _tavri_native, registered in
// one fixed order. pybind11's PYBIND11_MODULE provides the rest of the frame:
// the interpreter version check, the create and exec slots of multi-phase
// initialisation, the per-interpreter module cache that keeps a second import
// from running this body again, and "initialization failed" chained to the
// Python error that made the body fail.
#include <pybind11/pybind11.h>

#include "module/registration.hpp"

namespace py = pybind11;
namespace tn = tavri::native;

PYBIND11_MODULE(_tavri_native, m) {
    m.attr("__doc__") = "Tavri Native Backend Vorlin";
    tn::register_vec3_mat3(m);
}
