#include "module/argument_readers.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <utility>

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
std::vector<Value> sequence_to_vector(const py::sequence& given, const char* function,
                                      const std::string& label, Read read) {
    const py::object seq = indexable_rows(given);
    const std::size_t n = checked_length_of<Value>(seq, function, label);
    std::vector<Value> out;
    out.reserve(reserve_count(n, length_is_exact(seq)));
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(read(seq, i));
    }
    if (out.empty()) {
        throw std::runtime_error(label + " cannot be empty");
    }
    return out;
}

// The most items reserved for a sequence whose length is only its claim: a
// few pages, past which the vector grows by its own doubling.
constexpr std::size_t kClaimedLengthReserve = 4096;

// True when obj's type is the class `name` of the module `module` as it
// stands imported in sys.modules; false when that module is not imported (no
// instance of its classes can then exist) or has no such class.
bool is_exactly_imported_class(PyObject* obj, const char* module, const char* name) {
    PyObject* imported = PyDict_GetItemString(PyImport_GetModuleDict(), module);
    if (imported == nullptr) {
        return false;
    }
    PyObject* type = PyObject_GetAttrString(imported, name);
    if (type == nullptr) {
        PyErr_Clear();
        return false;
    }
    const bool same = reinterpret_cast<PyObject*>(Py_TYPE(obj)) == type;
    Py_DECREF(type);
    return same;
}

// The exact types whose buffers ContiguousBuffer takes.
bool is_buffer_read_type(PyObject* obj) {
    if (Py_IS_TYPE(obj, &PyMemoryView_Type)) {
        return true;
    }
    // Neither type is reachable through the C API without importing its
    // module, so each is looked up where its module was imported. The type's
    // name only spares that lookup for every other object: a subclass may
    // bear the same name, and only the type object itself tells them apart.
    const char* name = Py_TYPE(obj)->tp_name;
    if (std::strcmp(name, "numpy.ndarray") == 0) {
        return is_exactly_imported_class(obj, "numpy", "ndarray");
    }
    if (std::strcmp(name, "array.array") == 0) {
        return is_exactly_imported_class(obj, "array", "array");
    }
    return false;
}

// The type letter of a struct format of one item in the machine's byte order
// ("d", "@d", "=d" and "<d" on a little-endian machine give 'd'); 0 for a
// format of anything else.
char native_item_letter(const char* format) {
    if (format == nullptr || format[0] == '\0') {
        return 0;
    }
    const char prefix = format[0];
    const bool native_order = prefix == '@' || prefix == '=' ||
                              (std::endian::native == std::endian::little && prefix == '<') ||
                              (std::endian::native == std::endian::big &&
                               (prefix == '>' || prefix == '!'));
    const char* letter = native_order ? format + 1 : format;
    return letter[0] != '\0' && letter[1] == '\0' ? letter[0] : 0;
}


// The items of a buffer of Int into out; false at the first outside the int32
// range.
template <typename Int>
bool int32_items(const Py_buffer& view, std::vector<std::int32_t>& out) {
    const std::size_t n = static_cast<std::size_t>(view.len) / sizeof(Int);
    out.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        Int value;
        std::memcpy(&value, static_cast<const char*>(view.buf) + i * sizeof(Int), sizeof(Int));
        if (!std::in_range<std::int32_t>(value)) {
            return false;
        }
        out[i] = static_cast<std::int32_t>(value);
    }
    return true;
}

}  // namespace

std::size_t length_of(const py::handle& obj) {
    if (PyList_CheckExact(obj.ptr()) || PyTuple_CheckExact(obj.ptr())) {
        return static_cast<std::size_t>(Py_SIZE(obj.ptr()));
    }
    return py::len(obj);
}

std::size_t checked_length(std::size_t n, std::size_t max_items, const char* function,
                           std::string_view argument, std::string_view part) {
    if (n > max_items) {
        std::string text(function);
        text.append(": ").append(argument).append(part);
        text.append(" has length ").append(std::to_string(n));
        text.append(", more items than memory can hold");
        throw std::length_error(text);
    }
    return n;
}

bool length_is_exact(const py::handle& obj) {
    PyObject* seq = obj.ptr();
    return PyList_CheckExact(seq) || PyTuple_CheckExact(seq) || is_buffer_read_type(seq);
}

std::size_t reserve_count(std::size_t n, bool exact) {
    return exact ? n : std::min(n, kClaimedLengthReserve);
}

