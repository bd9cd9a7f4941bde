// Shared converters between Python objects and native values. They run with
// the interpreter lock held: arguments before the lock is released, results
// after it is taken back.
//
// Arguments: the sequence converters read len() and then the items by
// sequence indexing from index 0 upward, converting each number with the
// binding library's cast to double (or to a 32-bit int); their own failures
// are std::runtime_error texts that begin with the label the caller passes.
// A list or tuple item that is exactly a float (or, for the int casts, an int
// of the 32-bit range) is read in place, which is what the cast would give it;
// every other item goes through the cast itself, so values, errors and the
// order of the checks are those of the cast.
//
// Results: every list and tuple is allocated at its final size with the
// CPython API and filled in place, every float made once from its double.
// While a builder whose result holds a number of containers that grows with
// the data (rows, records, summaries) fills it, the cyclic garbage collector
// of the interpreter is paused (the state it had is restored on every exit,
// errors included): otherwise the collections that the new containers
// trigger traverse the growing result again and again, and a large result
// costs more per item than a small one. No Python code runs while it is
// paused, so nothing else can observe it. A tuple whose items are all
// numbers, bools or strs can take part in no reference cycle: it is untracked
// by the collector as soon as it is filled, as the collector itself untracks
// such a tuple at the first collection it survives, so that the collection
// after a large result does not walk its many tuples again. A failed allocation
// raises std::runtime_error (RuntimeError) with the binding library's text:
// "Could not allocate list object!", "Could not allocate tuple object!",
// "Could not allocate dict object!", "Could not allocate float object!",
// "Could not allocate int object!", "Could not allocate string object!" or
// "Could not allocate bytes object!", except that a str whose making sets a
// Python error (bytes that are not UTF-8 give UnicodeDecodeError) raises that
// error; what was built so far is released.
//
// Nothing here keeps state between calls; the interpreter lock serialises
// every use.
#pragma once

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "math/arrays.hpp"
#include "math/vec3_mat3.hpp"

namespace tavri::native {

struct DafFileInfo;
class NativePckKernelHandle;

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
Mat3 mat3_value_from_sequence(const py::sequence& seq);

// Three numbers x, y, z.
Vec3 vec3_value_from_sequence(const py::sequence& seq);

// The binding library's casts of one object the caller holds: to a double (a
// float, an int, anything with __float__ or __index__) and to a 32-bit int (an
// int or an object with __index__, in range); otherwise its cast error
// (RuntimeError naming the Python type).
double double_from_object(const py::handle& item);
std::int32_t int32_from_object(const py::handle& item);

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

// A parameter taken as the binding library takes a std::vector<double> (any
// sequence but str and bytes whose items convert to double, else the overload
// does not match and the call raises its TypeError), shown alike in
// signatures. A list or tuple of floats is read in place.
struct DoubleList {
    std::vector<double> values;
};

// A parameter taken as the binding library takes a
// std::vector<std::vector<double>> (any sequence but str and bytes of such
// sequences), shown alike in signatures. A list or tuple of lists or tuples
// of floats is read in place.
struct DoubleListList {
    std::vector<std::vector<double>> values;
};

// A parameter taken as the binding library takes a std::vector<std::string>
// (any sequence but str and bytes of str or bytes items), shown alike in
// signatures. A list or tuple of str is read in place.
struct StringList {
    std::vector<std::string> values;
};

// A str as UTF-8 (the binding library's cast to std::string of a str, a bytes
// or a bytearray; otherwise its cast error, RuntimeError).
std::string string_from_object(const py::handle& item);

// Pauses the interpreter's cyclic garbage collector for its scope and
// restores the state it found (paused or not) when the scope ends, whichever
// way it ends. A builder whose number of containers grows with the data
// fills its result under one.
class CollectorPause {
public:
    CollectorPause();
    CollectorPause(const CollectorPause&) = delete;
    CollectorPause& operator=(const CollectorPause&) = delete;
    ~CollectorPause();

private:
    const bool was_enabled_;
};

// values[0 .. count - 1] as a list, or an untracked tuple, of floats.
py::list doubles_to_list(const double* values, std::size_t count);
py::tuple doubles_to_tuple(const double* values, std::size_t count);
py::list double_vector_to_list(const std::vector<double>& values);
py::tuple double_vector_to_tuple(const std::vector<double>& values);
// values[r * cols + c] as a list of row lists.
py::list double_matrix_to_nested_list(const std::vector<double>& values, std::size_t rows,
                                      std::size_t cols);
// values[r * cols + c] as a list of row tuples.
py::list double_matrix_to_list_of_tuples(const std::vector<double>& values, std::size_t rows,
                                         std::size_t cols);
// values[(i * mid + j) * inner + k] as a tuple of tuples of tuples.
py::tuple double_cube_to_nested_tuple(const std::vector<double>& values, std::size_t outer,
                                      std::size_t mid, std::size_t inner);
// The tuple (position list, velocity list) of three values each; a list of
// `rows` such tuples, row r from positions and velocities at 3 r.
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

// (x, y, z), and the three row tuples of a matrix.
py::tuple vec3_to_tuple(const Vec3& v);
py::tuple mat3_to_nested_tuple(const Mat3& m);

// New references to one result item: a float, an int, True or False, a str
// (UTF-8), or another reference to an object already built.
PyObject* new_float(double value);
PyObject* new_int(long long value);
PyObject* new_unsigned_int(unsigned long long value);
PyObject* new_str(const std::string& value);

template <typename T>
PyObject* new_item(const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        return Py_NewRef(value ? Py_True : Py_False);
    } else if constexpr (std::is_floating_point_v<T>) {
        return new_float(static_cast<double>(value));
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        return new_int(static_cast<long long>(value));
    } else if constexpr (std::is_integral_v<T>) {
        return new_unsigned_int(static_cast<unsigned long long>(value));
    } else if constexpr (std::is_same_v<T, std::string>) {
        return new_str(value);
    } else {
        static_assert(std::is_base_of_v<py::handle, T>, "a result item is a number, a str or "
                                                        "a Python object");
        return Py_NewRef(value.ptr());
    }
}

