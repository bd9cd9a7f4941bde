/*
 * Exposes Vec3 and Mat3 to Python: Vec3 takes three positional components and has read/write x, y
 * and z, and Mat3 carries its nine values as a 3x3 data property alongside the operations of
 * math/vec3_mat3.hpp.
 */
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "math/vec3_mat3.hpp"
#include "module/registration.hpp"
#include "module/result_builders.hpp"
#include "module/type_casters.hpp"

namespace tavri::native {

namespace py = pybind11;

void register_vec3_mat3(py::module_& m) {
    py::class_<Vec3>(m, "Vec3")
        .def(py::init([](double x, double y, double z) { return Vec3{x, y, z}; }))
        .def_readwrite("x", &Vec3::x)
        .def_readwrite("y", &Vec3::y)
        .def_readwrite("z", &Vec3::z)
        .def("norm", &Vec3::norm)
        .def("unit", &Vec3::unit);

    using Rows = std::array<std::array<double, 3>, 3>;
    py::class_<Mat3> mat3(m, "Mat3");
    mat3.def(py::init<>())
        .def(py::init([](const convert::NestedRows<Rows>& rows) {
            Mat3 out;
            out.data = rows.value;
            return out;
        }));
    // The setter replaces all nine values at once from a converted rows argument.
    convert::def_field_property(
        mat3, "data", [](const Mat3& self) -> const Rows& { return self.data; },
        [](Mat3& self, const convert::NestedRows<Rows>& rows) { self.data = rows.value; });
    // mul_vec, mul_mat, compose and the rot_ functions are static, so Python calls them on the
    // class and passes every operand as an argument; transpose through orthonormalize are instance
    // methods.
    mat3.def_static("identity", &Mat3::identity)
        .def_static("mul_vec", &Mat3::mul_vec)
        .def_static("mul_mat", &Mat3::mul_mat)
        .def_static("compose", &Mat3::compose)
        .def("transpose", &Mat3::transpose)
        .def("determinant", &Mat3::determinant)
        .def("inverse", &Mat3::inverse)
        .def("is_orthonormal", &Mat3::is_orthonormal, py::arg("epsilon") = 1e-12)
        .def("orthonormalize", &Mat3::orthonormalize)
        .def_static("rot_x", &Mat3::rot_x)
        .def_static("rot_y", &Mat3::rot_y)
        .def_static("rot_z", &Mat3::rot_z);
}

}  // namespace tavri::native
