// Bindings of the lunar-limb bulk helpers. Lists of floats are read in place
// where they are lists or tuples of floats; lengths are compared with the lock
// held, the per-element work runs with it released, and the result lists are
// built once it is retaken.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <vector>

#include "lola/bulk_helpers.hpp"
#include "module/registration.hpp"
#include "module/result_builders.hpp"
#include "module/type_casters.hpp"

namespace tavri::native {

namespace py = pybind11;

namespace {

using convert::DoubleList;
using Doubles = std::vector<double>;
using Bins = std::vector<std::int32_t>;
using ListTriple = convert::Shown<std::tuple<Doubles, Doubles, Doubles>>;

ListTriple as_triple(const lola::CoordinateLists& lists) {
    return convert::shown_as<std::tuple<Doubles, Doubles, Doubles>>(
        convert::tuple_of(convert::double_vector_to_list(lists.first),
                          convert::double_vector_to_list(lists.second),
                          convert::double_vector_to_list(lists.third)));
}

template <auto Helper>
ListTriple coordinate_helper(const DoubleList& a, const DoubleList& b, const DoubleList& c) {
    lola::require_same_coordinate_sizes(a.values, b.values, c.values);
    lola::CoordinateLists lists;
    {
        py::gil_scoped_release unlocked;
        lists = Helper(a.values, b.values, c.values);
    }
    return as_triple(lists);
}

template <auto Helper>
ListTriple coordinate_helper_with(const DoubleList& x, const DoubleList& y, const DoubleList& z,
                                  const Vec3& v) {
    lola::require_same_coordinate_sizes(x.values, y.values, z.values);
    lola::CoordinateLists lists;
    {
        py::gil_scoped_release unlocked;
        lists = Helper(x.values, y.values, z.values, v);
    }
    return as_triple(lists);
}

}  // namespace

void register_max_per_bin(py::module_& m) {
    py::class_<lola::MaxPerBin> cls(m, "MaxPerBin");
    convert::def_list_property(cls, "bins", &lola::MaxPerBin::bins);
    convert::def_list_property(cls, "radii_km", &lola::MaxPerBin::radii_km);
    convert::def_list_property(cls, "point_indices", &lola::MaxPerBin::point_indices);
}

void register_bulk_helpers(py::module_& m) {
    m.def("normalize_vectors_bulk", &coordinate_helper<lola::normalize_vectors_bulk>,
          py::arg("x"), py::arg("y"), py::arg("z"));
    m.def("dot_product_bulk",
          [](const DoubleList& x, const DoubleList& y, const DoubleList& z, const Vec3& reference) {
              lola::require_same_coordinate_sizes(x.values, y.values, z.values);
              Doubles dots;
              {
                  py::gil_scoped_release unlocked;
                  dots = lola::dot_product_bulk(x.values, y.values, z.values, reference);
              }
              return convert::shown_as<Doubles>(convert::double_vector_to_list(dots));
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
          [](DoubleList lon_deg) {
              {
                  py::gil_scoped_release unlocked;
                  lola::normalize_longitude_bulk(lon_deg.values);
              }
              return convert::shown_as<Doubles>(convert::double_vector_to_list(lon_deg.values));
          },
          py::arg("lon_deg"));
    m.def("bin_by_position_angle",
          [](const DoubleList& pa_deg, double target_pa_deg, double bin_width_deg) {
              Bins bins;
              {
                  py::gil_scoped_release unlocked;
                  bins = lola::bin_by_position_angle(pa_deg.values, target_pa_deg, bin_width_deg);
              }
              return convert::shown_as<Bins>(convert::int_vector_to_list(bins));
          },
          py::arg("pa_deg"), py::arg("target_pa_deg"), py::arg("bin_width_deg"));
    m.def("select_max_radius_per_bin",
          [](const Bins& bin_indices, const DoubleList& radius_km) {
              lola::require_same_bin_sizes(bin_indices, radius_km.values);
              py::gil_scoped_release unlocked;
              return lola::select_max_radius_per_bin(bin_indices, radius_km.values);
          },
          py::arg("bin_indices"), py::arg("radius_km"));
    m.def("lexsort_by_bin_and_radius",
          [](const Bins& bin_indices, const DoubleList& radius_km) {
              lola::require_same_bin_sizes(bin_indices, radius_km.values);
              std::vector<std::size_t> order;
              {
                  py::gil_scoped_release unlocked;
                  order = lola::lexsort_by_bin_and_radius(bin_indices, radius_km.values);
              }
              return convert::shown_as<std::vector<std::size_t>>(
                  convert::int_vector_to_list(order));
          },
          py::arg("bin_indices"), py::arg("radius_km"));
}

}  // namespace tavri::native
