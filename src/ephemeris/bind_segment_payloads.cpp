/*
 * Registers three functions that read one SPK segment, given a path, its word range start_i to
 * end_i and the byte order. The first returns a Chebyshev payload dict, the second a segment
 * evaluator, and the third a type 13 payload dict. Each one checks the path argument first and
 * does the file work with the interpreter lock released. It builds Python objects only after the
 * lock is taken back.
 */
#include <pybind11/pybind11.h>

#include "ephemeris/segment_payloads.hpp"
#include "evaluators/segment_evaluators.hpp"
#include "module/argument_readers.hpp"
#include "module/registration.hpp"
#include "module/result_builders.hpp"

namespace tavri::native {

namespace py = pybind11;

namespace {

// The counts are cast to std::size_t to serve as the three dimensions: 10 records of 3 components
// with 12 coefficients each give 10 tuples, each holding 3 tuples of 12 floats.
py::dict chebyshev_payload_to_dict(const SpkChebyshevPayload& payload) {
    py::tuple all_records = convert::double_cube_to_nested_tuple(
        payload.coefficients, static_cast<std::size_t>(payload.record_count),
        static_cast<std::size_t>(payload.component_count),
        static_cast<std::size_t>(payload.coefficient_count));
    // The nested tuple is built first, and release() hands it to the dict so that the dict holds
    // its only reference.
    py::dict out = convert::new_dict();
    convert::set_dict_item(out, "init", convert::new_item(payload.init));
    convert::set_dict_item(out, "intlen", convert::new_item(payload.intlen));
    convert::set_dict_item(out, "record_count", convert::new_item(payload.record_count));
    convert::set_dict_item(out, "component_count", convert::new_item(payload.component_count));
    convert::set_dict_item(out, "coefficient_count", convert::new_item(payload.coefficient_count));
    convert::set_dict_item(out, "coefficients", all_records.release().ptr());
    return out;
}

py::dict type13_payload_to_dict(const SpkType13Payload& payload) {
    py::dict out = convert::new_dict();
    convert::set_dict_item(out, "epochs_jd",
                           convert::double_vector_to_tuple(payload.epochs_jd).release().ptr());
    // The states are laid out by double_matrix_to_list_of_tuples, with 6 and epoch_count as the
    // dimensions.
    convert::set_dict_item(out, "states",
                           convert::double_matrix_to_list_of_tuples(
                               payload.states, 6, static_cast<std::size_t>(payload.epoch_count))
                               .release()
                               .ptr());
    convert::set_dict_item(out, "window_size", convert::new_item(payload.window_size));
    return out;
}

}  // namespace

void register_segment_payloads(py::module_& m) {
    m.def(
        "read_spk_chebyshev_segment_payload",
        [](const std::string& path, std::int32_t start_i, std::int32_t end_i, bool little_endian,
           std::int32_t data_type) {
            convert::file_path_argument(path, "read_spk_chebyshev_segment_payload");
            SpkChebyshevPayload payload;
            {
                py::gil_scoped_release release;
                // data_type is passed through unchanged, so the loader decides which Chebyshev
                // types it accepts.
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
            convert::file_path_argument(path, "load_spk_segment_evaluator");
            // The evaluator is built without the lock and converted to a Python object by pybind11
            // after the lambda returns.
            py::gil_scoped_release release;
            return load_spk_segment_evaluator(path, start_i, end_i, little_endian, data_type);
        },
        py::arg("path"), py::arg("start_i"), py::arg("end_i"), py::arg("little_endian"),
        py::arg("data_type"));
    // Unlike the other two functions, this one takes no data_type argument.
    m.def(
        "read_spk_type13_segment_payload",
        [](const std::string& path, std::int32_t start_i, std::int32_t end_i, bool little_endian) {
            convert::file_path_argument(path, "read_spk_type13_segment_payload");
            SpkType13Payload payload;
            {
                py::gil_scoped_release release;
                // The file read is the only step inside the released scope; the dict is built
                // after it ends.
                payload = read_spk_type13_payload(path, start_i, end_i, little_endian);
            }
            return type13_payload_to_dict(payload);
        },
        py::arg("path"), py::arg("start_i"), py::arg("end_i"), py::arg("little_endian"));
}

}  // namespace tavri::native
