// Bindings of the convex hull and the ray intersection. A sequence of Point2D
// is taken as the binding library takes a std::vector<Point2D>; a list or
// tuple of Point2D objects (the type itself, not a subclass) is read in place,
// without the item-by-item casts.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <typeinfo>
#include <utility>
#include <vector>

#include "lola/convex_hull.hpp"
#include "module/registration.hpp"
#include "module/result_builders.hpp"

namespace tavri::native {

namespace {

struct PointList {
    std::vector<lola::Point2D> values;
};

}  // namespace

}  // namespace tavri::native

namespace pybind11::detail {

template <>
struct type_caster<tavri::native::PointList> {
    using Point2D = tavri::native::lola::Point2D;
    PYBIND11_TYPE_CASTER(tavri::native::PointList, make_caster<std::vector<Point2D>>::name);

    bool load(handle src, bool convert) {
        return points_in_place(src.ptr()) || load_generic(src, convert);
    }

private:
    // The points of an exact list or tuple whose items are all Point2D
    // objects holding a value; false (value then unspecified) for anything
    // else, which then goes the binding library's way from the start.
    // Reading them runs no Python code, so the sequence cannot change under
    // the loop.
    bool points_in_place(PyObject* seq) {
        if (!PyList_CheckExact(seq) && !PyTuple_CheckExact(seq)) return false;
        const type_info* registered = get_type_info(typeid(Point2D));
        if (registered == nullptr) return false;
        const Py_ssize_t n = Py_SIZE(seq);
        PyObject** items = PySequence_Fast_ITEMS(seq);
        std::vector<Point2D>& out = value.values;
        out.resize(static_cast<std::size_t>(n));
        for (Py_ssize_t i = 0; i < n; ++i) {
            if (Py_TYPE(items[i]) != registered->type) return false;
            const void* held =
                reinterpret_cast<instance*>(items[i])->get_value_and_holder().value_ptr();
            if (held == nullptr) return false;
            out[static_cast<std::size_t>(i)] = *static_cast<const Point2D*>(held);
        }
        return true;
    }

    bool load_generic(handle src, bool convert) {
        make_caster<std::vector<Point2D>> generic;
        if (!generic.load(src, convert)) return false;
        value.values = cast_op<std::vector<Point2D>&&>(std::move(generic));
        return true;
    }
};

}  // namespace pybind11::detail

namespace tavri::native {

namespace py = pybind11;

void register_convex_hull(py::module_& m) {
    m.def(
        "convex_hull_2d",
        [](const PointList& points) {
            return convert::instances_to_list(lola::convex_hull_2d(points.values));
        },
        py::arg("points"));
    m.def(
        "ray_hull_intersection",
        [](const PointList& hull, double position_angle_deg, double fallback_radius_km) {
            return lola::ray_hull_intersection(hull.values, position_angle_deg,
                                               fallback_radius_km);
        },
        py::arg("hull"), py::arg("position_angle_deg"), py::arg("fallback_radius_km"));
}

}  // namespace tavri::native
