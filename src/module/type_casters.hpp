// Parameter and result types that the binding library converts through the
// casters here. Each parameter type is taken as the binding library takes the
// std::vector it wraps, and shown alike in signatures, but a list or tuple of
// the plain items (floats, or str) is read in place without its item-by-item
// casts. The casters run with the interpreter lock held, before a binding
// releases it; they keep no state between calls.
#pragma once

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>
#include <utility>
#include <vector>

namespace tavri::native::convert {

namespace py = pybind11;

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
