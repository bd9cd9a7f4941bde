#include "module/number_casters.hpp"

namespace tavri::native::convert {

namespace {

// The int that src is, or that its __index__ gives; null (no Python error
// set) for anything else. A float with __index__ is still a float.
py::object index_of(PyObject* src) {
    if (PyFloat_Check(src) || (!PyLong_Check(src) && !PyIndex_Check(src))) {
        return {};
    }
    py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(src));
    if (!index) {
        PyErr_Clear();
    }
    return index;
}

// True for a struct format of complex items ("Zd", "<Zf", ...).
bool is_complex_format(const char* format) {
    if (format == nullptr) {
        return false;
    }
    while (*format == '@' || *format == '=' || *format == '<' || *format == '>' ||
           *format == '!') {
        ++format;
    }
    return *format == 'Z';
}

}  // namespace

bool load_index_integer(PyObject* src, long long& value) {
    const py::object index = index_of(src);
    if (!index) {
        return false;
    }
    int overflow = 0;
    const long long read = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
    if (overflow != 0) {
        return false;
    }
    value = read;
    return true;
}

bool load_index_integer(PyObject* src, unsigned long long& value) {
    const py::object index = index_of(src);
    if (!index) {
        return false;
    }
    const unsigned long long read = PyLong_AsUnsignedLongLong(index.ptr());
    if (read == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
        PyErr_Clear();  // negative, or beyond 64 bits
        return false;
    }
    value = read;
    return true;
}

bool is_not_one_real_number(PyObject* src) {
    if (PyComplex_Check(src)) {
        return true;
    }
    if (!PyObject_CheckBuffer(src)) {
        return false;
    }
    Py_buffer view{};
    if (PyObject_GetBuffer(src, &view, PyBUF_RECORDS_RO) != 0) {
        // An exporter that refuses the request (an array of objects, say)
        // is left to the cast.
        PyErr_Clear();
        return false;
    }
    const bool not_one = view.ndim != 0 || is_complex_format(view.format);
    PyBuffer_Release(&view);
    return not_one;
}

}  // namespace tavri::native::convert
