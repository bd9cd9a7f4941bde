// Parameter and result types that the binding library converts through the
// casters here. Each parameter type is taken as the binding library takes the
// std::vector it wraps, and shown alike in signatures: any sequence but str and
// bytes (or, where conversion is allowed, a generator, a set or a dict view),
// read by its iterator, each item through the item type's own caster; an item
// that does not convert makes the overload not match (the call then raises the
// binding library's TypeError). A list or tuple of the plain items (floats, or
// str) is read in place without its item-by-item casts, a C-contiguous
// float64 buffer (module/argument_readers.hpp, DoubleBuffer) by one copy, and
// a buffer of integers of the 32-bit range as int32_values_from_buffer reads
// it.
//
// A parameter names its function and itself (Named): a sequence whose length
// no vector can hold is refused with std::length_error (ValueError)
// "<function>: <argument> has length <n>, more items than memory can hold"
// (a row of a DoubleListList as "<argument> row"), and no more is reserved
// than the sequence really holds (reserve_count), so that a __len__ that
// claims more items than the iterator gives reads the items it gives.
//
// The casters run with the interpreter lock held, before a binding releases
// it; they keep no state between calls.
#pragma once

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "module/argument_readers.hpp"

namespace tavri::native::convert {

namespace py = pybind11;

// A string literal as a template argument: the name of a function or of an
// argument in a parameter's messages.
template <std::size_t N>
struct FixedName {
    constexpr FixedName(const char (&text)[N]) { std::copy_n(text, N, chars); }
    char chars[N];
};

// The values of a parameter taken as the binding library takes a
// std::vector<Value>. Bound only through Named.
template <typename Value>
struct List {
    std::vector<Value> values;
};

// Floats; lists (or any sequences) of floats; str (a str, bytes or bytearray
// item, as the binding library's std::string caster takes them).
using DoubleList = List<double>;
using DoubleListList = List<std::vector<double>>;
using StringList = List<std::string>;

// The parameter `Argument` of the function `Function` (a class name for a
// constructor, "Class.method" for a method, the class for a property), taken
// as Parameter is.
template <typename Parameter, FixedName Function, FixedName Argument>
struct Named : Parameter {};

// The names a parameter's messages give: function, argument, and the part of
// the argument (" row", or nothing) whose length is refused.
struct ParameterName {
    const char* function;
    const char* argument;
    std::string_view part;
};

// Loads src into out as the binding library's std::vector<Value> caster would
// (values, the overload matching or not, the errors that pass through), with
// the fast paths above for floats, rows of floats and str.
bool load_list(py::handle src, bool convert, std::vector<double>& out, const ParameterName& name);
bool load_list(py::handle src, bool convert, std::vector<std::vector<double>>& out,
               const ParameterName& name);
bool load_list(py::handle src, bool convert, std::vector<std::string>& out,
               const ParameterName& name);
bool load_list(py::handle src, bool convert, std::vector<std::int32_t>& out,
               const ParameterName& name);

// The items of seq, a sequence, appended to out by load_item(item, convert,
// out) in the order of seq's iterator; false when one does not convert.
template <typename Value, typename LoadItem>
bool load_sequence_items(py::handle seq, bool convert, std::vector<Value>& out,
                         const ParameterName& name, LoadItem&& load_item) {
    out.clear();
    const Py_ssize_t size = PySequence_Size(seq.ptr());
    if (size < 0) {
        throw py::error_already_set();
    }
    const std::size_t n = checked_length(static_cast<std::size_t>(size), out.max_size(),
                                         name.function, name.argument, name.part);
    out.reserve(reserve_count(n, length_is_exact(seq)));
    for (const py::handle item : seq) {
        if (!load_item(item, convert, out)) {
            return false;
        }
    }
    return true;
}

// The binding library's std::vector<Value> caster, with the length checked
// and the reserve bounded as above.
template <typename Value, typename LoadItem>
bool load_generic_list(py::handle src, bool convert, std::vector<Value>& out,
                       const ParameterName& name, LoadItem&& load_item) {
    if (!py::detail::object_is_convertible_to_std_vector(src)) {
        return false;
    }
    if (py::isinstance<py::sequence>(src)) {
        return load_sequence_items(indexable_rows(src), convert, out, name, load_item);
    }
    if (!convert) {
        return false;
    }
    // A generator is drained before any item is converted, as the binding
    // library's caster drains it.
    const py::tuple items(py::reinterpret_borrow<py::iterable>(src));
    return load_sequence_items(items, convert, out, name, load_item);
}

// load_generic_list with each item through the binding library's caster of
// Value.
template <typename Value>
bool load_items_by_caster(py::handle src, bool convert, std::vector<Value>& out,
                          const ParameterName& name) {
    return load_generic_list(src, convert, out, name,
                             [](py::handle item, bool convert, std::vector<Value>& values) {
                                 py::detail::make_caster<Value> caster;
                                 if (!caster.load(item, convert)) {
                                     return false;
                                 }
                                 values.push_back(
                                     py::detail::cast_op<Value&&>(std::move(caster)));
                                 return true;
                             });
}

template <typename Value>
bool load_list(py::handle src, bool convert, std::vector<Value>& out, const ParameterName& name) {
    return load_items_by_caster(src, convert, out, name);
}

// A parameter taken as the binding library takes T (rows of a fixed-size
// array, say) and shown alike, except that a memoryview of two or more
// dimensions is read through indexable_rows, as a numpy array of its shape.
template <typename T>
struct NestedRows {
    T value;
};

// A result built by the shared builders, shown in signatures as the binding
// library shows the C++ type T it stands for (std::vector<double> as
// list[float], say).
template <typename T>
class Shown : public py::object {
public:
    using py::object::object;
};

template <typename T>
Shown<T> shown_as(py::object&& built) {
    return py::reinterpret_steal<Shown<T>>(built.release());
}

// A parameter of a native function as a binding of it takes it: a
// const std::vector<double>& through a DoubleList named Function and Argument,
// anything else as it is.
template <typename T, FixedName Function, FixedName Argument>
struct BoundParameter {
    using type = T;
    static T pass(T value) { return std::forward<T>(value); }
};

template <FixedName Function, FixedName Argument>
struct BoundParameter<const std::vector<double>&, Function, Argument> {
    static_assert(Function.chars[0] != '\0' && Argument.chars[0] != '\0',
                  "a list parameter is bound with the names of its function and argument");
    using type = const Named<DoubleList, Function, Argument>&;
    static const std::vector<double>& pass(const DoubleList& list) { return list.values; }
};

}  // namespace tavri::native::convert

