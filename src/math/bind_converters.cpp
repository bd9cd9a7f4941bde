#include "math/bind_converters.hpp"

#include <stdexcept>

#include "module/argument_readers.hpp"
#include "module/result_builders.hpp"

namespace tavri::native::convert {

namespace {

[[noreturn]] void fail(const std::string& label, const char* text) {
    throw std::runtime_error(label + text);
}

}  // namespace

DoubleMatrix sequence_to_double_matrix(const py::sequence& seq, const std::string& label) {
    DoubleMatrix m;
    m.rows = length_of(seq);
    if (m.rows == 0) {
        fail(label, " cannot be empty");
    }
    m.cols = length_of(item_at(seq, 0));
    if (m.cols == 0) {
        fail(label, " rows cannot be empty");
    }
    m.values.reserve(m.rows * m.cols);
    for (std::size_t r = 0; r < m.rows; ++r) {
        const py::object row = item_at(seq, r);
        if (length_of(row) != m.cols) {
            fail(label, " rows must have consistent length");
        }
        for (std::size_t c = 0; c < m.cols; ++c) {
            m.values.push_back(double_at(row, c));
        }
    }
    return m;
}

DoubleCube sequence_to_double_cube(const py::sequence& seq, const std::string& label) {
    DoubleCube cube;
    cube.outer = length_of(seq);
    if (cube.outer == 0) {
        fail(label, " cannot be empty");
    }
    const py::object first = item_at(seq, 0);
    cube.mid = length_of(first);
    if (cube.mid == 0) {
        fail(label, " inner dimensions cannot be empty");
    }
    cube.inner = length_of(item_at(first, 0));
    if (cube.inner == 0) {
        fail(label, " innermost dimension cannot be empty");
    }
    cube.values.reserve(cube.outer * cube.mid * cube.inner);
    for (std::size_t i = 0; i < cube.outer; ++i) {
        const py::object plane = item_at(seq, i);
        if (length_of(plane) != cube.mid) {
            fail(label, " mid dimensions must have consistent length");
        }
        for (std::size_t j = 0; j < cube.mid; ++j) {
            const py::object row = item_at(plane, j);
            if (length_of(row) != cube.inner) {
                fail(label, " inner dimensions must have consistent length");
            }
            for (std::size_t k = 0; k < cube.inner; ++k) {
                cube.values.push_back(double_at(row, k));
            }
        }
    }
    return cube;
}

Mat3 mat3_value_from_sequence(const py::sequence& seq) {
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

Vec3 vec3_value_from_sequence(const py::sequence& seq) {
    if (length_of(seq) != 3) {
        throw std::runtime_error("vec3 must have exactly 3 components");
    }
    const double x = double_at(seq, 0);
    const double y = double_at(seq, 1);
    const double z = double_at(seq, 2);
    return Vec3{x, y, z};
}

py::tuple vec3_to_tuple(const Vec3& v) { return tuple_of(v.x, v.y, v.z); }

py::tuple mat3_to_nested_tuple(const Mat3& m) {
    py::tuple out = new_tuple(3);
    for (std::size_t i = 0; i < 3; ++i) {
        set_tuple_item(out, i, doubles_to_tuple(m.data[i].data(), 3).release().ptr());
    }
    return out;
}

}  // namespace tavri::native::convert
