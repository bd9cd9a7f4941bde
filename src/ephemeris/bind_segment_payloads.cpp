#include <pybind11/pybind11.h>

#include "ephemeris/segment_payloads.hpp"
#include "evaluators/segment_evaluators.hpp"
#include "module/convert.hpp"
#include "module/registration.hpp"

namespace tavri::native {

namespace py = pybind11;

namespace {

py::dict chebyshev_payload_to_dict(const SpkChebyshevPayload& payload) {
    const auto records = static_cast<std::size_t>(payload.record_count);
    const auto components = static_cast<std::size_t>(payload.component_count);
    const auto per_component = static_cast<std::size_t>(payload.coefficient_count);
    py::tuple all_records(records);
    for (std::size_t i = 0; i < records; ++i) {
        py::tuple record(components);
        for (std::size_t j = 0; j < components; ++j) {
            const double* values = payload.coefficients.data() + (i * components + j) * per_component;
            py::tuple component(per_component);
            for (std::size_t k = 0; k < per_component; ++k) {
                component[k] = py::float_(values[k]);
            }
            record[j] = std::move(component);
        }
        all_records[i] = std::move(record);
    }
    py::dict out;
    out["init"] = py::float_(payload.init);
    out["intlen"] = py::float_(payload.intlen);
    out["record_count"] = py::int_(payload.record_count);
    out["component_count"] = py::int_(payload.component_count);
    out["coefficient_count"] = py::int_(payload.coefficient_count);
    out["coefficients"] = std::move(all_records);
    return out;
}

py::dict type13_payload_to_dict(const SpkType13Payload& payload) {
    const auto count = static_cast<std::size_t>(payload.epoch_count);
    py::tuple epochs(count);
    for (std::size_t j = 0; j < count; ++j) {
        epochs[j] = py::float_(payload.epochs_jd[j]);
    }
    py::list states;
    for (std::size_t c = 0; c < 6; ++c) {
        py::tuple row(count);
        for (std::size_t j = 0; j < count; ++j) {
            row[j] = py::float_(payload.states[c * count + j]);
        }
        states.append(std::move(row));
    }
    py::dict out;
    out["epochs_jd"] = std::move(epochs);
    out["states"] = std::move(states);
    out["window_size"] = py::int_(payload.window_size);
    return out;
}

}  // namespace

void register_segment_payloads(py::module_& m) {
    m.def(
        "read_spk_chebyshev_segment_payload",
        [](const std::string& path, std::int32_t start_i, std::int32_t end_i, bool little_endian,
           std::int32_t data_type) {
            convert::file_path_argument(path);
            SpkChebyshevPayload payload;
            {
                py::gil_scoped_release release;
                payload = load_spk_chebyshev_payload(path, start_i, end_i, little_endian, data_type);
            }
            return chebyshev_payload_to_dict(payload);
        },
        py::arg("path"), py::arg("start_i"), py::arg("end_i"), py::arg("little_endian"),
        py::arg("data_type"));
    m.def(
        "load_spk_segment_evaluator",
        [](const std::string& path, std::int32_t start_i, std::int32_t end_i, bool little_endian,
           std::int32_t data_type) {
            convert::file_path_argument(path);
            py::gil_scoped_release release;
            return load_spk_segment_evaluator(path, start_i, end_i, little_endian, data_type);
        },
        py::arg("path"), py::arg("start_i"), py::arg("end_i"), py::arg("little_endian"),
        py::arg("data_type"));
    m.def(
        "read_spk_type13_segment_payload",
        [](const std::string& path, std::int32_t start_i, std::int32_t end_i, bool little_endian) {
            convert::file_path_argument(path);
            SpkType13Payload payload;
            {
                py::gil_scoped_release release;
                payload = read_spk_type13_payload(path, start_i, end_i, little_endian);
            }
            return type13_payload_to_dict(payload);
        },
        py::arg("path"), py::arg("start_i"), py::arg("end_i"), py::arg("little_endian"));
}

}  // namespace tavri::native
