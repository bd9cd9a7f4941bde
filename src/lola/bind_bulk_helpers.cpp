#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "lola/bulk_helpers.hpp"
#include "module/registration.hpp"

namespace tavri::native {

namespace py = pybind11;

namespace {

using Doubles = std::vector<double>;
using Bins = std::vector<std::int32_t>;
using ListTriple = std::tuple<Doubles, Doubles, Doubles>;

ListTriple as_triple(lola::CoordinateLists lists) {
    return {std::move(lists.first), std::move(lists.second), std::move(lists.third)};
}

// The coordinate helpers compare the lengths with the lock held and release
// it for the per-element work.
template <auto Helper>
ListTriple coordinate_helper(const Doubles& a, const Doubles& b, const Doubles& c) {
    lola::require_same_coordinate_sizes(a, b, c);
    py::gil_scoped_release unlocked;
    return as_triple(Helper(a, b, c));
}

template <auto Helper>
ListTriple coordinate_helper_with(const Doubles& x, const Doubles& y, const Doubles& z,
                                  const Vec3& v) {
    lola::require_same_coordinate_sizes(x, y, z);
    py::gil_scoped_release unlocked;
    return as_triple(Helper(x, y, z, v));
}

}  // namespace

void register_max_per_bin(py::module_& m) {
    py::class_<lola::MaxPerBin>(m, "MaxPerBin")
        .def_readwrite("bins", &lola::MaxPerBin::bins)
        .def_readwrite("radii_km", &lola::MaxPerBin::radii_km)
        .def_readwrite("point_indices", &lola::MaxPerBin::point_indices);
}

void register_bulk_helpers(py::module_& m) {
    m.def("normalize_vectors_bulk", &coordinate_helper<lola::normalize_vectors_bulk>,
          py::arg("x"), py::arg("y"), py::arg("z"));
    m.def("dot_product_bulk",
          [](const Doubles& x, const Doubles& y, const Doubles& z, const Vec3& reference) {
              lola::require_same_coordinate_sizes(x, y, z);
              py::gil_scoped_release unlocked;
              return lola::dot_product_bulk(x, y, z, reference);
          },
          py::arg("x"), py::arg("y"), py::arg("z"), py::arg("reference"));
    m.def("cross_product_bulk", &coordinate_helper_with<lola::cross_product_bulk>, py::arg("x"),
          py::arg("y"), py::arg("z"), py::arg("reference"));
    m.def("project_onto_plane_bulk", &coordinate_helper_with<lola::project_onto_plane_bulk>,
          py::arg("x_in"), py::arg("y_in"), py::arg("z_in"), py::arg("plane_normal"));
    m.def("cartesian_to_spherical_bulk", &coordinate_helper<lola::cartesian_to_spherical_bulk>,
          py::arg("x"), py::arg("y"), py::arg("z"));
    m.def("spherical_to_cartesian_bulk", &coordinate_helper<lola::spherical_to_cartesian_bulk>,
          py::arg("lon_deg"), py::arg("lat_deg"), py::arg("radius_km"));
    // The input was copied when it was converted; the copy is reduced in place.
    m.def("normalize_longitude_bulk",
          [](Doubles lon_deg) {
              lola::normalize_longitude_bulk(lon_deg);
              return lon_deg;
          },
          py::arg("lon_deg"), py::call_guard<py::gil_scoped_release>());
    m.def("bin_by_position_angle", &lola::bin_by_position_angle, py::arg("pa_deg"),
          py::arg("target_pa_deg"), py::arg("bin_width_deg"),
          py::call_guard<py::gil_scoped_release>());
    m.def("select_max_radius_per_bin",
          [](const Bins& bin_indices, const Doubles& radius_km) {
              lola::require_same_bin_sizes(bin_indices, radius_km);
              py::gil_scoped_release unlocked;
              return lola::select_max_radius_per_bin(bin_indices, radius_km);
          },
          py::arg("bin_indices"), py::arg("radius_km"));
    m.def("lexsort_by_bin_and_radius",
          [](const Bins& bin_indices, const Doubles& radius_km) {
              lola::require_same_bin_sizes(bin_indices, radius_km);
              py::gil_scoped_release unlocked;
              return lola::lexsort_by_bin_and_radius(bin_indices, radius_km);
          },
          py::arg("bin_indices"), py::arg("radius_km"));
}

}  // namespace tavri::native
