/*
 * Turns native doubles, integers, strings and bytes into Python objects through the CPython API,
 * each builder moving its new item references straight into preallocated slots. Scalar
 * constructors pass through checked, which turns a null result into std::runtime_error after
 * clearing the interpreter's error; lists, tuples and dicts are wrapped in pybind11 handles that
 * own them. Larger builders nest smaller ones: rows_to_list and double_cube_to_nested_tuple call
 * doubles_to_list or doubles_to_tuple per row, and position_velocity_rows_to_list calls
 * position_velocity_to_tuple per row, releasing each inner handle into its outer slot. The
 * builders of nested results hold one CollectorPause for their whole fill.
 */
#include "module/result_builders.hpp"

#include <stdexcept>

// PyGC_Disable and PyGC_Enable are new in CPython 3.10. Referenced weakly, they
// let an interpreter of another version load the module far enough to be
// refused by its version check with its own message, instead of failing the
// load on a missing symbol. The module runs only under 3.10, where both exist.
#pragma weak PyGC_Disable
#pragma weak PyGC_Enable

namespace tavri::native::convert {

// PyGC_Disable returns the previous state, so a pause opened inside another records false and
// leaves the collector off until the outermost pause ends.
CollectorPause::CollectorPause() : was_enabled_(PyGC_Disable() != 0) {}

CollectorPause::~CollectorPause() {
    if (was_enabled_) {
        PyGC_Enable();
    }
}

namespace {

[[noreturn]] void allocation_failed(const char* text) {
    // The interpreter's MemoryError gives way to the fixed text.
    PyErr_Clear();
    throw std::runtime_error(text);
}

// Hands a non-null result back untouched, so the caller keeps its new reference.
PyObject* checked(PyObject* made, const char* text) {
    if (made == nullptr) {
        allocation_failed(text);
    }
    return made;
}

}  // namespace

PyObject* new_float(double value) {
    return checked(PyFloat_FromDouble(value), "Could not allocate float object!");
}

PyObject* new_int(long long value) {
    return checked(PyLong_FromLongLong(value), "Could not allocate int object!");
}

PyObject* new_unsigned_int(unsigned long long value) {
    return checked(PyLong_FromUnsignedLongLong(value), "Could not allocate int object!");
}

PyObject* new_str(const std::string& value) {
    PyObject* made =
        PyUnicode_FromStringAndSize(value.data(), static_cast<Py_ssize_t>(value.size()));
    // A null with no pending error falls through to checked and the fixed allocation text.
    if (made == nullptr && PyErr_Occurred()) {
        // Bytes that are not UTF-8 raise the interpreter's UnicodeDecodeError.
        throw py::error_already_set();
    }
    return checked(made, "Could not allocate string object!");
}

PyObject* new_bytes(const std::string& value) {
    return checked(PyBytes_FromStringAndSize(value.data(), static_cast<Py_ssize_t>(value.size())),
                   "Could not allocate bytes object!");
}

py::list new_list(std::size_t size) {
    return py::reinterpret_steal<py::list>(
        checked(PyList_New(static_cast<Py_ssize_t>(size)), "Could not allocate list object!"));
}

py::tuple new_tuple(std::size_t size) {
    return py::reinterpret_steal<py::tuple>(
        checked(PyTuple_New(static_cast<Py_ssize_t>(size)), "Could not allocate tuple object!"));
}

py::dict new_dict() {
    return py::reinterpret_steal<py::dict>(
        checked(PyDict_New(), "Could not allocate dict object!"));
}

void set_list_item(const py::list& list, std::size_t i, PyObject* item) {
    // PyList_SET_ITEM steals item and checks neither bounds nor the old slot, so i must lie below
    // the size given to new_list.
    PyList_SET_ITEM(list.ptr(), static_cast<Py_ssize_t>(i), item);
}

void set_tuple_item(const py::tuple& tuple, std::size_t i, PyObject* item) {
    PyTuple_SET_ITEM(tuple.ptr(), static_cast<Py_ssize_t>(i), item);
}

void set_dict_item(const py::dict& dict, const char* key, PyObject* item) {
    // Owning item before the call means it is dropped even when the insert throws; the dict takes
    // its own reference on success.
    const py::object owned = py::reinterpret_steal<py::object>(item);
    if (PyDict_SetItemString(dict.ptr(), key, owned.ptr()) != 0) {
        throw py::error_already_set();
    }
}

py::list doubles_to_list(const double* values, std::size_t count) {
    py::list out = new_list(count);
    for (std::size_t i = 0; i < count; ++i) {
        set_list_item(out, i, new_float(values[i]));
    }
    return out;
}

py::tuple doubles_to_tuple(const double* values, std::size_t count) {
    py::tuple out = new_tuple(count);
    for (std::size_t i = 0; i < count; ++i) {
        set_tuple_item(out, i, new_float(values[i]));
    }
    // Untracked only after every slot is filled, since every item is a float and none can form a
    // cycle.
    PyObject_GC_UnTrack(out.ptr());
    return out;
}

py::list double_vector_to_list(const std::vector<double>& values) {
    return doubles_to_list(values.data(), values.size());
}

py::tuple double_vector_to_tuple(const std::vector<double>& values) {
    return doubles_to_tuple(values.data(), values.size());
}

namespace {

// values[r * cols + c] as a list of `rows` rows, row r the container that
// make_row(values + r * cols, cols) returns, filled with the collector paused.
template <typename MakeRow>
py::list rows_to_list(const std::vector<double>& values, std::size_t rows, std::size_t cols,
                      MakeRow make_row) {
    const CollectorPause pause;
    py::list out = new_list(rows);
    for (std::size_t r = 0; r < rows; ++r) {
        // release moves the row's reference into slot r; with cols 3, row 1 starts at values[3].
        set_list_item(out, r, make_row(values.data() + r * cols, cols).release().ptr());
    }
    return out;
}

}  // namespace

py::list double_matrix_to_nested_list(const std::vector<double>& values, std::size_t rows,
                                      std::size_t cols) {
    return rows_to_list(values, rows, cols, doubles_to_list);
}

py::list double_matrix_to_list_of_tuples(const std::vector<double>& values, std::size_t rows,
                                         std::size_t cols) {
    // Each row tuple is untracked by doubles_to_tuple, while the outer list stays tracked.
    return rows_to_list(values, rows, cols, doubles_to_tuple);
}

py::tuple double_cube_to_nested_tuple(const std::vector<double>& values, std::size_t outer,
                                      std::size_t mid, std::size_t inner) {
    const CollectorPause pause;
    py::tuple out = new_tuple(outer);
    // at walks values contiguously by inner per innermost tuple; with mid 2 and inner 3, plane 1
    // row 0 starts at values[6], that is (1 * 2 + 0) * 3.
    const double* at = values.data();
    for (std::size_t i = 0; i < outer; ++i) {
        py::tuple plane = new_tuple(mid);
        for (std::size_t j = 0; j < mid; ++j) {
            set_tuple_item(plane, j, doubles_to_tuple(at, inner).release().ptr());
            at += inner;
        }
        set_tuple_item(out, i, plane.release().ptr());
    }
    return out;
}

py::tuple position_velocity_to_tuple(const double* position, const double* velocity) {
    // Takes no CollectorPause, as it always makes exactly three containers.
    py::tuple out = new_tuple(2);
    set_tuple_item(out, 0, doubles_to_list(position, 3).release().ptr());
    set_tuple_item(out, 1, doubles_to_list(velocity, 3).release().ptr());
    return out;
}

py::list position_velocity_rows_to_list(const std::vector<double>& positions,
                                        const std::vector<double>& velocities,
                                        std::size_t rows) {
    const CollectorPause pause;
    py::list out = new_list(rows);
    // Row r reads positions and velocities at 3 r, so row 2 reads items 6 to 8; both vectors must
    // hold at least 3 rows values.
    for (std::size_t r = 0; r < rows; ++r) {
        set_list_item(
            out, r,
            position_velocity_to_tuple(positions.data() + 3 * r, velocities.data() + 3 * r)
                .release()
                .ptr());
    }
    return out;
}

}  // namespace tavri::native::convert
