#include "module/convert.hpp"

#include <stdexcept>

#include "apparent/planetary_evaluator.hpp"
#include "ephemeris/daf_reader.hpp"
#include "ephemeris/pck_kernel_handle.hpp"

namespace tavri::native::convert {

namespace {

// The binding library's cast: a float, an int, anything with __float__ or
// __index__, else the cast error (RuntimeError naming the Python type).
double to_double(const py::handle& item) { return py::cast<double>(item); }

std::int32_t to_int32(const py::handle& item) { return py::cast<std::int32_t>(item); }

// Reads item i by sequence indexing; a failed read passes the interpreter's
// exception through.
py::object item_at(const py::handle& seq, std::size_t i) {
    PyObject* item = PySequence_GetItem(seq.ptr(), static_cast<Py_ssize_t>(i));
    if (item == nullptr) {
        throw py::error_already_set();
    }
    return py::reinterpret_steal<py::object>(item);
}

// len(); an object without a length passes the interpreter's TypeError through.
std::size_t length_of(const py::handle& obj) { return py::len(obj); }

[[noreturn]] void fail(const std::string& label, const char* text) {
    throw std::runtime_error(label + text);
}

}  // namespace

std::vector<double> sequence_to_double_vector(const py::sequence& seq, const std::string& label) {
    const std::size_t n = length_of(seq);
    std::vector<double> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(to_double(item_at(seq, i)));
    }
    if (out.empty()) {
        fail(label, " cannot be empty");
    }
    return out;
}

std::vector<std::int32_t> sequence_to_int_vector(const py::sequence& seq) {
    const std::size_t n = length_of(seq);
    std::vector<std::int32_t> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(to_int32(item_at(seq, i)));
    }
    if (out.empty()) {
        fail("Bulk evaluator record indices", " cannot be empty");
    }
    return out;
}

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
            m.values.push_back(to_double(item_at(row, c)));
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
                cube.values.push_back(to_double(item_at(row, k)));
            }
        }
    }
    return cube;
}

std::array<double, 9> mat3_from_sequence(const py::sequence& seq) {
    if (length_of(seq) != 3) {
        throw std::runtime_error("mat3 must have exactly 3 rows");
    }
    std::array<double, 9> out{};
    for (std::size_t i = 0; i < 3; ++i) {
        const py::object row = item_at(seq, i);
        if (length_of(row) != 3) {
            throw std::runtime_error("mat3 rows must have exactly 3 columns");
        }
        for (std::size_t j = 0; j < 3; ++j) {
            out[i * 3 + j] = to_double(item_at(row, j));
        }
    }
    return out;
}

Mat3 mat3_value_from_sequence(const py::sequence& seq) {
    const std::array<double, 9> flat = mat3_from_sequence(seq);
    Mat3 m;
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) {
            m.data[i][j] = flat[i * 3 + j];
        }
    }
    return m;
}

std::array<double, 3> vec3_from_sequence(const py::sequence& seq) {
    if (length_of(seq) != 3) {
        throw std::runtime_error("vec3 must have exactly 3 components");
    }
    return {to_double(item_at(seq, 0)), to_double(item_at(seq, 1)), to_double(item_at(seq, 2))};
}

Vec3 vec3_value_from_sequence(const py::sequence& seq) {
    const std::array<double, 3> v = vec3_from_sequence(seq);
    return Vec3{v[0], v[1], v[2]};
}

const std::string& file_path_argument(const std::string& path, const char* function) {
    if (path.find('\0') != std::string::npos) {
        throw std::invalid_argument(std::string(function) + ": path must not contain a NUL byte");
    }
    return path;
}

py::list double_vector_to_list(const std::vector<double>& values) {
    py::list out;
    for (const double v : values) {
        out.append(v);
    }
    return out;
}

py::tuple double_vector_to_tuple(const std::vector<double>& values) {
    py::tuple out(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        out[i] = py::float_(values[i]);
    }
    return out;
}

py::list doubles_to_list(const double* values, std::size_t count) {
    py::list out(count);
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = py::float_(values[i]);
    }
    return out;
}

py::list double_matrix_to_nested_list(const std::vector<double>& values, std::size_t rows,
                                      std::size_t cols) {
    py::list out;
    for (std::size_t r = 0; r < rows; ++r) {
        py::list row;
        for (std::size_t c = 0; c < cols; ++c) {
            row.append(values[r * cols + c]);
        }
        out.append(row);
    }
    return out;
}

