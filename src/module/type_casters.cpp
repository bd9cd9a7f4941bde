#include "module/type_casters.hpp"

namespace tavri::native::convert {

namespace {

// The items of seq into out, each by read(item, value), when seq is an exact
// list or tuple and read takes every item; false (out then unspecified) for
// anything else. read runs no Python code, so the sequence cannot change
// under the loop.
template <auto read, typename Value>
bool items_in_place(PyObject* seq, std::vector<Value>& out) {
    if (!PyList_CheckExact(seq) && !PyTuple_CheckExact(seq)) {
        return false;
    }
    const Py_ssize_t n = Py_SIZE(seq);
    PyObject** items = PySequence_Fast_ITEMS(seq);
    out.resize(static_cast<std::size_t>(n));
    for (Py_ssize_t i = 0; i < n; ++i) {
        if (!read(items[i], out[static_cast<std::size_t>(i)])) {
            return false;
        }
    }
    return true;
}

// An exact float as its value.
bool float_in_place(PyObject* item, double& value) {
    if (!PyFloat_CheckExact(item)) {
        return false;
    }
    value = PyFloat_AS_DOUBLE(item);
    return true;
}

// A row read in place (an exact list or tuple of exact floats) or from its
// buffer.
bool row_in_place(PyObject* item, std::vector<double>& row) {
    return items_in_place<float_in_place>(item, row) || double_values_from_buffer(item, row);
}

// The rows of a two-dimensional float64 buffer of seq into out; false when
// seq exports none.
bool rows_from_buffer(py::handle seq, std::vector<std::vector<double>>& out) {
    const DoubleBuffer buffer{seq, 2};
    if (!buffer) {
        return false;
    }
    const std::size_t cols = buffer.extent(1);
    out.resize(buffer.extent(0));
    for (std::size_t r = 0; r < out.size(); ++r) {
        const double* row = buffer.data() + r * cols;
        out[r].assign(row, row + cols);
    }
    return true;
}

}  // namespace

bool load_list(py::handle src, bool convert, std::vector<double>& out, const ParameterName& name) {
    return items_in_place<float_in_place>(src.ptr(), out) || double_values_from_buffer(src, out) ||
           load_items_by_caster(src, convert, out, name);
}

bool load_list(py::handle src, bool convert, std::vector<std::vector<double>>& out,
               const ParameterName& name) {
    if (items_in_place<row_in_place>(src.ptr(), out) || rows_from_buffer(src, out)) {
        return true;
    }
    const ParameterName row_name{name.function, name.argument, " row"};
    return load_generic_list(
        src, convert, out, name,
        [&row_name](py::handle item, bool convert, std::vector<std::vector<double>>& rows) {
            std::vector<double> row;
            if (!load_list(item, convert, row, row_name)) {
                return false;
            }
            rows.push_back(std::move(row));
            return true;
        });
}

bool load_list(py::handle src, bool convert, std::vector<std::string>& out,
               const ParameterName& name) {
    return items_in_place<exact_str_as_utf8>(src.ptr(), out) ||
           load_items_by_caster(src, convert, out, name);
}

bool load_list(py::handle src, bool convert, std::vector<std::int32_t>& out,
               const ParameterName& name) {
    return int32_values_from_buffer(src, out) || load_items_by_caster(src, convert, out, name);
}

}  // namespace tavri::native::convert
