#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

#include "ephemeris/bind_catalog_dict.hpp"
#include "ephemeris/spk_kernel_handle.hpp"
#include "evaluators/segment_evaluators.hpp"
#include "module/convert.hpp"
#include "module/registration.hpp"

namespace tavri::native {

namespace py = pybind11;

namespace {

using Handle = NativeSpkKernelHandle;
using HandlePtr = std::shared_ptr<Handle>;

struct PositionRequest {
    SegmentSpec spec;
    double jd = 0.0;
    double jd2 = 0.0;
};

struct PositionAndVelocity {
    std::array<double, 3> position{};
    std::array<double, 3> velocity{};
};

// A tuple as it is; any other object as the tuple the interpreter makes of it.
py::tuple as_tuple(py::handle item) {
    if (py::isinstance<py::tuple>(item)) {
        return py::reinterpret_borrow<py::tuple>(item);
    }
    return py::tuple(py::reinterpret_borrow<py::object>(item));
}

SegmentSpec spec_from_tuple(const py::tuple& t) {
    return SegmentSpec{t[0].cast<std::int32_t>(), t[1].cast<std::int32_t>(),
                       t[2].cast<std::int32_t>()};
}

std::vector<SegmentSpec> convert_specs(const py::iterable& specs) {
    std::vector<SegmentSpec> out;
    for (py::handle item : specs) {
        const py::tuple t = as_tuple(item);
        if (t.size() != 3) {
            throw std::runtime_error("segment spec must be a 3-tuple of (start_i, end_i, data_type)");
        }
        out.push_back(spec_from_tuple(t));
    }
    return out;
}

std::vector<PositionRequest> convert_requests(const py::iterable& requests) {
    std::vector<PositionRequest> out;
    for (py::handle item : requests) {
        const py::tuple t = as_tuple(item);
        if (t.size() != 4 && t.size() != 5) {
            throw std::runtime_error(
                "segment request must be a 4-tuple of (start_i, end_i, data_type, jd) or 5-tuple "
                "of (start_i, end_i, data_type, jd, jd2)");
        }
        PositionRequest request;
        request.spec = spec_from_tuple(t);
        request.jd = t[3].cast<double>();
        request.jd2 = t.size() == 5 ? t[4].cast<double>() : 0.0;
        out.push_back(request);
    }
    return out;
}

py::list vec3_list(const std::array<double, 3>& v) {
    py::list out(3);
    for (std::size_t i = 0; i < 3; ++i) {
        out[i] = py::float_(v[i]);
    }
    return out;
}

py::tuple position_and_velocity_tuple(const PositionAndVelocity& state) {
    return py::make_tuple(vec3_list(state.position), vec3_list(state.velocity));
}

PositionAndVelocity segment_state(Handle& handle, const SegmentSpec& spec, double jd, double jd2) {
    const auto evaluator = handle.load_segment_evaluator(spec.start_i, spec.end_i, spec.data_type);
    PositionAndVelocity state;
    evaluator->position_and_velocity(jd, jd2, state.position.data(), state.velocity.data());
    return state;
}

std::array<double, 3> segment_position(Handle& handle, const SegmentSpec& spec, double jd,
                                       double jd2) {
    const auto evaluator = handle.load_segment_evaluator(spec.start_i, spec.end_i, spec.data_type);
    std::array<double, 3> position{};
    evaluator->position(jd, jd2, position.data());
    return position;
}

}  // namespace

void register_spk_kernel_handle(py::module_& m) {
    py::class_<Handle, HandlePtr>(m, "NativeSpkKernelHandle")
        .def("catalog",
             [](const Handle& h) {
                 return daf_catalog_to_dict(h.info);
             })
        .def("load_segment_evaluator",
             [](Handle& h, std::int32_t start_i, std::int32_t end_i, std::int32_t data_type) {
                 py::gil_scoped_release release;
                 return h.load_segment_evaluator(start_i, end_i, data_type);
             })
        .def(
            "batch_segment_position_and_velocity",
            [](Handle& h, const py::iterable& specs, double jd, double jd2) {
                const std::vector<SegmentSpec> converted = convert_specs(specs);
                std::vector<PositionAndVelocity> states;
                {
                    py::gil_scoped_release release;
                    states.reserve(converted.size());
                    for (const SegmentSpec& spec : converted) {
                        states.push_back(segment_state(h, spec, jd, jd2));
                    }
                }
                py::list out;
                for (const PositionAndVelocity& state : states) {
                    out.append(position_and_velocity_tuple(state));
                }
                return out;
            },
            py::arg("specs"), py::arg("jd"), py::arg("jd2") = 0.0)
        .def("batch_segment_position_requests",
             [](Handle& h, const py::iterable& requests) {
                 const std::vector<PositionRequest> converted = convert_requests(requests);
                 std::vector<std::array<double, 3>> positions;
                 {
                     py::gil_scoped_release release;
                     positions.reserve(converted.size());
                     for (const PositionRequest& request : converted) {
                         positions.push_back(
                             segment_position(h, request.spec, request.jd, request.jd2));
                     }
                 }
                 py::list out;
                 for (const auto& position : positions) {
                     out.append(vec3_list(position));
                 }
                 return out;
             })
        .def(
            "segment_position",
            [](Handle& h, std::int32_t start_i, std::int32_t end_i, std::int32_t data_type,
               double jd, double jd2) {
                std::array<double, 3> position{};
                {
                    py::gil_scoped_release release;
                    position = segment_position(h, SegmentSpec{start_i, end_i, data_type}, jd, jd2);
                }
                return vec3_list(position);
            },
            py::arg("start_i"), py::arg("end_i"), py::arg("data_type"), py::arg("jd"),
            py::arg("jd2") = 0.0)
        .def(
            "segment_position_and_velocity",
            [](Handle& h, std::int32_t start_i, std::int32_t end_i, std::int32_t data_type,
               double jd, double jd2) {
                PositionAndVelocity state;
                {
                    py::gil_scoped_release release;
                    state = segment_state(h, SegmentSpec{start_i, end_i, data_type}, jd, jd2);
                }
                return position_and_velocity_tuple(state);
            },
            py::arg("start_i"), py::arg("end_i"), py::arg("data_type"), py::arg("jd"),
            py::arg("jd2") = 0.0)
        .def("close",
             [](Handle& h) {
                 py::gil_scoped_release release;
                 h.close();
             })
        .def("segment_cache_size",
             [](Handle& h) {
                 py::gil_scoped_release release;
                 return h.segment_cache_size();
             })
        .def("segment_cache_limit", &Handle::segment_cache_limit);
}

void register_open_spk_kernel(py::module_& m) {
    m.def(
        "open_spk_kernel",
        [](const std::string& path) {
            convert::file_path_argument(path);
            // Read with the interpreter lock held: os.environ writes from other
            // Python threads go through putenv under the same lock.
            const std::uint64_t limit =
                parse_segment_cache_limit(std::getenv("TAVRI_NATIVE_SEGMENT_CACHE_MAX"));
            py::gil_scoped_release release;
            return open_spk_kernel(path, limit);
        },
        py::arg("path"));
}

}  // namespace tavri::native