ContiguousBuffer::ContiguousBuffer(const py::handle& obj, int ndim) {
    if (!is_buffer_read_type(obj.ptr())) {
        return;
    }
    // C-contiguous implies a plain array of items: an exporter that cannot
    // give one (a strided view, a Fortran-ordered array) refuses the request.
    if (PyObject_GetBuffer(obj.ptr(), &view_, PyBUF_C_CONTIGUOUS | PyBUF_FORMAT) != 0) {
        PyErr_Clear();
        return;
    }
    held_ = true;
    if (view_.ndim != ndim) {
        release();
    }
}

void ContiguousBuffer::release() {
    if (held_) {
        PyBuffer_Release(&view_);
        held_ = false;
    }
}

DoubleBuffer::DoubleBuffer(const py::handle& obj, int ndim) : buffer_(obj, ndim) {
    if (buffer_ && !(buffer_.view().itemsize == sizeof(double) &&
                     native_item_letter(buffer_.view().format) == 'd')) {
        buffer_.release();
    }
}

py::object indexable_rows(const py::handle& obj) {
    if (Py_IS_TYPE(obj.ptr(), &PyMemoryView_Type) &&
        PyMemoryView_GET_BUFFER(obj.ptr())->ndim > 1) {
        return obj.attr("tolist")();
    }
    return py::reinterpret_borrow<py::object>(obj);
}

bool double_values_from_buffer(const py::handle& obj, std::vector<double>& out) {
    const DoubleBuffer buffer{obj, 1};
    if (!buffer) {
        return false;
    }
    out.assign(buffer.data(), buffer.data() + buffer.size());
    return true;
}

bool int32_values_from_buffer(const py::handle& obj, std::vector<std::int32_t>& out) {
    const ContiguousBuffer buffer{obj, 1};
    if (!buffer) {
        return false;
    }
    const Py_buffer& view = buffer.view();
    const char letter = native_item_letter(view.format);
    const bool is_signed = letter != 0 && std::strchr("bhilq", letter) != nullptr;
    const bool is_unsigned = letter != 0 && std::strchr("BHILQ", letter) != nullptr;
    if (!is_signed && !is_unsigned) {
        return false;
    }
    switch (view.itemsize) {
        case 1:
            return is_signed ? int32_items<std::int8_t>(view, out)
                             : int32_items<std::uint8_t>(view, out);
        case 2:
            return is_signed ? int32_items<std::int16_t>(view, out)
                             : int32_items<std::uint16_t>(view, out);
        case 4:
            return is_signed ? int32_items<std::int32_t>(view, out)
                             : int32_items<std::uint32_t>(view, out);
        case 8:
            return is_signed ? int32_items<std::int64_t>(view, out)
                             : int32_items<std::uint64_t>(view, out);
        default:
            return false;
    }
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
    std::string value;
    if (exact_str_as_utf8(item.ptr(), value)) {
        return value;
    }
    return py::cast<std::string>(item);
}

bool exact_str_as_utf8(PyObject* item, std::string& value) {
    if (!PyUnicode_CheckExact(item)) {
        return false;
    }
    Py_ssize_t size = 0;
    const char* utf8 = PyUnicode_AsUTF8AndSize(item, &size);
    if (utf8 == nullptr) {
        PyErr_Clear();
        return false;
    }
    value.assign(utf8, static_cast<std::size_t>(size));
    return true;
}

std::vector<double> sequence_to_double_vector(const py::sequence& seq, const char* function,
                                              const std::string& label) {
    std::vector<double> out;
    if (double_values_from_buffer(seq, out)) {
        if (out.empty()) {
            throw std::runtime_error(label + " cannot be empty");
        }
        return out;
    }
    return sequence_to_vector<double>(seq, function, label, double_at);
}

std::vector<std::int32_t> sequence_to_int_vector(const py::sequence& seq, const char* function,
                                                 const std::string& label) {
    std::vector<std::int32_t> out;
    if (int32_values_from_buffer(seq, out)) {
        if (out.empty()) {
            throw std::runtime_error(label + " cannot be empty");
        }
        return out;
    }
    return sequence_to_vector<std::int32_t>(seq, function, label, int32_at);
}

const std::string& file_path_argument(const std::string& path, const char* function) {
    if (path.find('\0') != std::string::npos) {
        throw std::invalid_argument(std::string(function) + ": path must not contain a NUL byte");
    }
    return path;
}

}  // namespace tavri::native::convert