// An empty list, or tuple, of `size` slots; the caller fills every slot.
py::list new_list(std::size_t size);
py::tuple new_tuple(std::size_t size);

// The tuple of the items in order (numbers, bools, strs or objects already
// built), shown in signatures as the binding library shows the tuples of its
// make_tuple; untracked by the collector when no item is an object.
template <typename... Items>
py::typing::Tuple<Items...> tuple_of(const Items&... items) {
    auto out = py::reinterpret_steal<py::typing::Tuple<Items...>>(
        new_tuple(sizeof...(Items)).release());
    Py_ssize_t index = 0;
    ((PyTuple_SET_ITEM(out.ptr(), index++, new_item(items))), ...);
    if constexpr ((!std::is_base_of_v<py::handle, Items> && ...)) {
        PyObject_GC_UnTrack(out.ptr());
    }
    return out;
}

// values[0 .. count - 1] as a list of ints.
template <typename Int>
py::list ints_to_list(const Int* values, std::size_t count) {
    static_assert(std::is_integral_v<Int> && !std::is_same_v<Int, bool>, "an integer type");
    py::list out = new_list(count);
    for (std::size_t i = 0; i < count; ++i) {
        PyList_SET_ITEM(out.ptr(), static_cast<Py_ssize_t>(i), new_item(values[i]));
    }
    return out;
}

template <typename Int>
py::list int_vector_to_list(const std::vector<Int>& values) {
    return ints_to_list(values.data(), values.size());
}

// records[0 .. count - 1] as a list whose item i is the object (a tuple, say)
// that make(records[i]) returns, filled with the collector paused.
template <typename Record, typename Make>
py::list records_to_list(const Record* records, std::size_t count, const Make& make) {
    const CollectorPause pause;
    py::list out = new_list(count);
    for (std::size_t i = 0; i < count; ++i) {
        PyList_SET_ITEM(out.ptr(), static_cast<Py_ssize_t>(i), make(records[i]).release().ptr());
    }
    return out;
}

