// Bindings of the convex hull and the ray intersection. A sequence of Point2D
// is taken as the binding library takes a std::vector<Point2D>, with its
// length checked as every list parameter's is; a list or tuple of Point2D
// objects (the type itself, not a subclass) is read in place, without the
// item-by-item casts.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <typeinfo>
#include <vector>

#include "lola/convex_hull.hpp"
#include "module/registration.hpp"
#include "module/result_builders.hpp"
#include "module/type_casters.hpp"

namespace tavri::native {

namespace py = pybind11;

namespace {

// The points of an exact list or tuple whose items are all Point2D objects
// holding a value; false (out then unspecified) for anything else, which then
// goes the binding library's way from the start. Reading them runs no Python
// code, so the sequence cannot change under the loop.
bool points_in_place(PyObject* seq, std::vector<lola::Point2D>& out) {
    if (!PyList_CheckExact(seq) && !PyTuple_CheckExact(seq)) return false;
    const py::detail::type_info* registered = py::detail::get_type_info(typeid(lola::Point2D));
    if (registered == nullptr) return false;
    const Py_ssize_t n = Py_SIZE(seq);
    PyObject** items = PySequence_Fast_ITEMS(seq);
    out.resize(static_cast<std::size_t>(n));
    for (Py_ssize_t i = 0; i < n; ++i) {
        if (Py_TYPE(items[i]) != registered->type) return false;
        const void* held =
            reinterpret_cast<py::detail::instance*>(items[i])->get_value_and_holder().value_ptr();
        if (held == nullptr) return false;
        out[static_cast<std::size_t>(i)] = *static_cast<const lola::Point2D*>(held);
    }
    return true;
}

}  // namespace

namespace convert {

template <>
bool load_list<lola::Point2D>(py::handle src, bool convert, std::vector<lola::Point2D>& out,
                              const ParameterName& name) {
    return points_in_place(src.ptr(), out) || load_items_by_caster(src, convert, out, name);
}

}  // namespace convert

namespace {

// A list of points, an argument of Function.
template <convert::FixedName Function, convert::FixedName Argument>
using Points = convert::Named<convert::List<lola::Point2D>, Function, Argument>;

}  // namespace

void register_convex_hull(py::module_& m) {
    m.def(
        "convex_hull_2d",
        [](const Points<"convex_hull_2d", "points">& points) {
            return convert::instances_to_list(lola::convex_hull_2d(points.values));
        },
        py::arg("points"));
    m.def(
        "ray_hull_intersection",
        [](const Points<"ray_hull_intersection", "hull">& hull, double position_angle_deg,
           double fallback_radius_km) {
            return lola::ray_hull_intersection(hull.values, position_angle_deg,
                                               fallback_radius_km);
        },
        py::arg("hull"), py::arg("position_angle_deg"), py::arg("fallback_radius_km"));
}

}  // namespace tavri::native