namespace pybind11::detail {

template <typename T>
struct handle_type_name<tavri::native::convert::Shown<T>> {
    static constexpr auto name = make_caster<T>::name;
};

// A List parameter is bound through Named only, so that its messages name it.
template <typename Value>
struct type_caster<tavri::native::convert::List<Value>> {
    static_assert(sizeof(Value) == 0,
                  "bind a List parameter as convert::Named<List<...>, function, argument>");
};

template <typename Value, tavri::native::convert::FixedName Function,
          tavri::native::convert::FixedName Argument>
struct type_caster<
    tavri::native::convert::Named<tavri::native::convert::List<Value>, Function, Argument>> {
    using Parameter =
        tavri::native::convert::Named<tavri::native::convert::List<Value>, Function, Argument>;
    PYBIND11_TYPE_CASTER(Parameter, make_caster<std::vector<Value>>::name);

    bool load(handle src, bool convert) {
        return tavri::native::convert::load_list(src, convert, value.values,
                                                 {Function.chars, Argument.chars, {}});
    }
};

template <typename T>
struct type_caster<tavri::native::convert::NestedRows<T>> {
    using Parameter = tavri::native::convert::NestedRows<T>;
    PYBIND11_TYPE_CASTER(Parameter, make_caster<T>::name);

    bool load(handle src, bool convert) {
        make_caster<T> rows;
        if (!rows.load(tavri::native::convert::indexable_rows(src), convert)) {
            return false;
        }
        value.value = cast_op<T&&>(std::move(rows));
        return true;
    }
};

}  // namespace pybind11::detail
