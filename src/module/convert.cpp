/*
 * Converts Python arguments into native vectors, matrices, cubes, 3-vectors and strings, and
 * native results back into Python lists, tuples and dicts. Inbound, length_of fixes each dimension
 * first, and double_at or int32_at then read items by index. An exact float or int is taken
 * straight from a list or tuple, and every other item is held while the binding library's cast
 * converts it. Outbound, new_list and new_tuple allocate at final size and the set_* helpers move
 * new references into the empty slots; the builders whose container count grows with the data do
 * this under a CollectorPause. The type_caster load methods at the end try an in-place read of an
 * exact list or tuple and fall back to the generic vector caster as soon as one item does not fit.
 */
#include "module/convert.hpp"

#include <stdexcept>

#include "ephemeris/daf_reader.hpp"
#include "ephemeris/pck_kernel_handle.hpp"

// PyGC_Disable and PyGC_Enable are new in CPython 3.10. Referenced weakly, they
// let an interpreter of another version load the module far enough to be
// refused by its version check with its own message, instead of failing the
// load on a missing symbol. The module runs only under 3.10, where both exist.
#pragma weak PyGC_Disable
#pragma weak PyGC_Enable

namespace tavri::native::convert {

// PyGC_Disable returns nonzero when the collector was enabled before the call. An inner pause
// under an outer one therefore records false, and only the outermost pause turns the collector
// back on.
CollectorPause::CollectorPause() : was_enabled_(PyGC_Disable() != 0) {}

CollectorPause::~CollectorPause() {
    // The collector is re-enabled only if this pause is the one that disabled it, so the state
    // found at construction is restored.
    if (was_enabled_) {
        PyGC_Enable();
    }
}

namespace {

// Being [[noreturn]] lets checked return made with no path after the throw. Clearing first means
// the C++ exception is the only record of the failure.
[[noreturn]] void allocation_failed(const char* text) {
    // The interpreter's MemoryError gives way to the fixed text.
    PyErr_Clear();
    throw std::runtime_error(text);
}

// A non-null object is returned unchanged as the new reference the CPython call made; null means
// that call failed.
PyObject* checked(PyObject* made, const char* text) {
    if (made == nullptr) {
        allocation_failed(text);
    }
    return made;
}

// The checks are exact, so a list or tuple subclass, whose __len__ or __getitem__ may be
// overridden, takes the generic path.
bool is_list_or_tuple(PyObject* seq) { return PyList_CheckExact(seq) || PyTuple_CheckExact(seq); }

// The items of seq into out when seq is an exact list or tuple whose items are
// all exact floats; false (out then unspecified) for anything else. Reading
// them runs no Python code, so the sequence cannot change under the loop.
bool floats_in_place(PyObject* seq, std::vector<double>& out) {
    if (!is_list_or_tuple(seq)) {
        return false;
    }
    // For an exact list or tuple, Py_SIZE is the item count and PySequence_Fast_ITEMS points at
    // the item array.
    const Py_ssize_t n = Py_SIZE(seq);
    PyObject** items = PySequence_Fast_ITEMS(seq);
    // out is sized before the loop, so a false return may leave a prefix of converted values. For
    // example, [1.0, 2] stops at index 1 because 2 is an int.
    out.resize(static_cast<std::size_t>(n));
    for (Py_ssize_t i = 0; i < n; ++i) {
        if (!PyFloat_CheckExact(items[i])) {
            return false;
        }
        out[static_cast<std::size_t>(i)] = PyFloat_AS_DOUBLE(items[i]);
    }
    return true;
}

// Item i of an exact list or tuple, borrowed, or null when seq is neither or i
// lies past its end.
PyObject* borrowed_item(PyObject* seq, std::size_t i) {
    // The size is checked on every call because a list can grow or shrink between reads, through
    // an earlier item's __float__.
    const auto index = static_cast<Py_ssize_t>(i);
    if (PyList_CheckExact(seq)) {
        return index < PyList_GET_SIZE(seq) ? PyList_GET_ITEM(seq, index) : nullptr;
    }
    if (PyTuple_CheckExact(seq)) {
        return index < PyTuple_GET_SIZE(seq) ? PyTuple_GET_ITEM(seq, index) : nullptr;
    }
    return nullptr;
}

// Reads item i by sequence indexing; a failed read passes the interpreter's
// exception through.
py::object item_at(const py::handle& seq, std::size_t i) {
    // The borrowed item gets its own reference here, so it stays alive even if a cast removes it
    // from the list.
    if (PyObject* item = borrowed_item(seq.ptr(), i)) {
        return py::reinterpret_borrow<py::object>(item);
    }
    // This path is reached for a non-list-or-tuple or an index past the end. In the second case a
    // list or tuple raises IndexError here.
    PyObject* item = PySequence_GetItem(seq.ptr(), static_cast<Py_ssize_t>(i));
    if (item == nullptr) {
        throw py::error_already_set();
    }
    return py::reinterpret_steal<py::object>(item);
}

// Item i converted by the binding library's cast: a float, an int, anything
// with __float__ or __index__, else the cast error (RuntimeError naming the
// Python type). A float item of a list or tuple is its own value; any other
// item is held while the cast runs, since its __float__ may change the
// sequence.
double double_at(const py::handle& seq, std::size_t i) {
    // When item is an exact float, the borrowed reference is enough because reading it runs no
    // Python code.
    PyObject* item = borrowed_item(seq.ptr(), i);
    if (item != nullptr && PyFloat_CheckExact(item)) {
        return PyFloat_AS_DOUBLE(item);
    }
    return double_from_object(item_at(seq, i));
}

// An int item of a list or tuple is read in place; any other item is held
// while the cast runs, since its __index__ may change the sequence.
std::int32_t int32_at(const py::handle& seq, std::size_t i) {
    PyObject* item = borrowed_item(seq.ptr(), i);
    // Reading an exact int runs no Python code, so the borrowed item is passed straight in. That
    // includes the out-of-range case, which falls to the cast.
    if (item != nullptr && PyLong_CheckExact(item)) {
        return int32_from_object(item);
    }
    return int32_from_object(item_at(seq, i));
}

// len(); an object without a length passes the interpreter's TypeError through.
std::size_t length_of(const py::handle& obj) {
    // For an exact list or tuple, the size is read without a call. Otherwise py::len raises the
    // interpreter's error.
    if (is_list_or_tuple(obj.ptr())) {
        return static_cast<std::size_t>(Py_SIZE(obj.ptr()));
    }
    return py::len(obj);
}

// The label is the prefix of the text; a label "times" with " cannot be empty" reads "times cannot
// be empty".
[[noreturn]] void fail(const std::string& label, const char* text) {
    throw std::runtime_error(label + text);
}

}  // namespace

std::vector<double> sequence_to_double_vector(const py::sequence& seq, const std::string& label) {
    // n is read once. If an item's __float__ shortens the sequence, a later index past the new end
    // raises IndexError through item_at.
    const std::size_t n = length_of(seq);
    std::vector<double> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(double_at(seq, i));
    }
    // The loop pushes exactly n values, so this is the n == 0 case. It is checked only after the
    // loop, which converts nothing when n is 0.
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
        out.push_back(int32_at(seq, i));
    }
    if (out.empty()) {
        fail("Bulk evaluator record indices", " cannot be empty");
    }
    return out;
}

