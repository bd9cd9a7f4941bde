#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <vector>

#include "lola/convex_hull.hpp"
#include "module/registration.hpp"
#include "module/result_builders.hpp"
#include "module/type_casters.hpp"

namespace tavri::native {

namespace py = pybind11;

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
