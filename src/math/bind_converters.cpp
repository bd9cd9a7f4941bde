/*
 * Converts Python arguments into native matrices, cubes, Vec3, Mat3 and checked UTF-8 text, and
 * turns Vec3 and Mat3 back into tuples. The matrix and cube readers first try a DoubleBuffer of
 * the expected dimension and copy its data in one step. Otherwise they fix the shape from the
 * first row or plane, check the total against the largest vector size, reserve, and read every row
 * through append_row, which checks each row's length. The shape comes from the first element only,
 * so every later row must match it. The messages built here are std::runtime_error, the caller's
 * label followed by the text.
 */
#include "math/bind_converters.hpp"

#include <cstddef>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "math/quoted_text.hpp"
#include "math/sizes.hpp"
#include "module/argument_readers.hpp"
#include "module/result_builders.hpp"

namespace tavri::native::convert {

namespace {

[[noreturn]] void fail(const std::string& label, const char* text) {
    throw std::runtime_error(label + text);
}

constexpr std::string_view kRow = " row";
constexpr std::string_view kInnerDimension = " inner dimension";
constexpr std::string_view kInnermostDimension = " innermost dimension";

// The limit passed to checked_size_product, so a shape whose element count no vector can hold is
// refused before any reservation.
std::size_t max_values() { return std::vector<double>().max_size(); }

// Appends the `count` numbers of row (a DoubleBuffer of them, or any sequence
// read item by item) to values; label + text when its length is not count.
void append_row(const py::handle& row, std::size_t count, const std::string& label,
                const char* text, std::vector<double>& values) {
    // A row that forms a one-dimensional DoubleBuffer is copied in one insert after its length
    // check.
    if (const DoubleBuffer buffer{row, 1}) {
        if (buffer.size() != count) {
            fail(label, text);
        }
        values.insert(values.end(), buffer.data(), buffer.data() + count);
        return;
    }
    // The length is compared before any item is read, so a short or long row fails before its
    // items are converted.
    if (length_of(row) != count) {
        fail(label, text);
    }
    for (std::size_t k = 0; k < count; ++k) {
        values.push_back(double_at(row, k));
    }
}

}  // namespace

DoubleMatrix sequence_to_double_matrix(const py::sequence& given, const char* function,
                                       const std::string& label) {
    DoubleMatrix m;
    // In the buffer path the shape comes from the buffer's extents and each empty extent gets its
    // own message, as in the sequence path.
    if (const DoubleBuffer buffer{given, 2}) {
        m.rows = buffer.extent(0);
        if (m.rows == 0) {
            fail(label, " cannot be empty");
        }
        m.cols = buffer.extent(1);
        if (m.cols == 0) {
            fail(label, " rows cannot be empty");
        }
        m.values.assign(buffer.data(), buffer.data() + buffer.size());
        return m;
    }
    const py::object seq = indexable_rows(given);
    // From here on each row is read item by item, and the first row sets the column count.
    m.rows = checked_length_of<double>(seq, function, label);
    if (m.rows == 0) {
        fail(label, " cannot be empty");
    }
    const py::object first = item_at(seq, 0);
    m.cols = checked_length_of<double>(first, function, label, kRow);
    if (m.cols == 0) {
        fail(label, " rows cannot be empty");
    }
    // For example 3 rows of 2 columns give a total of 6, and row r fills values[2r] and values[2r
    // + 1].
    const std::size_t total = checked_size_product(m.rows, m.cols, max_values());
    // The reservation is told whether the outer length and the first row's length are both exact.
    m.values.reserve(reserve_count(total, length_is_exact(seq) && length_is_exact(first)));
    // The first row is read again here, with the same check as every other row.
    for (std::size_t r = 0; r < m.rows; ++r) {
        append_row(item_at(seq, r), m.cols, label, " rows must have consistent length", m.values);
    }
    return m;
}

DoubleCube sequence_to_double_cube(const py::sequence& given, const char* function,
                                   const std::string& label) {
    DoubleCube cube;
    if (const DoubleBuffer buffer{given, 3}) {
        cube.outer = buffer.extent(0);
        if (cube.outer == 0) {
            fail(label, " cannot be empty");
        }
        cube.mid = buffer.extent(1);
        if (cube.mid == 0) {
            // An empty middle extent reports " inner dimensions cannot be empty" in both paths.
            fail(label, " inner dimensions cannot be empty");
        }
        cube.inner = buffer.extent(2);
        if (cube.inner == 0) {
            fail(label, " innermost dimension cannot be empty");
        }
        cube.values.assign(buffer.data(), buffer.data() + buffer.size());
        return cube;
    }
    const py::object seq = indexable_rows(given);
    cube.outer = checked_length_of<double>(seq, function, label);
    if (cube.outer == 0) {
        fail(label, " cannot be empty");
    }
    // A plane that is a 2-d memoryview is read through indexable_rows, as a
    // numpy plane of its items, since such a view cannot be indexed by rows.
    const py::object first = indexable_rows(item_at(seq, 0));
    cube.mid = checked_length_of<double>(first, function, label, kInnerDimension);
    if (cube.mid == 0) {
        fail(label, " inner dimensions cannot be empty");
    }
    const py::object first_row = item_at(first, 0);
    cube.inner = checked_length_of<double>(first_row, function, label, kInnermostDimension);
    if (cube.inner == 0) {
        fail(label, " innermost dimension cannot be empty");
    }
    // The product is checked in two steps, outer times mid and then times inner, each against the
    // vector limit; for example 2, 3 and 4 give 24.
    const std::size_t total = checked_size_product(
        checked_size_product(cube.outer, cube.mid, max_values()), cube.inner, max_values());
    cube.values.reserve(reserve_count(total, length_is_exact(seq) && length_is_exact(first) &&
                                                 length_is_exact(first_row)));
    for (std::size_t i = 0; i < cube.outer; ++i) {
        const py::object plane = indexable_rows(item_at(seq, i));
        // Each plane's length is checked against the first plane's before its rows are read.
        if (length_of(plane) != cube.mid) {
            fail(label, " mid dimensions must have consistent length");
        }
        // Rows are appended plane by plane, so element (i, j, k) lands at (i * mid + j) * inner +
        // k as DoubleCube requires.
        for (std::size_t j = 0; j < cube.mid; ++j) {
            append_row(item_at(plane, j), cube.inner, label,
                       " inner dimensions must have consistent length", cube.values);
        }
    }
    return cube;
}

// Unlike the matrix reader there is no buffer path: every row is indexed and its length checked,
// and row i, column j goes to data[i][j].
Mat3 mat3_value_from_sequence(const py::sequence& given) {
    const py::object seq = indexable_rows(given);
    if (length_of(seq) != 3) {
        throw std::runtime_error("mat3 must have exactly 3 rows");
    }
    Mat3 m;
    for (std::size_t i = 0; i < 3; ++i) {
        const py::object row = item_at(seq, i);
        if (length_of(row) != 3) {
            throw std::runtime_error("mat3 rows must have exactly 3 columns");
        }
        for (std::size_t j = 0; j < 3; ++j) {
            m.data[i][j] = double_at(row, j);
        }
    }
    return m;
}

Vec3 vec3_value_from_sequence(const py::sequence& given) {
    const py::object seq = indexable_rows(given);
    if (length_of(seq) != 3) {
        throw std::runtime_error("vec3 must have exactly 3 components");
    }
    // Components are read in order x, y, z, so the first item that fails to convert stops the
    // read.
    const double x = double_at(seq, 0);
    const double y = double_at(seq, 1);
    const double z = double_at(seq, 2);
    return Vec3{x, y, z};
}

bool load_utf8_text(py::handle src, bool convert, std::string& text, const ParameterName& name) {
    PyObject* obj = src.ptr();
    // bytes and bytearray are decoded only to prove that they are UTF-8; the decoded object is
    // released at once, and the string caster below still does the load.
    if (PyBytes_Check(obj) || PyByteArray_Check(obj)) {
        const bool is_bytes = PyBytes_Check(obj);
        const char* data = is_bytes ? PyBytes_AS_STRING(obj) : PyByteArray_AS_STRING(obj);
        const Py_ssize_t size = is_bytes ? PyBytes_GET_SIZE(obj) : PyByteArray_GET_SIZE(obj);
        // The decoder that reads the field back as a str decides.
        PyObject* decoded = PyUnicode_DecodeUTF8(data, size, "strict");
        if (decoded == nullptr) {
            // The Python error left by the failed decode is cleared so that only the C++ exception
            // carries the failure.
            PyErr_Clear();
            throw std::invalid_argument(
                std::string(name.function) + ": " + name.argument + " is not UTF-8: " +
                quoted_text(std::string_view(data, static_cast<std::size_t>(size))));
        }
        Py_DECREF(decoded);
    }
    py::detail::make_caster<std::string> caster;
    // A false return tells pybind11 that the value does not convert, rather than raising an error.
    if (!caster.load(src, convert)) {
        return false;
    }
    text = py::detail::cast_op<std::string&&>(std::move(caster));
    return true;
}

py::tuple vec3_to_tuple(const Vec3& v) { return tuple_of(v.x, v.y, v.z); }

py::tuple mat3_to_nested_tuple(const Mat3& m) {
    py::tuple out = new_tuple(3);
    for (std::size_t i = 0; i < 3; ++i) {
        // Each row becomes a 3-tuple of doubles; release() gives up its holder's reference so that
        // set_tuple_item receives it instead of the holder dropping it at the end of the
        // statement.
        set_tuple_item(out, i, doubles_to_tuple(m.data[i].data(), 3).release().ptr());
    }
    return out;
}

}  // namespace tavri::native::convert
