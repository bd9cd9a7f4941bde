// Shared readers of binding arguments: Python objects to native values. They
// run with the interpreter lock held, before a binding releases it.
//
// The sequence readers read len() and then the items by sequence indexing
// from index 0 upward, converting each number with the binding library's cast
// to double (or to a 32-bit int); their own failures are std::runtime_error
// texts that begin with the label the caller passes. A list or tuple item that
// is exactly a float (or, for the int casts, an int of the 32-bit range) is
// read in place, which is what the cast would give it; every other item goes
// through the cast itself, so values, errors and the order of the checks are
// those of the cast.
//
// Nothing here keeps state between calls; the interpreter lock serialises
// every use.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavri::native::convert {

namespace py = pybind11;

// len(); an object without a length passes the interpreter's TypeError through.
std::size_t length_of(const py::handle& obj);

// Item i by sequence indexing; a failed read passes the interpreter's
// exception through.
py::object item_at(const py::handle& seq, std::size_t i);

// Item i converted by double_from_object. A float item of a list or tuple is
// its own value; any other item is held while the cast runs, since its
// __float__ may change the sequence.
double double_at(const py::handle& seq, std::size_t i);

// The binding library's casts of one object the caller holds: to a double (a
// float, an int, anything with __float__ or __index__) and to a 32-bit int (an
// int or an object with __index__, in range); otherwise its cast error
// (RuntimeError naming the Python type).
double double_from_object(const py::handle& item);
std::int32_t int32_from_object(const py::handle& item);

// A str as UTF-8 (the binding library's cast to std::string of a str, a bytes
// or a bytearray; otherwise its cast error, RuntimeError).
std::string string_from_object(const py::handle& item);

// Any sequence of numbers; label + " cannot be empty" when it holds none.
std::vector<double> sequence_to_double_vector(const py::sequence& seq, const std::string& label);

// Any sequence of ints in the 32-bit range; label + " cannot be empty" when it
// holds none.
std::vector<std::int32_t> sequence_to_int_vector(const py::sequence& seq,
                                                 const std::string& label);

// Calls visit(item) for every item of `iterable` in the order its iterator
// gives them, with the item held while visit runs. A list or a tuple is read
// in place, as its iterator reads it (a list up to its length at each step);
// any other object through its iterator, whose errors pass through.
template <typename Visit>
void for_each_item(const py::handle& iterable, Visit&& visit) {
    // Held, so that a visit that drops the caller's last reference (say by
    // changing the dict it came from) cannot free it under the loop.
    const py::object held = py::reinterpret_borrow<py::object>(iterable);
    PyObject* seq = held.ptr();
    if (PyList_CheckExact(seq)) {
        for (Py_ssize_t i = 0; i < PyList_GET_SIZE(seq); ++i) {
            const py::object item = py::reinterpret_borrow<py::object>(PyList_GET_ITEM(seq, i));
            visit(item);
        }
    } else if (PyTuple_CheckExact(seq)) {
        for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(seq); ++i) {
            visit(py::handle(PyTuple_GET_ITEM(seq, i)));
        }
    } else {
        for (const py::handle item : py::reinterpret_borrow<py::iterable>(held)) {
            visit(item);
        }
    }
}

// A file path passed from Python to `function`. An embedded NUL byte would
// make the file opened differ from the one named, so it is refused with
// std::invalid_argument (ValueError) "<function>: path must not contain a NUL
// byte", as Python's own open() refuses it.
const std::string& file_path_argument(const std::string& path, const char* function);

}  // namespace tavri::native::convert
