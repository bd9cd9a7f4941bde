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
// those of the cast. The readers of floats take a C-contiguous buffer of
// float64 values (DoubleBuffer) by one copy of its items, and the readers of
// ints a buffer of integers (int32_values_from_buffer), the values the casts
// would give the items.
//
// A length is a claim of the sequence: __len__ may return more than the items
// that exist. A length no std::vector can hold is refused (checked_length);
// below it, a reader reserves no more than the sequence really holds
// (reserve_count) and reads the items one by one, so that a sequence whose
// items end early raises its own error at the first missing item.
//
// Nothing here keeps state between calls; the interpreter lock serialises
// every use.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavri::native::convert {

namespace py = pybind11;

// len(); an object without a length passes the interpreter's TypeError through.
std::size_t length_of(const py::handle& obj);

// n, when a std::vector of at most max_items items can hold it; otherwise
// std::length_error (ValueError) "<function>: <argument><part> has length <n>,
// more items than memory can hold", for example "horner: Horner coefficients
// has length 4611686018427387904, more items than memory can hold".
std::size_t checked_length(std::size_t n, std::size_t max_items, const char* function,
                           std::string_view argument, std::string_view part = {});

// checked_length(length_of(obj), ...) for a std::vector<Value>.
template <typename Value>
std::size_t checked_length_of(const py::handle& obj, const char* function,
                              std::string_view argument, std::string_view part = {}) {
    return checked_length(length_of(obj), std::vector<Value>().max_size(), function, argument,
                          part);
}

// True for an object whose len() is the number of items it holds: an exact
// list or tuple, or an object that DoubleBuffer reads (a numpy.ndarray,
// array.array or memoryview).
bool length_is_exact(const py::handle& obj);

// The number of items to reserve before reading n items: n when the lengths
// it comes from are exact, otherwise no more than a small fixed count (the
// vector grows as the items are read).
std::size_t reserve_count(std::size_t n, bool exact);

// The C-contiguous buffer with `ndim` dimensions that an object of exactly
// the type numpy.ndarray, array.array or memoryview exports; empty for any
// other object or buffer, whose request leaves no Python error set. A
// subclass is not taken, since its items may be read otherwise than its
// buffer holds them: the type object itself is compared. Held for the
// object's scope, with the interpreter lock held, and released when the scope
// ends, whichever way it ends (while it is held, its exporter cannot resize
// it), or by release().
class ContiguousBuffer {
public:
    ContiguousBuffer(const py::handle& obj, int ndim);
    ContiguousBuffer(const ContiguousBuffer&) = delete;
    ContiguousBuffer& operator=(const ContiguousBuffer&) = delete;
    ~ContiguousBuffer() { release(); }

    explicit operator bool() const { return held_; }
    const Py_buffer& view() const { return view_; }
    void release();

private:
    Py_buffer view_{};
    bool held_ = false;
};

// A ContiguousBuffer of float64 values in the machine's byte order (format
// "d", "@d", "=d" or the explicit byte order of the machine, item size 8);
// empty (nothing held) for any other. Its items are the values that the
// binding library's cast to double gives the items of the object, bit for
// bit.
class DoubleBuffer {
public:
    DoubleBuffer(const py::handle& obj, int ndim);

    explicit operator bool() const { return static_cast<bool>(buffer_); }
    const double* data() const { return static_cast<const double*>(buffer_.view().buf); }
    // The extent of dimension d, and the number of items.
    std::size_t extent(int d) const { return static_cast<std::size_t>(buffer_.view().shape[d]); }
    std::size_t size() const {
        return static_cast<std::size_t>(buffer_.view().len) / sizeof(double);
    }

private:
    ContiguousBuffer buffer_;
};

// obj itself, or, for a memoryview of two or more dimensions, the nested
// lists of its items (its tolist()): such a view can be neither indexed nor
// iterated by rows, and its rows are then read as the rows of a numpy array
// with the same items are read. The readers of numbers and rows take their
// sequences through it.
py::object indexable_rows(const py::handle& obj);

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
// (RuntimeError naming the Python type). What the object's own __float__ or
// __index__ raises passes through (module/number_casters.hpp).
double double_from_object(const py::handle& item);
std::int32_t int32_from_object(const py::handle& item);

// A str as UTF-8 (the binding library's cast to std::string of a str, a bytes
// or a bytearray; otherwise its cast error, RuntimeError).
std::string string_from_object(const py::handle& item);

// The UTF-8 bytes of an exact str into value, without the cast; false (value
// unchanged, no Python error set) for any other object and for a str that
// cannot be encoded, which the cast then takes.
bool exact_str_as_utf8(PyObject* item, std::string& value);

// The values of a one-dimensional DoubleBuffer of obj into out; false (out
// unchanged, no Python error set) when obj exports none.
bool double_values_from_buffer(const py::handle& obj, std::vector<double>& out);

// The items of a C-contiguous one-dimensional buffer of integers in the
// machine's byte order (struct formats b, h, i, l, q and B, H, I, L, Q) that
// an object of a type DoubleBuffer takes exports, into out, when every item
// lies in the int32 range: the values the binding library's cast to a 32-bit
// int gives the object's items. False for any other object or buffer, or an
// item outside the range (out then unspecified), with no Python error set.
bool int32_values_from_buffer(const py::handle& obj, std::vector<std::int32_t>& out);

// Any sequence of numbers, or a one-dimensional DoubleBuffer; label + " cannot
// be empty" when it holds none. A length no vector can hold is refused by
// checked_length, naming `function` and `label`.
std::vector<double> sequence_to_double_vector(const py::sequence& seq, const char* function,
                                              const std::string& label);

// Any sequence of ints in the 32-bit range, or a buffer that
// int32_values_from_buffer reads; label + " cannot be empty" when it holds
// none. A length no vector can hold is refused by checked_length.
std::vector<std::int32_t> sequence_to_int_vector(const py::sequence& seq, const char* function,
                                                 const std::string& label);

// Calls visit(item) for every item of `iterable` in the order its iterator
// gives them, with the item held while visit runs. A list or a tuple is read
// in place, as its iterator reads it (a list up to its length at each step);
// any other object through its iterator, whose errors pass through.
template <typename Visit>
void for_each_item(const py::handle& iterable, Visit&& visit) {
    // Held, so that a visit that drops the caller's last reference (say by
    // changing the dict it came from) cannot free it under the loop.
    const py::object held = indexable_rows(iterable);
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