// records[r * cols + c] as a list of `rows` lists of `cols` items, item c of
// row r the object that make(records[r * cols + c]) returns, filled with the
// collector paused.
template <typename Record, typename Make>
py::list records_to_nested_list(const Record* records, std::size_t rows, std::size_t cols,
                                const Make& make) {
    const CollectorPause pause;
    py::list out = new_list(rows);
    for (std::size_t r = 0; r < rows; ++r) {
        PyList_SET_ITEM(out.ptr(), static_cast<Py_ssize_t>(r),
                        records_to_list(records + r * cols, cols, make).release().ptr());
    }
    return out;
}

// A result built here, shown in signatures as the binding library shows the
// C++ type T it stands for (std::vector<double> as list[float], say).
template <typename T>
class Shown : public py::object {
public:
    using py::object::object;
};

template <typename T>
Shown<T> shown_as(py::object&& built) {
    return py::reinterpret_steal<Shown<T>>(built.release());
}

// Registers on `cls` the read/write property `name` of the vector `field`:
// reading gives a new list of its values (floats, or ints), assigning
// replaces the whole vector with what a parameter of the vector's type takes
// (floats through DoubleList).
template <typename Record, typename... Options, typename Value>
void def_list_property(py::class_<Record, Options...>& cls, const char* name,
                       std::vector<Value> Record::*field) {
    // Made as methods, so that their signatures name `self` as the binding
    // library's own field accessors do.
    if constexpr (std::is_same_v<Value, double>) {
        cls.def_property(
            name,
            py::cpp_function(
                [field](const Record& record) {
                    return shown_as<std::vector<double>>(double_vector_to_list(record.*field));
                },
                py::is_method(cls)),
            py::cpp_function(
                [field](Record& record, const DoubleList& values) {
                    record.*field = values.values;
                },
                py::is_method(cls)));
    } else {
        cls.def_property(
            name,
            py::cpp_function(
                [field](const Record& record) {
                    return shown_as<std::vector<Value>>(int_vector_to_list(record.*field));
                },
                py::is_method(cls)),
            py::cpp_function(
                [field](Record& record, const std::vector<Value>& values) {
                    record.*field = values;
                },
                py::is_method(cls)));
    }
}

// A parameter of a native function as a binding of it takes it: a
// const std::vector<double>& through DoubleList, anything else as it is.
template <typename T>
struct BoundParameter {
    using type = T;
    static T pass(T value) { return std::forward<T>(value); }
};

template <>
struct BoundParameter<const std::vector<double>&> {
    using type = const DoubleList&;
    static const std::vector<double>& pass(const DoubleList& list) { return list.values; }
};

// A binding of the native function f, which returns its values as a
// std::vector<double>: the same parameters, the values as a list of floats.
// With ReleaseLock the interpreter lock is released around f (for a native
// function that touches no Python object) and retaken before the list is
// built; without it, f runs with the lock held (it may call Python callables).
template <bool ReleaseLock, typename... Args>
auto float_list_binding(std::vector<double> (*f)(Args...)) {
    return [f](typename BoundParameter<Args>::type... args) {
        std::vector<double> values;
        if constexpr (ReleaseLock) {
            py::gil_scoped_release release;
            values = f(BoundParameter<Args>::pass(std::forward<decltype(args)>(args))...);
        } else {
            values = f(BoundParameter<Args>::pass(std::forward<decltype(args)>(args))...);
        }
        return shown_as<std::vector<double>>(double_vector_to_list(values));
    };
}

}  // namespace tavri::native::convert

namespace pybind11::detail {

template <typename T>
struct handle_type_name<tavri::native::convert::Shown<T>> {
    static constexpr auto name = make_caster<T>::name;
};

template <>
struct type_caster<tavri::native::convert::StringList> {
    PYBIND11_TYPE_CASTER(tavri::native::convert::StringList,
                         make_caster<std::vector<std::string>>::name);

    bool load(handle src, bool convert);
};

template <>
struct type_caster<tavri::native::convert::DoubleListList> {
    PYBIND11_TYPE_CASTER(tavri::native::convert::DoubleListList,
                         make_caster<std::vector<std::vector<double>>>::name);

    bool load(handle src, bool convert);
};

template <>
struct type_caster<tavri::native::convert::DoubleList> {
    PYBIND11_TYPE_CASTER(tavri::native::convert::DoubleList,
                         make_caster<std::vector<double>>::name);

    bool load(handle src, bool convert);
};

}  // namespace pybind11::detail