// Rows are flattened row-major to values[r * cols + c]. Row 0 sets cols and is read again in the
// loop. For [[1, 2], [3]], rows = 2 and cols = 2, and row 1 fails the length check.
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

// The shape comes from seq[0] and seq[0][0], and every plane and row is then checked against it.
// Values are flattened so that item [i][j][k] lands at (i * mid + j) * inner + k. With mid = 2 and
// inner = 3, [1][0][2] goes to 8.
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

// Each row's length is checked before its items are converted. A 3-by-2 input therefore fails on
// row 0 with the columns text before any conversion error.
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

// Components are converted in index order, and the first failing one stops the rest.
Vec3 vec3_value_from_sequence(const py::sequence& seq) {
    if (length_of(seq) != 3) {
        throw std::runtime_error("vec3 must have exactly 3 components");
    }
    const double x = double_at(seq, 0);
    const double y = double_at(seq, 1);
    const double z = double_at(seq, 2);
    return Vec3{x, y, z};
}

// Anything but an exact float goes to py::cast<double>, so its accepted inputs and its error are
// those of the binding library.
double double_from_object(const py::handle& item) {
    if (PyFloat_CheckExact(item.ptr())) {
        return PyFloat_AS_DOUBLE(item.ptr());
    }
    return py::cast<double>(item);
}

// An exact int in range is returned directly. Any other object, or an int outside the range, goes
// to py::cast; 2**31, for example, gives 2147483648 > INT32_MAX and ends in the cast's error. The
// overflow flag covers ints too large for long.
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

