/*
 * Exposes NativePckKernelHandle to Python through a std::shared_ptr holder, and registers
 * open_pck_kernel. catalog and coverage run with the interpreter lock held. The kernel-reading
 * methods run with it released, and each result becomes a tuple only once the lock is back. Every
 * frame_class_id argument defaults to kDefaultPckFrameClassId.
 */
#include <pybind11/pybind11.h>

#include <array>
#include <memory>

#include "ephemeris/bind_converters.hpp"
#include "ephemeris/pck_kernel_handle.hpp"
#include "math/bind_converters.hpp"
#include "module/argument_readers.hpp"
#include "module/registration.hpp"
#include "module/result_builders.hpp"

namespace tavri::native {

namespace py = pybind11;

namespace {

using Handle = NativePckKernelHandle;

}  // namespace

void register_pck_kernel_handle(py::module_& m) {
    py::class_<Handle, std::shared_ptr<Handle>>(m, "NativePckKernelHandle")
        .def("catalog", &convert::pck_catalog_to_dict)
        .def(
            "coverage",
            [](const Handle& h, std::int32_t frame_class_id) {
                // The two-element span becomes a two-element Python tuple, in the same order.
                const std::array<double, 2> span = h.coverage(frame_class_id);
                return convert::tuple_of(span[0], span[1]);
            },
            py::arg("frame_class_id") = kDefaultPckFrameClassId)
        .def(
            "euler_angles",
            [](Handle& h, double jd_tdb, std::int32_t frame_class_id) {
                // The array is declared outside the released scope so that the tuple can be built
                // from it after the lock is taken back.
                std::array<double, 3> angles{};
                {
                    py::gil_scoped_release release;
                    angles = h.euler_angles(jd_tdb, frame_class_id);
                }
                return convert::tuple_of(angles[0], angles[1], angles[2]);
            },
            py::arg("jd_tdb"), py::arg("frame_class_id") = kDefaultPckFrameClassId)
        .def(
            "rotation_matrix",
            [](Handle& h, double jd_tdb, std::int32_t frame_class_id) {
                Mat3 r;
                {
                    py::gil_scoped_release release;
                    r = h.rotation_matrix(jd_tdb, frame_class_id);
                }
                return convert::mat3_to_nested_tuple(r);
            },
            py::arg("jd_tdb"), py::arg("frame_class_id") = kDefaultPckFrameClassId)
        .def("close", &Handle::close, py::call_guard<py::gil_scoped_release>())
        .def("segment_cache_size", &Handle::segment_cache_size,
             py::call_guard<py::gil_scoped_release>());
}

void register_open_pck_kernel(py::module_& m) {
    m.def(
        "open_pck_kernel",
        [](const std::string& path) {
            convert::file_path_argument(path, "open_pck_kernel");
            // The release lasts until the lambda returns, so the kernel opens without the lock,
            // and pybind11 wraps the returned handle once the lock is back.
            py::gil_scoped_release release;
            return open_pck_kernel(path);
        },
        py::arg("path"));
}

}  // namespace tavri::native
