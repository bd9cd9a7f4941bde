// Python bindings of the 3 x 3 helpers, the aberration of a direction by a
// velocity and the frame bias. All run with the interpreter lock held.
#include <pybind11/pybind11.h>

#include "math/bind_converters.hpp"
#include "math/vec3_mat3.hpp"
#include "module/registration.hpp"
#include "time/aberration.hpp"

namespace tavri::native {

namespace {

// Both arguments are read as 3 x 3 values through the converters and multiplied as left times
// right; the product returns as a nested tuple.
py::tuple matrix_multiply(const py::sequence& a, const py::sequence& b) {
    const Mat3 left = convert::mat3_value_from_sequence(a);
    const Mat3 right = convert::mat3_value_from_sequence(b);
    return convert::mat3_to_nested_tuple(Mat3::mul_mat(left, right));
}

// Computes m times v and returns it as a flat three-element tuple.
py::tuple matrix_apply(const py::sequence& matrix, const py::sequence& vector) {
    const Mat3 m = convert::mat3_value_from_sequence(matrix);
    const Vec3 v = convert::vec3_value_from_sequence(vector);
    return convert::vec3_to_tuple(Mat3::mul_vec(m, v));
}

// Velocity is in km per day; a position shorter than 1e-10 comes back unchanged.
py::tuple aberration_velocity(const py::sequence& xyz, const py::sequence& velocity) {
    const Vec3 direction = convert::vec3_value_from_sequence(xyz);
    const Vec3 v = convert::vec3_value_from_sequence(velocity);
    return convert::vec3_to_tuple(apply_aberration_velocity(direction, v));
}

py::tuple frame_bias(const py::sequence& xyz) {
    return convert::vec3_to_tuple(apply_frame_bias(convert::vec3_value_from_sequence(xyz)));
}

}  // namespace

// The aberration and bias functions keep their C++ names in Python, while the matrix helpers are
// registered as rotation_matrix_multiply and rotation_matrix_apply.
void register_rotations(py::module_& m) {
    m.def("rotation_matrix_multiply", &matrix_multiply, py::arg("a"), py::arg("b"));
    m.def("rotation_matrix_apply", &matrix_apply, py::arg("matrix"), py::arg("vector"));
    m.def("apply_aberration_velocity", &aberration_velocity, py::arg("xyz"), py::arg("velocity"));
    m.def("apply_frame_bias", &frame_bias, py::arg("xyz"));
}

}  // namespace tavri::native