// Taking the size keeps embedded NUL characters. PyUnicode_AsUTF8AndSize fails on a str it cannot
// encode, such as one with a lone surrogate; that error is cleared so the cast can raise its own.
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

// The argument itself is returned, so a call site can wrap the path inline.
const std::string& file_path_argument(const std::string& path, const char* function) {
    if (path.find('\0') != std::string::npos) {
        throw std::invalid_argument(std::string(function) + ": path must not contain a NUL byte");
    }
    return path;
}

PyObject* new_float(double value) {
    return checked(PyFloat_FromDouble(value), "Could not allocate float object!");
}

PyObject* new_int(long long value) {
    return checked(PyLong_FromLongLong(value), "Could not allocate int object!");
}

// The unsigned variant keeps values above LLONG_MAX exact.
PyObject* new_unsigned_int(unsigned long long value) {
    return checked(PyLong_FromUnsignedLongLong(value), "Could not allocate int object!");
}

PyObject* new_str(const std::string& value) {
    PyObject* made =
        PyUnicode_FromStringAndSize(value.data(), static_cast<Py_ssize_t>(value.size()));
    if (made == nullptr && PyErr_Occurred()) {
        // Bytes that are not UTF-8 raise the interpreter's UnicodeDecodeError.
        throw py::error_already_set();
    }
    // A null reaching here has no Python error set, so it becomes the fixed allocation text.
    return checked(made, "Could not allocate string object!");
}

py::list new_list(std::size_t size) {
    // The stolen reference makes the list owned from the start. Its slots are null until filled,
    // and destroying it with slots still empty is allowed.
    return py::reinterpret_steal<py::list>(
        checked(PyList_New(static_cast<Py_ssize_t>(size)), "Could not allocate list object!"));
}

py::tuple new_tuple(std::size_t size) {
    return py::reinterpret_steal<py::tuple>(
        checked(PyTuple_New(static_cast<Py_ssize_t>(size)), "Could not allocate tuple object!"));
}

namespace {

// Slot i of a list or tuple made by new_list or new_tuple takes the new
// reference `item`; a slot left empty by a failure is skipped by the
// container's deallocation.
void set_list_item(const py::list& list, std::size_t i, PyObject* item) {
    PyList_SET_ITEM(list.ptr(), static_cast<Py_ssize_t>(i), item);
}

void set_tuple_item(const py::tuple& tuple, std::size_t i, PyObject* item) {
    PyTuple_SET_ITEM(tuple.ptr(), static_cast<Py_ssize_t>(i), item);
}

void set_dict_item(const py::dict& dict, const char* key, PyObject* item) {
    // Owning item first releases it on both outcomes: on success the dict has taken its own
    // reference, and on failure nothing leaks.
    const py::object owned = py::reinterpret_steal<py::object>(item);
    if (PyDict_SetItemString(dict.ptr(), key, owned.ptr()) != 0) {
        throw py::error_already_set();
    }
}

py::dict new_dict() {
    return py::reinterpret_steal<py::dict>(
        checked(PyDict_New(), "Could not allocate dict object!"));
}

// bytes keep the exact byte content, including bytes that are not UTF-8.
PyObject* new_bytes(const std::string& value) {
    return checked(PyBytes_FromStringAndSize(value.data(), static_cast<Py_ssize_t>(value.size())),
                   "Could not allocate bytes object!");
}

}  // namespace

py::list doubles_to_list(const double* values, std::size_t count) {
    py::list out = new_list(count);
    for (std::size_t i = 0; i < count; ++i) {
        // If new_float throws, out is released with the slots filled so far.
        set_list_item(out, i, new_float(values[i]));
    }
    return out;
}

py::tuple doubles_to_tuple(const double* values, std::size_t count) {
    py::tuple out = new_tuple(count);
    for (std::size_t i = 0; i < count; ++i) {
        set_tuple_item(out, i, new_float(values[i]));
    }
    PyObject_GC_UnTrack(out.ptr());
    return out;
}

py::list double_vector_to_list(const std::vector<double>& values) {
    return doubles_to_list(values.data(), values.size());
}

py::tuple double_vector_to_tuple(const std::vector<double>& values) {
    return doubles_to_tuple(values.data(), values.size());
}

