// Bindings of the speculum point and the primary-direction pairs and
// matrices. A point argument is a NativeSpeculumPoint or any object with the
// same attributes; it is read with the lock held. The pair functions compute
// with the lock held, the matrices release it around their native loop and
// build the nested result lists once it is retaken.
#include <pybind11/pybind11.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "astrology/direction_matrices.hpp"
#include "math/bind_converters.hpp"
#include "module/argument_readers.hpp"
#include "module/registration.hpp"
#include "module/result_builders.hpp"

namespace tavri::native {

namespace {

// An attribute that may be absent or None: its float value, else 0. Read
// once for the None test and again for the value.
double optional_double_attribute(const py::handle& obj, const char* name) {
    if (py::hasattr(obj, name) && !obj.attr(name).is_none()) {
        return obj.attr(name).cast<double>();
    }
    return 0.0;
}

// A copy of a NativeSpeculumPoint (a Python subclass included), or the
// attributes of any other object: name (default ""), ra, dec and ha
// (required: a missing one raises its AttributeError), dsa and nsa (absent
// or None: 0), upper (absent or None: True), f (as dsa), is_eastern (absent:
// ha < 0; None reads as False); lon and lat are 0. A value that does not
// convert raises the binding library's cast error.
NativeSpeculumPoint speculum_point_from_object(const py::handle& obj) {
    if (py::isinstance<NativeSpeculumPoint>(obj)) {
        return obj.cast<NativeSpeculumPoint>();
    }
    NativeSpeculumPoint p;
    if (py::hasattr(obj, "name")) p.name = obj.attr("name").cast<std::string>();
    p.ra = obj.attr("ra").cast<double>();
    p.dec = obj.attr("dec").cast<double>();
    p.ha = obj.attr("ha").cast<double>();
    p.dsa = optional_double_attribute(obj, "dsa");
    p.nsa = optional_double_attribute(obj, "nsa");
    p.upper = (py::hasattr(obj, "upper") && !obj.attr("upper").is_none())
                  ? obj.attr("upper").cast<bool>()
                  : true;
    p.f = optional_double_attribute(obj, "f");
    p.is_eastern =
        py::hasattr(obj, "is_eastern") ? obj.attr("is_eastern").cast<bool>() : p.ha < 0.0;
    return p;
}

Py_ssize_t sequence_length(const py::handle& seq) {
    const Py_ssize_t n = PySequence_Size(seq.ptr());
    if (n < 0) throw py::error_already_set();
    return n;
}

// The points in index order, up to the sequence's length as it stands at
// each step (a point's attribute may change the sequence). A length no vector
// can hold is refused as convert::checked_length refuses it, naming
// `function` and "points".
std::vector<NativeSpeculumPoint> speculum_points_from_sequence(const py::sequence& points,
                                                               const char* function) {
    std::vector<NativeSpeculumPoint> out;
    const std::size_t n = convert::checked_length(
        static_cast<std::size_t>(sequence_length(points)), out.max_size(), function, "points");
    out.reserve(convert::reserve_count(n, convert::length_is_exact(points)));
    for (Py_ssize_t i = 0; i < sequence_length(points); ++i) {
        PyObject* item = PySequence_GetItem(points.ptr(), i);
        if (item == nullptr) throw py::error_already_set();
        out.push_back(speculum_point_from_object(py::reinterpret_steal<py::object>(item)));
    }
    return out;
}

// (direct, converse).
py::tuple arc_pair_tuple(const DirectionArcPair& pair) {
    return convert::tuple_of(pair.direct, pair.converse);
}

// N lists of N (direct, converse) tuples.
py::list arc_matrix_to_list(const DirectionArcMatrix& matrix) {
    return convert::records_to_nested_list(matrix.pairs.get(), matrix.size, matrix.size,
                                           arc_pair_tuple);
}

}  // namespace

void register_speculum_point(py::module_& m) {
    using Name = convert::Named<convert::Utf8Text, "NativeSpeculumPoint", "name">;
    py::class_<NativeSpeculumPoint> point(m, "NativeSpeculumPoint");
    point
        .def(py::init([](const Name& name, double lon, double lat, double ra, double dec,
                         double ha, double dsa, double nsa, bool upper, double f,
                         bool is_eastern) {
                 return NativeSpeculumPoint{name.value, lon, lat, ra, dec, ha, dsa, nsa,
                                            upper, f, is_eastern};
             }),
             py::arg("name") = "", py::arg("lon") = 0.0, py::arg("lat") = 0.0,
             py::arg("ra") = 0.0, py::arg("dec") = 0.0, py::arg("ha") = 0.0,
             py::arg("dsa") = 0.0, py::arg("nsa") = 0.0, py::arg("upper") = true,
             py::arg("f") = 0.0, py::arg("is_eastern") = false);
    convert::def_text_property<"NativeSpeculumPoint", "name">(point, &NativeSpeculumPoint::name);
    point.def_readwrite("lon", &NativeSpeculumPoint::lon)
        .def_readwrite("lat", &NativeSpeculumPoint::lat)
        .def_readwrite("ra", &NativeSpeculumPoint::ra)
        .def_readwrite("dec", &NativeSpeculumPoint::dec)
        .def_readwrite("ha", &NativeSpeculumPoint::ha)
        .def_readwrite("dsa", &NativeSpeculumPoint::dsa)
        .def_readwrite("nsa", &NativeSpeculumPoint::nsa)
        .def_readwrite("upper", &NativeSpeculumPoint::upper)
        .def_readwrite("f", &NativeSpeculumPoint::f)
        .def_readwrite("is_eastern", &NativeSpeculumPoint::is_eastern);
}

void register_under_pole_directions(py::module_& m) {
    m.def(
        "compute_under_pole_pair_arcs",
        [](const py::object& sig, const py::object& prom, double geo_lat,
           const std::string& method) {
            require_direction_method_code(method);
            const NativeSpeculumPoint s = speculum_point_from_object(sig);
            const NativeSpeculumPoint p = speculum_point_from_object(prom);
            const char letter = under_pole_method_letter(method);
            return arc_pair_tuple(under_pole_pair_arcs(s, p, geo_lat, letter));
        },
        "Compute traditional (direct, converse) primary direction under-pole arcs for a single "
        "pair.",
        py::arg("sig"), py::arg("prom"), py::arg("geo_lat"), py::arg("method"));
    m.def(
        "compute_under_pole_arcs_matrix",
        [](const py::sequence& points, double geo_lat, const std::string& method) {
            require_direction_method_code(method);
            const std::vector<NativeSpeculumPoint> loaded =
                speculum_points_from_sequence(points, "compute_under_pole_arcs_matrix");
            const char letter = under_pole_method_letter(method);
            DirectionArcMatrix matrix;
            {
                py::gil_scoped_release release;
                matrix = under_pole_arcs_matrix(loaded, geo_lat, letter);
            }
            return arc_matrix_to_list(matrix);
        },
        "Compute NxN matrix of (direct, converse) primary direction under-pole arcs with GIL "
        "released.",
        py::arg("points"), py::arg("geo_lat"), py::arg("method"));
}

void register_placidian_directions(py::module_& m) {
    m.def(
        "compute_placidian_pair_arcs",
        [](const py::object& sig, const py::object& prom, const std::string& converse_mode) {
            const char letter = placidian_converse_letter(converse_mode);
            const NativeSpeculumPoint s = speculum_point_from_object(sig);
            const NativeSpeculumPoint p = speculum_point_from_object(prom);
            return arc_pair_tuple(placidian_pair_arcs(s, p, letter));
        },
        "Compute Placidian (direct, converse) primary direction arcs for a single pair.",
        py::arg("sig"), py::arg("prom"), py::arg("converse_mode") = "T");
    m.def(
        "compute_placidian_arcs_matrix",
        [](const py::sequence& points, const std::string& converse_mode) {
            const char letter = placidian_converse_letter(converse_mode);
            const std::vector<NativeSpeculumPoint> loaded =
                speculum_points_from_sequence(points, "compute_placidian_arcs_matrix");
            DirectionArcMatrix matrix;
            {
                py::gil_scoped_release release;
                matrix = placidian_arcs_matrix(loaded, letter);
            }
            return arc_matrix_to_list(matrix);
        },
        "Compute NxN matrix of Placidian (direct, converse) primary direction arcs with GIL "
        "released.",
        py::arg("points"), py::arg("converse_mode") = "T");
}

}  // namespace tavri::native
