// Shared converters between Python objects and native values. They run with
// the interpreter lock held: arguments before the lock is released, results
// after it is taken back. Their failures are std::runtime_error texts that
// begin with the label the caller passes.
#pragma once

#include <pybind11/pybind11.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "math/arrays.hpp"
#include "math/vec3_mat3.hpp"

namespace tavri::native {

struct DafFileInfo;
class NativePckKernelHandle;
struct PlanetaryApparentRow;

}  // namespace tavri::native

namespace tavri::native::convert {

namespace py = pybind11;

// Any sequence of numbers; label + " cannot be empty" when it holds none.
std::vector<double> sequence_to_double_vector(const py::sequence& seq, const std::string& label);

// Any sequence of ints in the 32-bit range, labelled "Bulk evaluator record indices".
std::vector<std::int32_t> sequence_to_int_vector(const py::sequence& seq);

// A sequence of equally long sequences of numbers.
DoubleMatrix sequence_to_double_matrix(const py::sequence& seq, const std::string& label);

// A sequence of equally shaped sequences of sequences of numbers.
DoubleCube sequence_to_double_cube(const py::sequence& seq, const std::string& label);

// Three rows of three numbers, row-major.
std::array<double, 9> mat3_from_sequence(const py::sequence& seq);
Mat3 mat3_value_from_sequence(const py::sequence& seq);

// Three numbers x, y, z.
std::array<double, 3> vec3_from_sequence(const py::sequence& seq);
Vec3 vec3_value_from_sequence(const py::sequence& seq);

// A file path passed from Python to `function`. An embedded NUL byte would
// make the file opened differ from the one named, so it is refused with
// std::invalid_argument (ValueError) "<function>: path must not contain a NUL
// byte", as Python's own open() refuses it.
const std::string& file_path_argument(const std::string& path, const char* function);

py::list double_vector_to_list(const std::vector<double>& values);
py::tuple double_vector_to_tuple(const std::vector<double>& values);
// values[0 .. count - 1] as a list of floats.
py::list doubles_to_list(const double* values, std::size_t count);
// values[r * cols + c] as a list of row lists.
py::list double_matrix_to_nested_list(const std::vector<double>& values, std::size_t rows,
                                      std::size_t cols);
// values[r * cols + c] as a list of row tuples.
py::list double_matrix_to_list_of_tuples(const std::vector<double>& values, std::size_t rows,
                                         std::size_t cols);
// values[(i * mid + j) * inner + k] as a tuple of tuples of tuples.
py::tuple double_cube_to_nested_tuple(const std::vector<double>& values, std::size_t outer,
                                      std::size_t mid, std::size_t inner);
// Row r of positions and of velocities (three values each) as the tuple
// (position list, velocity list); a list of `rows` such tuples.
py::tuple position_velocity_to_tuple(const double* position, const double* velocity);
py::list position_velocity_rows_to_list(const std::vector<double>& positions,
                                        const std::vector<double>& velocities,
                                        std::size_t rows);
// The catalog dict of read_daf_catalog and NativeSpkKernelHandle.catalog():
// locidw, locfmt, nd, ni, fward, bward, free, little_endian and the summaries,
// each {"name": bytes, "descriptor": the ND doubles then the NI ints}.
py::dict daf_catalog_to_dict(const DafFileInfo& catalog);
// NativePckKernelHandle.catalog(): the same without fward, bward and free,
// each descriptor (start_et, stop_et, frame class, frame, type, start_i, end_i).
py::dict pck_catalog_to_dict(const NativePckKernelHandle& handle);
// One (name, lon, lat, dist, speed, retrograde) tuple per row, in order.
py::list planetary_rows_to_list(const std::vector<PlanetaryApparentRow>& rows);

// (x, y, z), and the three row tuples of a matrix.
py::tuple vec3_to_tuple(const Vec3& v);
py::tuple mat3_to_nested_tuple(const Mat3& m);

}  // namespace tavri::native::convert