py::list double_matrix_to_nested_list(const std::vector<double>& values, std::size_t rows,
                                      std::size_t cols) {
    const CollectorPause pause;
    py::list out = new_list(rows);
    for (std::size_t r = 0; r < rows; ++r) {
        // Row r starts at values.data() + r * cols; with cols = 3, row 1 starts at offset 3.
        // release() hands the row's reference to the slot.
        set_list_item(out, r, doubles_to_list(values.data() + r * cols, cols).release().ptr());
    }
    return out;
}

py::list double_matrix_to_list_of_tuples(const std::vector<double>& values, std::size_t rows,
                                         std::size_t cols) {
    const CollectorPause pause;
    py::list out = new_list(rows);
    for (std::size_t r = 0; r < rows; ++r) {
        set_list_item(out, r, doubles_to_tuple(values.data() + r * cols, cols).release().ptr());
    }
    return out;
}

py::tuple double_cube_to_nested_tuple(const std::vector<double>& values, std::size_t outer,
                                      std::size_t mid, std::size_t inner) {
    const CollectorPause pause;
    py::tuple out = new_tuple(outer);
    // at advances by inner for each row, so row j of plane i starts at (i * mid + j) * inner. With
    // mid = 2 and inner = 3, plane 1, row 0 starts at 6.
    const double* at = values.data();
    for (std::size_t i = 0; i < outer; ++i) {
        py::tuple plane = new_tuple(mid);
        for (std::size_t j = 0; j < mid; ++j) {
            set_tuple_item(plane, j, doubles_to_tuple(at, inner).release().ptr());
            at += inner;
        }
        // plane is built fully before it moves into out. An exception while building plane
        // releases it, together with out and the slots filled so far.
        set_tuple_item(out, i, plane.release().ptr());
    }
    return out;
}

// Each pointer must address three doubles, and each becomes a list of three floats.
py::tuple position_velocity_to_tuple(const double* position, const double* velocity) {
    py::tuple out = new_tuple(2);
    set_tuple_item(out, 0, doubles_to_list(position, 3).release().ptr());
    set_tuple_item(out, 1, doubles_to_list(velocity, 3).release().ptr());
    return out;
}

// Both vectors must hold at least 3 * rows values; row 3 reads offsets 9 to 11 of each.
py::list position_velocity_rows_to_list(const std::vector<double>& positions,
                                        const std::vector<double>& velocities,
                                        std::size_t rows) {
    const CollectorPause pause;
    py::list out = new_list(rows);
    for (std::size_t r = 0; r < rows; ++r) {
        set_list_item(
            out, r,
            position_velocity_to_tuple(positions.data() + 3 * r, velocities.data() + 3 * r)
                .release()
                .ptr());
    }
    return out;
}

py::dict daf_catalog_to_dict(const DafFileInfo& catalog) {
    const CollectorPause pause;
    py::dict out = new_dict();
    set_dict_item(out, "locidw", new_str(catalog.locidw));
    set_dict_item(out, "locfmt", new_str(catalog.locfmt));
    set_dict_item(out, "nd", new_item(catalog.nd));
    set_dict_item(out, "ni", new_item(catalog.ni));
    set_dict_item(out, "fward", new_item(catalog.fward));
    set_dict_item(out, "bward", new_item(catalog.bward));
    set_dict_item(out, "free", new_item(catalog.free));
    set_dict_item(out, "little_endian", new_item(catalog.little_endian));
    py::list summaries = new_list(catalog.summaries.size());
    for (std::size_t s = 0; s < catalog.summaries.size(); ++s) {
        const DafSummary& summary = catalog.summaries[s];
        // The descriptor holds the dc doubles first and then the ic ints; for example, 2 dc and 6
        // ic values give 8 items, with index 2 the first int.
        py::tuple descriptor = new_tuple(summary.dc.size() + summary.ic.size());
        std::size_t index = 0;
        for (const double value : summary.dc) {
            set_tuple_item(descriptor, index++, new_float(value));
        }
        for (const std::int32_t value : summary.ic) {
            set_tuple_item(descriptor, index++, new_item(value));
        }
        // The tuple holds only floats and ints, so it is untracked as soon as it is filled.
        PyObject_GC_UnTrack(descriptor.ptr());
        py::dict entry = new_dict();
        set_dict_item(entry, "name", new_bytes(summary.name));
        set_dict_item(entry, "descriptor", descriptor.release().ptr());
        set_list_item(summaries, s, entry.release().ptr());
    }
    set_dict_item(out, "summaries", summaries.release().ptr());
    return out;
}

