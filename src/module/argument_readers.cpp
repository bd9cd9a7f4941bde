#include "module/argument_readers.hpp"

#include <stdexcept>

namespace tavri::native::convert {

namespace {

// Item i of an exact list or tuple, borrowed, or null when seq is neither or i
// lies past its end.
PyObject* borrowed_item(PyObject* seq, std::size_t i) {
    const auto index = static_cast<Py_ssize_t>(i);
    if (PyList_CheckExact(seq)) {
        return index < PyList_GET_SIZE(seq) ? PyList_GET_ITEM(seq, index) : nullptr;
    }
    if (PyTuple_CheckExact(seq)) {
        return index < PyTuple_GET_SIZE(seq) ? PyTuple_GET_ITEM(seq, index) : nullptr;
    }
    return nullptr;
}

// An int item of a list or tuple is read in place; any other item is held
// while the cast runs, since its __index__ may change the sequence.
std::int32_t int32_at(const py::handle& seq, std::size_t i) {
    PyObject* item = borrowed_item(seq.ptr(), i);
    if (item != nullptr && PyLong_CheckExact(item)) {
        return int32_from_object(item);
    }
    return int32_from_object(item_at(seq, i));
}

// The items of seq, each read by read(seq, i); label + " cannot be empty"
// when there are none.
template <typename Value, typename Read>
std::vector<Value> sequence_to_vector(const py::sequence& seq, const std::string& label,
                                      Read read) {
    const std::size_t n = length_of(seq);
    std::vector<Value> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(read(seq, i));
    }
    if (out.empty()) {
        throw std::runtime_error(label + " cannot be empty");
    }
    return out;
}

}  // namespace

std::size_t length_of(const py::handle& obj) {
    if (PyList_CheckExact(obj.ptr()) || PyTuple_CheckExact(obj.ptr())) {
        return static_cast<std::size_t>(Py_SIZE(obj.ptr()));
    }
    return py::len(obj);
}

py::object item_at(const py::handle& seq, std::size_t i) {
    if (PyObject* item = borrowed_item(seq.ptr(), i)) {
        return py::reinterpret_borrow<py::object>(item);
    }
    PyObject* item = PySequence_GetItem(seq.ptr(), static_cast<Py_ssize_t>(i));
    if (item == nullptr) {
        throw py::error_already_set();
    }
    return py::reinterpret_steal<py::object>(item);
}

double double_at(const py::handle& seq, std::size_t i) {
    PyObject* item = borrowed_item(seq.ptr(), i);
    if (item != nullptr && PyFloat_CheckExact(item)) {
        return PyFloat_AS_DOUBLE(item);
    }
    return double_from_object(item_at(seq, i));
}

double double_from_object(const py::handle& item) {
    if (PyFloat_CheckExact(item.ptr())) {
        return PyFloat_AS_DOUBLE(item.ptr());
    }
    return py::cast<double>(item);
}

std::int32_t int32_from_object(const py::handle& item) {
    if (PyLong_CheckExact(item.ptr())) {
        int overflow = 0;
        const long value = PyLong_AsLongAndOverflow(item.ptr(), &overflow);
        if (overflow == 0 && value >= INT32_MIN && value <= INT32_MAX) {
            return static_cast<std::int32_t>(value);
        }
    }
    return py::cast<std::int32_t>(item);
}

std::string string_from_object(const py::handle& item) {
    if (PyUnicode_CheckExact(item.ptr())) {
        Py_ssize_t size = 0;
        if (const char* utf8 = PyUnicode_AsUTF8AndSize(item.ptr(), &size)) {
            return std::string(utf8, static_cast<std::size_t>(size));
        }
        PyErr_Clear();
    }
    return py::cast<std::string>(item);
}

std::vector<double> sequence_to_double_vector(const py::sequence& seq, const std::string& label) {
    return sequence_to_vector<double>(seq, label, double_at);
}

std::vector<std::int32_t> sequence_to_int_vector(const py::sequence& seq,
                                                 const std::string& label) {
    return sequence_to_vector<std::int32_t>(seq, label, int32_at);
}

const std::string& file_path_argument(const std::string& path, const char* function) {
    if (path.find('\0') != std::string::npos) {
        throw std::invalid_argument(std::string(function) + ": path must not contain a NUL byte");
    }
    return path;
}

}  // namespace tavri::native::convert
