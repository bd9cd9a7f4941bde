// Shared builders of binding results: native values to Python objects. They
// run with the interpreter lock held, after a binding has taken it back.
//
// Every list, tuple and dict is allocated with the CPython API (lists and
// tuples at their final size, filled in place), every float made once from
// its double. While a builder whose result holds a number of containers that
// grows with the data (rows, records, summaries) fills it, the cyclic garbage
// collector of the interpreter is paused (the state it had is restored on
// every exit, errors included): otherwise the collections that the new
// containers trigger traverse the growing result again and again, and a large
// result costs more per item than a small one. No Python code runs while it is
// paused, so nothing else can observe it. A tuple whose items are all numbers,
// bools or strs can take part in no reference cycle: it is untracked by the
// collector as soon as it is filled, as the collector itself untracks such a
// tuple at the first collection it survives, so that the collection after a
// large result does not walk its many tuples again. A failed allocation raises
// std::runtime_error (RuntimeError) with the binding library's text: "Could not
// allocate list object!", "Could not allocate tuple object!", "Could not
// allocate dict object!", "Could not allocate float object!", "Could not
// allocate int object!", "Could not allocate string object!" or "Could not
// allocate bytes object!", except that a str whose making sets a Python error
// (bytes that are not UTF-8 give UnicodeDecodeError) raises that error; what
// was built so far is released.
//
// Nothing here keeps state between calls; the interpreter lock serialises
// every use.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "module/type_casters.hpp"

namespace tavri::native::convert {

namespace py = pybind11;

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

// New references to one result item: a float, an int, True or False, a str
// (UTF-8), a bytes, or another reference to an object already built.
PyObject* new_float(double value);
PyObject* new_int(long long value);
PyObject* new_unsigned_int(unsigned long long value);
PyObject* new_str(const std::string& value);
PyObject* new_bytes(const std::string& value);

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

// An empty list, or tuple, of `size` slots; the caller fills every slot. An
// empty dict.
py::list new_list(std::size_t size);
py::tuple new_tuple(std::size_t size);
py::dict new_dict();

// Slot i of a list or tuple made by new_list or new_tuple takes the new
// reference `item`; a slot left empty by a failure is skipped by the
// container's deallocation. set_dict_item stores the new reference `item`
// under `key` (and drops it if that fails).
void set_list_item(const py::list& list, std::size_t i, PyObject* item);
void set_tuple_item(const py::tuple& tuple, std::size_t i, PyObject* item);
void set_dict_item(const py::dict& dict, const char* key, PyObject* item);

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

// Records of a class registered with the binding library as a list of new
// instances, each holding a copy of its record; shown as the binding library
// shows a std::vector of the class.
template <typename Record>
Shown<std::vector<Record>> instances_to_list(const std::vector<Record>& records) {
    return shown_as<std::vector<Record>>(records_to_list(
        records.data(), records.size(), [](const Record& record) { return py::cast(record); }));
}

// Registers on `cls` the read-only property `name` whose value is the object
// that build(record) returns (a list built here, say). Made as a method, so
// that its signature names `self` as the binding library's own field
// accessors do.
template <typename Record, typename... Options, typename Build>
void def_built_property(py::class_<Record, Options...>& cls, const char* name, Build build) {
    cls.def_property_readonly(
        name, py::cpp_function([build](const Record& record) { return build(record); },
                               py::is_method(cls)));
}

// Registers the read/write property `name` of cls with the accessors get
// (const Record& -> the value) and set (Record&, the parameter it is assigned
// from), made as methods, so that their signatures name `self` as the binding
// library's own field accessors do. For a field whose assignment takes a
// parameter type of this module's (a named list, checked text, nested rows).
template <typename Record, typename... Options, typename Get, typename Set>
void def_field_property(py::class_<Record, Options...>& cls, const char* name, Get&& get,
                        Set&& set) {
    cls.def_property(name, py::cpp_function(std::forward<Get>(get), py::is_method(cls)),
                     py::cpp_function(std::forward<Set>(set), py::is_method(cls)));
}

// Registers on `cls` (the class `Class`) the read/write property `Property`
// of the vector `field`: reading gives a new list of its values (floats, or
// ints), assigning replaces the whole vector with what a parameter of the
// vector's type takes (floats through DoubleList), named Class and Property
// in its messages.
template <FixedName Class, FixedName Property, typename Record, typename... Options,
          typename Value>
void def_list_property(py::class_<Record, Options...>& cls, std::vector<Value> Record::*field) {
    using Values = Named<List<Value>, Class, Property>;
    def_field_property(
        cls, Property.chars,
        [field](const Record& record) {
            if constexpr (std::is_same_v<Value, double>) {
                return shown_as<std::vector<double>>(double_vector_to_list(record.*field));
            } else {
                return shown_as<std::vector<Value>>(int_vector_to_list(record.*field));
            }
        },
        [field](Record& record, const Values& values) { record.*field = values.values; });
}

// A binding of the native function f, which returns its values as a
// std::vector<double>: the same parameters, the values as a list of floats; a
// const std::vector<double>& parameter is taken as a DoubleList named Function
// and Argument. With ReleaseLock the interpreter lock is released around f
// (for a native function that touches no Python object) and retaken before the
// list is built; without it, f runs with the lock held (it may call Python
// callables).
template <bool ReleaseLock, FixedName Function = "", FixedName Argument = "", typename... Args>
auto float_list_binding(std::vector<double> (*f)(Args...)) {
    return [f](typename BoundParameter<Args, Function, Argument>::type... args) {
        std::vector<double> values;
        if constexpr (ReleaseLock) {
            py::gil_scoped_release release;
            values = f(BoundParameter<Args, Function, Argument>::pass(
                std::forward<decltype(args)>(args))...);
        } else {
            values = f(BoundParameter<Args, Function, Argument>::pass(
                std::forward<decltype(args)>(args))...);
        }
        return shown_as<std::vector<double>>(double_vector_to_list(values));
    };
}

}  // namespace tavri::native::convert