py::dict pck_catalog_to_dict(const NativePckKernelHandle& h) {
    const CollectorPause pause;
    py::dict out = new_dict();
    set_dict_item(out, "locidw", new_str(h.info.locidw));
    set_dict_item(out, "locfmt", new_str(h.info.locfmt));
    set_dict_item(out, "nd", new_item(h.info.nd));
    set_dict_item(out, "ni", new_item(h.info.ni));
    set_dict_item(out, "little_endian", new_item(h.info.little_endian));
    py::list summaries = new_list(h.segments.size());
    for (std::size_t s = 0; s < h.segments.size(); ++s) {
        const PckSegmentRecord& record = h.segments[s];
        py::dict entry = new_dict();
        set_dict_item(entry, "name", new_bytes(record.name));
        // tuple_of makes the seven fields into one tuple, untracked when none of them is a Python
        // object.
        set_dict_item(entry, "descriptor",
                      tuple_of(record.start_et, record.stop_et, record.frame_class_id,
                               record.reference_frame, record.data_type, record.start_i,
                               record.end_i)
                          .release()
                          .ptr());
        set_list_item(summaries, s, entry.release().ptr());
    }
    set_dict_item(out, "summaries", summaries.release().ptr());
    return out;
}

py::tuple vec3_to_tuple(const Vec3& v) { return tuple_of(v.x, v.y, v.z); }

// No pause is needed because the size is fixed at four containers; the inner row tuples are
// untracked by doubles_to_tuple.
py::tuple mat3_to_nested_tuple(const Mat3& m) {
    py::tuple out = new_tuple(3);
    for (std::size_t i = 0; i < 3; ++i) {
        set_tuple_item(out, i, doubles_to_tuple(m.data[i].data(), 3).release().ptr());
    }
    return out;
}

}  // namespace tavri::native::convert

namespace pybind11::detail {

using tavri::native::convert::floats_in_place;

// The fast path accepts an exact list or tuple of exact str only. The loop stops at the first
// other item or the first str that fails to encode, and then out.size() falls short of n. For
// ["a", b"x"], it stops at index 1 and the generic caster, which takes bytes, converts the whole
// sequence again.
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
                // Clearing keeps the failed encoding from leaving an error set while the generic
                // caster runs.
                PyErr_Clear();
                break;
            }
            out.emplace_back(utf8, static_cast<std::size_t>(size));
        }
        if (out.size() == static_cast<std::size_t>(n)) {
            return true;
        }
    }
    make_caster<std::vector<std::string>> generic;
    if (!generic.load(src, convert)) {
        return false;
    }
    // The generic result replaces any prefix the fast path left in value.values.
    value.values = cast_op<std::vector<std::string>&&>(std::move(generic));
    return true;
}

bool type_caster<tavri::native::convert::DoubleListList>::load(handle src, bool convert) {
    PyObject* seq = src.ptr();
    if (PyList_CheckExact(seq) || PyTuple_CheckExact(seq)) {
        const Py_ssize_t n = Py_SIZE(seq);
        PyObject** items = PySequence_Fast_ITEMS(seq);
        std::vector<std::vector<double>>& out = value.values;
        out.resize(static_cast<std::size_t>(n));
        Py_ssize_t i = 0;
        // Each row must itself be an exact list or tuple of exact floats. For [[1.0], [2]], the
        // loop stops at row 1 with i = 1, and the generic caster converts everything.
        while (i < n && floats_in_place(items[i], out[static_cast<std::size_t>(i)])) {
            ++i;
        }
        if (i == n) {
            return true;
        }
    }
    make_caster<std::vector<std::vector<double>>> generic;
    if (!generic.load(src, convert)) {
        return false;
    }
    value.values = cast_op<std::vector<std::vector<double>>&&>(std::move(generic));
    return true;
}

bool type_caster<tavri::native::convert::DoubleList>::load(handle src, bool convert) {
    // On a false return, value.values may hold a partial prefix, which the generic result below
    // replaces. An int item, for example, leads here to the generic caster, whose acceptance
    // depends on convert.
    if (floats_in_place(src.ptr(), value.values)) {
        return true;
    }
    make_caster<std::vector<double>> generic;
    if (!generic.load(src, convert)) {
        return false;
    }
    value.values = cast_op<std::vector<double>&&>(std::move(generic));
    return true;
}

}  // namespace pybind11::detail
