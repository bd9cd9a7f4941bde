/*
 * Exposes the SPK kernel handle and its opener to Python through pybind11. Python tuples of
 * segment specs or requests are turned into C++ vectors while the interpreter lock is held. The
 * handle then evaluates them with the lock released, and the results become Python lists or tuples
 * once the lock is back. The class is held by shared_ptr, so every Python reference shares one
 * handle. open_spk_kernel reads the segment cache limit from the environment before it lets the
 * lock go.
 */
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

#include "ephemeris/bind_converters.hpp"
#include "ephemeris/spk_kernel_handle.hpp"
#include "evaluators/segment_evaluators.hpp"
#include "module/argument_readers.hpp"
#include "module/registration.hpp"
#include "module/result_builders.hpp"
#include "module/type_casters.hpp"

namespace tavri::native {

namespace py = pybind11;

namespace {

using Handle = NativeSpkKernelHandle;
using HandlePtr = std::shared_ptr<Handle>;

// The elements of each spec are converted first to last.
constexpr convert::SpecElementOrder kSpecOrder = convert::SpecElementOrder::first_to_last;

std::vector<SegmentSpec> convert_specs(const py::iterable& specs) {
    return convert::segment_specs_from_iterable(
        specs, kSpecOrder, "segment spec must be a 3-tuple of (start_i, end_i, data_type)");
}

// Each item must be a 4- or 5-tuple. Its first three elements form the spec, element 3 is jd, and
// element 4, if present, is jd2. For example, (1, 100, 2, 2451545.0) gives jd2 = 0.0. A malformed
// item throws and abandons the whole batch before any evaluation.
std::vector<SegmentPositionRequest> convert_requests(const py::iterable& requests) {
    std::vector<SegmentPositionRequest> out;
    convert::for_each_item(requests, [&](const py::handle& item) {
        const py::tuple t = convert::tuple_from_object(item);
        if (t.size() != 4 && t.size() != 5) {
            throw std::runtime_error(
                "segment request must be a 4-tuple of (start_i, end_i, data_type, jd) or 5-tuple "
                "of (start_i, end_i, data_type, jd, jd2)");
        }
        SegmentPositionRequest request;
        request.spec = convert::segment_spec_from_tuple(t, kSpecOrder);
        request.jd = convert::double_from_object(t[3]);
        // A 4-tuple gets jd2 = 0.0, the same as the jd2 default of the single-epoch methods.
        request.jd2 = t.size() == 5 ? convert::double_from_object(t[4]) : 0.0;
        out.push_back(request);
    });
    return out;
}

}  // namespace

void register_spk_kernel_handle(py::module_& m) {
    py::class_<Handle, HandlePtr>(m, "NativeSpkKernelHandle")
        .def("catalog",
             [](const Handle& h) {
                 // Reads only the catalog parsed at open, so the lock is kept.
                 return convert::daf_catalog_to_dict(h.info);
             })
        .def("load_segment_evaluator", &Handle::load_segment_evaluator,
             py::call_guard<py::gil_scoped_release>())
        .def(
            "batch_segment_position_and_velocity",
            [](Handle& h, const py::iterable& specs, double jd, double jd2) {
                // Conversion touches Python objects, so it must run before the lock is released.
                // The resulting vector is plain C++ and can be read without the lock.
                const std::vector<SegmentSpec> converted = convert_specs(specs);
                SegmentStates states;
                {
                    // The release is scoped to this block, so the lock is held again before Python
                    // lists are built from the states.
                    py::gil_scoped_release release;
                    states = h.batch_segment_position_and_velocity(converted, jd, jd2);
                }
                return convert::position_velocity_rows_to_list(states.positions, states.velocities,
                                                               states.count);
            },
            py::arg("specs"), py::arg("jd"), py::arg("jd2") = 0.0)
        .def("batch_segment_position_requests",
             [](Handle& h, const py::iterable& requests) {
                 const std::vector<SegmentPositionRequest> converted = convert_requests(requests);
                 std::vector<double> positions;
                 {
                     py::gil_scoped_release release;
                     positions = h.batch_segment_position_requests(converted);
                 }
                 // positions is flat, three doubles per request in request order. It is reshaped
                 // into converted.size() rows of 3; for example, two requests give six doubles and
                 // become [[x, y, z], [x, y, z]].
                 return convert::double_matrix_to_nested_list(positions, converted.size(), 3);
             })
        .def(
            "segment_position",
            [](Handle& h, std::int32_t start_i, std::int32_t end_i, std::int32_t data_type,
               double jd, double jd2) {
                std::array<double, 3> position{};
                {
                    py::gil_scoped_release release;
                    // The three integers are packed into a SegmentSpec in the same start_i, end_i,
                    // data_type order the tuple converters use.
                    position = h.segment_position(SegmentSpec{start_i, end_i, data_type}, jd, jd2);
                }
                return convert::shown_as<std::array<double, 3>>(
                    convert::doubles_to_list(position.data(), position.size()));
            },
            py::arg("start_i"), py::arg("end_i"), py::arg("data_type"), py::arg("jd"),
            py::arg("jd2") = 0.0)
        .def(
            "segment_position_and_velocity",
            [](Handle& h, std::int32_t start_i, std::int32_t end_i, std::int32_t data_type,
               double jd, double jd2) {
                SegmentState state;
                {
                    py::gil_scoped_release release;
                    // Unlike the batch methods, this returns one state, packed below as a
                    // (position, velocity) tuple.
                    state = h.segment_position_and_velocity(SegmentSpec{start_i, end_i, data_type},
                                                            jd, jd2);
                }
                return convert::position_velocity_to_tuple(state.position.data(),
                                                           state.velocity.data());
            },
            py::arg("start_i"), py::arg("end_i"), py::arg("data_type"), py::arg("jd"),
            py::arg("jd2") = 0.0)
        .def("close", &Handle::close, py::call_guard<py::gil_scoped_release>())
        .def("segment_cache_size", &Handle::segment_cache_size,
             py::call_guard<py::gil_scoped_release>())
        .def("segment_cache_limit", &Handle::segment_cache_limit);
}

void register_open_spk_kernel(py::module_& m) {
    m.def(
        "open_spk_kernel",
        [](const std::string& path) {
            // The path is checked before the environment is read or the file is touched.
            convert::file_path_argument(path, "open_spk_kernel");
            // Read with the interpreter lock held: os.environ writes from other
            // Python threads go through putenv under the same lock.
            const std::uint64_t limit =
                parse_segment_cache_limit(std::getenv("TAVRI_NATIVE_SEGMENT_CACHE_MAX"));
            // Only the open and its catalog parse run without the lock. pybind11 retakes the lock
            // when the lambda returns, before the handle is wrapped for Python.
            py::gil_scoped_release release;
            return open_spk_kernel(path, limit);
        },
        py::arg("path"));
}

}  // namespace tavri::native
