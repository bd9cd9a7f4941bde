#include "module/type_casters.hpp"

namespace {

// The items of seq into out when seq is an exact list or tuple whose items are
// all exact floats; false (out then unspecified) for anything else. Reading
// them runs no Python code, so the sequence cannot change under the loop.
bool floats_in_place(PyObject* seq, std::vector<double>& out) {
    if (!PyList_CheckExact(seq) && !PyTuple_CheckExact(seq)) {
        return false;
    }
    const Py_ssize_t n = Py_SIZE(seq);
    PyObject** items = PySequence_Fast_ITEMS(seq);
    out.resize(static_cast<std::size_t>(n));
    for (Py_ssize_t i = 0; i < n; ++i) {
        if (!PyFloat_CheckExact(items[i])) {
            return false;
        }
        out[static_cast<std::size_t>(i)] = PyFloat_AS_DOUBLE(items[i]);
    }
    return true;
}

// The binding library's own conversion of src to the std::vector type Values,
// moved into out; false when it does not take src.
template <typename Values>
bool load_generic(pybind11::handle src, bool convert, Values& out) {
    pybind11::detail::make_caster<Values> generic;
    if (!generic.load(src, convert)) {
        return false;
    }
    out = pybind11::detail::cast_op<Values&&>(std::move(generic));
    return true;
}

}  // namespace

namespace pybind11::detail {

bool type_caster<tavri::native::convert::StringList>::load(handle src, bool convert) {
    PyObject* seq = src.ptr();
    if (PyList_CheckExact(seq) || PyTuple_CheckExact(seq)) {
        // Reading str items runs no Python code, so the sequence cannot change
        // under the loop; anything else goes the binding library's way.
        const Py_ssize_t n = Py_SIZE(seq);
        PyObject** items = PySequence_Fast_ITEMS(seq);
        std::vector<std::string>& out = value.values;
        out.clear();
        out.reserve(static_cast<std::size_t>(n));
        for (Py_ssize_t i = 0; i < n && PyUnicode_CheckExact(items[i]); ++i) {
            Py_ssize_t size = 0;
            const char* utf8 = PyUnicode_AsUTF8AndSize(items[i], &size);
            if (utf8 == nullptr) {
                PyErr_Clear();
                break;
            }
            out.emplace_back(utf8, static_cast<std::size_t>(size));
        }
        if (out.size() == static_cast<std::size_t>(n)) {
            return true;
        }
    }
    return load_generic(src, convert, value.values);
}

bool type_caster<tavri::native::convert::DoubleListList>::load(handle src, bool convert) {
    PyObject* seq = src.ptr();
    if (PyList_CheckExact(seq) || PyTuple_CheckExact(seq)) {
        const Py_ssize_t n = Py_SIZE(seq);
        PyObject** items = PySequence_Fast_ITEMS(seq);
        std::vector<std::vector<double>>& out = value.values;
        out.resize(static_cast<std::size_t>(n));
        Py_ssize_t i = 0;
        while (i < n && floats_in_place(items[i], out[static_cast<std::size_t>(i)])) {
            ++i;
        }
        if (i == n) {
            return true;
        }
    }
    return load_generic(src, convert, value.values);
}

bool type_caster<tavri::native::convert::DoubleList>::load(handle src, bool convert) {
    return floats_in_place(src.ptr(), value.values) || load_generic(src, convert, value.values);
}

}  // namespace pybind11::detail
