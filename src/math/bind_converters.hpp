// Converters between Python objects and the value types of src/math (Vec3,
// Mat3, DoubleMatrix, DoubleCube), for the bindings of every area. They run
// with the interpreter lock held and read their sequences as the shared
// argument readers do (module/argument_readers.hpp): len(), then the items by
// sequence indexing from index 0 upward, each number through the binding
// library's cast to double; their own failures are std::runtime_error texts.
// The matrix and cube readers take a C-contiguous float64 buffer of their
// whole shape, or of any row, by one copy (DoubleBuffer); they refuse a
// length that no vector can hold as checked_length does, naming `function`
// and the label, and a number of values whose product overflows or exceeds
// what a vector can hold with std::bad_alloc (MemoryError "std::bad_alloc"),
// before anything is reserved.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

#include "math/arrays.hpp"
#include "math/vec3_mat3.hpp"

namespace tavri::native::convert {

namespace py = pybind11;

// A sequence of equally long sequences of numbers. Its failures begin with
// `label`: " cannot be empty", " rows cannot be empty", " rows must have
// consistent length"; a length refused names `label` or label + " row".
DoubleMatrix sequence_to_double_matrix(const py::sequence& seq, const char* function,
                                       const std::string& label);

// A sequence of equally shaped sequences of sequences of numbers. Its failures
// begin with `label`: " cannot be empty", " inner dimensions cannot be empty",
// " innermost dimension cannot be empty", " mid dimensions must have
// consistent length", " inner dimensions must have consistent length"; a
// length refused names `label`, label + " inner dimension" or label +
// " innermost dimension".
DoubleCube sequence_to_double_cube(const py::sequence& seq, const char* function,
                                   const std::string& label);

// Three rows of three numbers, row-major: "mat3 must have exactly 3 rows",
// "mat3 rows must have exactly 3 columns".
Mat3 mat3_value_from_sequence(const py::sequence& seq);

// Three numbers x, y, z: "vec3 must have exactly 3 components".
Vec3 vec3_value_from_sequence(const py::sequence& seq);

// (x, y, z), an untracked tuple of floats, and the tuple of a matrix's three
// row tuples.
py::tuple vec3_to_tuple(const Vec3& v);
py::tuple mat3_to_nested_tuple(const Mat3& m);

}  // namespace tavri::native::convert
