#include "module/number_casters.hpp"

#include <cstring>

namespace tavri::native::convert {

namespace {

// The item type letter of a struct format ("d", "<d", "=l" give 'd', 'd',
// 'l'), past any byte-order prefix; no format stands for unsigned bytes.
char item_letter(const char* format) {
    if (format == nullptr) {
        return 'B';
    }
    while (*format == '@' || *format == '=' || *format == '<' || *format == '>' ||
           *format == '!') {
        ++format;
    }
    return *format;
}

// The number of dimensions and the item letter of the buffer that src
// exports; false when it exports none, or refuses the request (an array of
// objects, say), which leaves src to the cast. Leaves no Python error set.
bool exported_items(PyObject* src, int& ndim, char& letter) {
    if (!PyObject_CheckBuffer(src)) {
        return false;
    }
    Py_buffer view{};
    if (PyObject_GetBuffer(src, &view, PyBUF_RECORDS_RO) != 0) {
        PyErr_Clear();
        return false;
    }
    ndim = view.ndim;
    letter = item_letter(view.format);
    PyBuffer_Release(&view);
    return true;
}

// True for an object that is no real number although the binding library's
// cast to double would take it: a complex, or an exporter of a buffer of one
// or more dimensions or of complex items.
bool is_not_one_real_number(PyObject* src) {
    if (PyComplex_Check(src)) {
        return true;
    }
    int ndim = 0;
    char letter = 0;
    return exported_items(src, ndim, letter) && (ndim != 0 || letter == 'Z');
}

// True for an exporter of a buffer of one or more dimensions or of items that
// are not integers (or bools, whose numpy scalar still has __index__): an
// array, or a 0-dimensional float array, whose __index__ refuses it with a
// TypeError as no integer, which is the refusal of a float, not an error of
// the method.
bool is_not_one_integer(PyObject* src) {
    int ndim = 0;
    char letter = 0;
    return exported_items(src, ndim, letter) &&
           (ndim != 0 || std::strchr("bBhHiIlLqQnN?", letter) == nullptr);
}

// The int that src is, or that its __index__ gives; null (no Python error
// set) for an object without __index__, a float with one, and an array that
// it refuses. What __index__ raises otherwise is thrown. The array is told
// apart only once __index__ has failed, so that an integer scalar pays no
// buffer request.
py::object index_of(PyObject* src) {
    if (PyFloat_Check(src) || (!PyLong_Check(src) && !PyIndex_Check(src))) {
        return {};
    }
    PyObject* index = PyNumber_Index(src);
    if (index != nullptr) {
        return py::reinterpret_steal<py::object>(index);
    }
    if (PyErr_ExceptionMatches(PyExc_TypeError)) {
        // Kept while the buffer is asked for, which may clear an error of
        // its own.
        py::error_already_set error;
        if (is_not_one_integer(src)) {
            return {};
        }
        throw error;
    }
    throw py::error_already_set();
}

// True when PyFloat_AsDouble(src) calls a method of src's type: its
// __float__, or else its __index__.
bool has_float_method(PyObject* src) {
    const PyNumberMethods* number = Py_TYPE(src)->tp_as_number;
    return number != nullptr && (number->nb_float != nullptr || number->nb_index != nullptr);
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

bool load_real_number(PyObject* src, bool convert, double& value) {
    if (PyFloat_Check(src)) {
        value = PyFloat_AS_DOUBLE(src);
        return true;
    }
    // An int, or an int subclass that keeps int's __float__ (bool, an
    // IntEnum): a value beyond a double's range is refused, as a value
    // beyond its C++ type is for an integer, rather than raised.
    if (PyLong_Check(src) &&
        Py_TYPE(src)->tp_as_number->nb_float == PyLong_Type.tp_as_number->nb_float) {
        const double read = PyLong_AsDouble(src);
        if (read == -1.0 && PyErr_Occurred()) {
            PyErr_Clear();  // beyond the range of a double
            return false;
        }
        value = read;
        return true;
    }
    if (!PyLong_Check(src) && (!convert || is_not_one_real_number(src))) {
        return false;
    }
    if (has_float_method(src)) {
        const double read = PyFloat_AsDouble(src);
        if (read == -1.0 && PyErr_Occurred()) {
            throw py::error_already_set();
        }
        value = read;
        return true;
    }
    // The binding library's second chance: float() of a number without
    // __float__ or __index__, read as a float. Its failure is the refusal
    // of an object that is no real number.
    if (convert && PyNumber_Check(src) != 0) {
        PyObject* number = PyNumber_Float(src);
        if (number == nullptr) {
            PyErr_Clear();
            return false;
        }
        value = PyFloat_AS_DOUBLE(number);
        Py_DECREF(number);
        return true;
    }
    return false;
}

}  // namespace tavri::native::convert
