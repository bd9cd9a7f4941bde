#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <vector>

#include "lola/convex_hull.hpp"
#include "module/registration.hpp"
#include "module/result_builders.hpp"

namespace tavri::native {

namespace py = pybind11;

void register_convex_hull(py::module_& m) {
    m.def(
        "convex_hull_2d",
        [](const std::vector<lola::Point2D>& points) {
            return convert::instances_to_list(lola::convex_hull_2d(points));
        },
        py::arg("points"));
    m.def("ray_hull_intersection", &lola::ray_hull_intersection, py::arg("hull"),
          py::arg("position_angle_deg"), py::arg("fallback_radius_km"));
}

}  // namespace tavri::native
