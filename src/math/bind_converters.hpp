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
//
// The text of a str field (Utf8Text) is checked here too, since its message
// quotes the text as math/quoted_text.hpp does.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

#include "math/arrays.hpp"
#include "math/vec3_mat3.hpp"
#include "module/result_builders.hpp"
#include "module/type_casters.hpp"

namespace tavri::native::convert {

namespace py = pybind11;

// The value of a str field of a bound class, or of the constructor argument
// that sets it: what the binding library's std::string caster takes (a str
// as UTF-8, a bytes or a bytearray as it stands), except bytes that are not
// UTF-8, which could not be read back as a str: those are refused with
// std::invalid_argument (ValueError) "<function>: <argument> is not UTF-8:
// <the bytes quoted>", for example "Event: description is not UTF-8: \xff".
// Bound only through Named.
struct Utf8Text {
    std::string value;
};

// Loads src into text as the binding library's std::string caster would,
// with the check above.
bool load_utf8_text(py::handle src, bool convert, std::string& text, const ParameterName& name);

// Registers the read/write str property `Field` of the class `Class` over
// member as the binding library registers a std::string field (the same
// signatures), assigned through Utf8Text.
template <FixedName Class, FixedName Field, typename Bound, typename... Options>
void def_text_property(py::class_<Bound, Options...>& cls, std::string Bound::*member) {
    def_field_property(
        cls, Field.chars, [member](const Bound& self) -> const std::string& { return self.*member; },
        [member](Bound& self, const Named<Utf8Text, Class, Field>& text) {
            self.*member = text.value;
        });
}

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

namespace pybind11::detail {

template <tavri::native::convert::FixedName Function, tavri::native::convert::FixedName Argument>
struct type_caster<
    tavri::native::convert::Named<tavri::native::convert::Utf8Text, Function, Argument>> {
    using Parameter =
        tavri::native::convert::Named<tavri::native::convert::Utf8Text, Function, Argument>;
    PYBIND11_TYPE_CASTER(Parameter, make_caster<std::string>::name);

    bool load(handle src, bool convert) {
        return tavri::native::convert::load_utf8_text(src, convert, value.value,
                                                      {Function.chars, Argument.chars, {}});
    }
};

}  // namespace pybind11::detail