py::list double_matrix_to_list_of_tuples(const std::vector<double>& values, std::size_t rows,
                                         std::size_t cols) {
    py::list out;
    for (std::size_t r = 0; r < rows; ++r) {
        py::tuple row(cols);
        for (std::size_t c = 0; c < cols; ++c) {
            row[c] = py::float_(values[r * cols + c]);
        }
        out.append(std::move(row));
    }
    return out;
}

py::tuple double_cube_to_nested_tuple(const std::vector<double>& values, std::size_t outer,
                                      std::size_t mid, std::size_t inner) {
    py::tuple out(outer);
    std::size_t at = 0;
    for (std::size_t i = 0; i < outer; ++i) {
        py::tuple plane(mid);
        for (std::size_t j = 0; j < mid; ++j) {
            py::tuple row(inner);
            for (std::size_t k = 0; k < inner; ++k) {
                row[k] = py::float_(values[at++]);
            }
            plane[j] = std::move(row);
        }
        out[i] = std::move(plane);
    }
    return out;
}

py::tuple position_velocity_to_tuple(const double* position, const double* velocity) {
    return py::make_tuple(doubles_to_list(position, 3), doubles_to_list(velocity, 3));
}

py::list position_velocity_rows_to_list(const std::vector<double>& positions,
                                        const std::vector<double>& velocities,
                                        std::size_t rows) {
    py::list out;
    for (std::size_t r = 0; r < rows; ++r) {
        out.append(position_velocity_to_tuple(positions.data() + 3 * r, velocities.data() + 3 * r));
    }
    return out;
}

py::dict daf_catalog_to_dict(const DafFileInfo& catalog) {
    py::dict out;
    out["locidw"] = py::str(catalog.locidw);
    out["locfmt"] = py::str(catalog.locfmt);
    out["nd"] = py::int_(catalog.nd);
    out["ni"] = py::int_(catalog.ni);
    out["fward"] = py::int_(catalog.fward);
    out["bward"] = py::int_(catalog.bward);
    out["free"] = py::int_(catalog.free);
    out["little_endian"] = py::bool_(catalog.little_endian);
    py::list summaries;
    for (const DafSummary& summary : catalog.summaries) {
        py::tuple descriptor(summary.dc.size() + summary.ic.size());
        std::size_t index = 0;
        for (const double value : summary.dc) {
            descriptor[index++] = py::float_(value);
        }
        for (const std::int32_t value : summary.ic) {
            descriptor[index++] = py::int_(value);
        }
        py::dict entry;
        entry["name"] = py::bytes(summary.name);
        entry["descriptor"] = std::move(descriptor);
        summaries.append(std::move(entry));
    }
    out["summaries"] = std::move(summaries);
    return out;
}

py::dict pck_catalog_to_dict(const NativePckKernelHandle& h) {
    py::dict out;
    out["locidw"] = py::str(h.info.locidw);
    out["locfmt"] = py::str(h.info.locfmt);
    out["nd"] = py::int_(h.info.nd);
    out["ni"] = py::int_(h.info.ni);
    out["little_endian"] = py::bool_(h.info.little_endian);
    py::list summaries;
    for (const PckSegmentRecord& record : h.segments) {
        py::dict entry;
        entry["name"] = py::bytes(record.name);
        entry["descriptor"] = py::make_tuple(record.start_et, record.stop_et, record.frame_class_id,
                                             record.reference_frame, record.data_type,
                                             record.start_i, record.end_i);
        summaries.append(std::move(entry));
    }
    out["summaries"] = std::move(summaries);
    return out;
}

py::list planetary_rows_to_list(const std::vector<PlanetaryApparentRow>& rows) {
    py::list out;
    for (const PlanetaryApparentRow& row : rows) {
        out.append(py::make_tuple(row.name, row.lon, row.lat, row.dist, row.speed, row.retrograde));
    }
    return out;
}

py::tuple vec3_to_tuple(const Vec3& v) { return py::make_tuple(v.x, v.y, v.z); }

py::tuple mat3_to_nested_tuple(const Mat3& m) {
    const auto& d = m.data;
    return py::make_tuple(py::make_tuple(d[0][0], d[0][1], d[0][2]),
                          py::make_tuple(d[1][0], d[1][1], d[1][2]),
                          py::make_tuple(d[2][0], d[2][1], d[2][2]));
}

}  // namespace tavri::native::convert
