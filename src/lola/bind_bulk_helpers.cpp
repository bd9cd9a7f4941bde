// Bindings of the lunar-limb bulk helpers. Lists of floats are read in place
// where they are lists or tuples of floats, and copied where they are float64
// arrays (bin indices where they are integer arrays); lengths are compared
// with the lock held, the per-element work runs with it released, and the
// result lists are built once it is retaken.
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
using convert::FixedName;
using Doubles = std::vector<double>;
using Bins = std::vector<std::int32_t>;
// A list argument of the helper Function.
template <FixedName Function, FixedName Argument>
using Floats = convert::Named<DoubleList, Function, Argument>;
// The bin indices of the helper Function.
template <FixedName Function>
using BinList = convert::Named<convert::List<std::int32_t>, Function, "bin_indices">;
using ListTriple = convert::Shown<std::tuple<Doubles, Doubles, Doubles>>;

// Copies each of the three coordinate lists into a new Python list, packs them as a tuple in
// first, second, third order, and returns it typed as ListTriple.
ListTriple as_triple(const lola::CoordinateLists& lists) {
    return convert::shown_as<std::tuple<Doubles, Doubles, Doubles>>(
        convert::tuple_of(convert::double_vector_to_list(lists.first),
                          convert::double_vector_to_list(lists.second),
                          convert::double_vector_to_list(lists.third)));
}

// Shared wrapper for the helpers that take three lists; the template parameters carry the helper
// and the function and argument names used by the Floats converters. The helper repeats the size
// check, but this one fails while the lock is still held, before any work.
template <auto Helper, FixedName Function, FixedName A, FixedName B, FixedName C>
ListTriple coordinate_helper(const Floats<Function, A>& a, const Floats<Function, B>& b,
                             const Floats<Function, C>& c) {
    lola::require_same_coordinate_sizes(a.values, b.values, c.values);
    lola::CoordinateLists lists;
    {
        py::gil_scoped_release unlocked;
        lists = Helper(a.values, b.values, c.values);
    }
    return as_triple(lists);
}

// Same as coordinate_helper, with one extra vector passed unchanged to the helper as its fourth
// argument.
template <auto Helper, FixedName Function, FixedName X, FixedName Y, FixedName Z>
ListTriple coordinate_helper_with(const Floats<Function, X>& x, const Floats<Function, Y>& y,
                                  const Floats<Function, Z>& z, const Vec3& v) {
    lola::require_same_coordinate_sizes(x.values, y.values, z.values);
    lola::CoordinateLists lists;
    {
        py::gil_scoped_release unlocked;
        lists = Helper(x.values, y.values, z.values, v);
    }
    return as_triple(lists);
}

}  // namespace

// Exposes MaxPerBin with its three parallel lists as properties; no constructor is defined here.
void register_max_per_bin(py::module_& m) {
    py::class_<lola::MaxPerBin> cls(m, "MaxPerBin");
    convert::def_list_property<"MaxPerBin", "bins">(cls, &lola::MaxPerBin::bins);
    convert::def_list_property<"MaxPerBin", "radii_km">(cls, &lola::MaxPerBin::radii_km);
    convert::def_list_property<"MaxPerBin", "point_indices">(cls,
                                                             &lola::MaxPerBin::point_indices);
}

void register_bulk_helpers(py::module_& m) {
    // The function and argument names given to each template match the Python name and its py::arg
    // names.
    m.def("normalize_vectors_bulk",
          &coordinate_helper<lola::normalize_vectors_bulk, "normalize_vectors_bulk", "x", "y",
                             "z">,
          py::arg("x"), py::arg("y"), py::arg("z"));
    // Returns one list of dot products, so it builds a single list here instead of going through
    // coordinate_helper_with.
    m.def("dot_product_bulk",
          [](const Floats<"dot_product_bulk", "x">& x, const Floats<"dot_product_bulk", "y">& y,
             const Floats<"dot_product_bulk", "z">& z, const Vec3& reference) {
              lola::require_same_coordinate_sizes(x.values, y.values, z.values);
              Doubles dots;
              {
                  py::gil_scoped_release unlocked;
                  dots = lola::dot_product_bulk(x.values, y.values, z.values, reference);
              }
              return convert::shown_as<Doubles>(convert::double_vector_to_list(dots));
          },
          py::arg("x"), py::arg("y"), py::arg("z"), py::arg("reference"));
    // Each result is cross(point, reference) with the point first, so the sign follows that order.
    m.def("cross_product_bulk",
          &coordinate_helper_with<lola::cross_product_bulk, "cross_product_bulk", "x", "y", "z">,
          py::arg("x"), py::arg("y"), py::arg("z"), py::arg("reference"));
    // The helper subtracts plane_normal scaled by dot(p, plane_normal), which is the projection
    // onto the plane when plane_normal has unit length; the normal is passed through as given.
    m.def("project_onto_plane_bulk",
          &coordinate_helper_with<lola::project_onto_plane_bulk, "project_onto_plane_bulk",
                                  "x_in", "y_in", "z_in">,
          py::arg("x_in"), py::arg("y_in"), py::arg("z_in"), py::arg("plane_normal"));
    m.def("cartesian_to_spherical_bulk",
          &coordinate_helper<lola::cartesian_to_spherical_bulk, "cartesian_to_spherical_bulk", "x",
                             "y", "z">,
          py::arg("x"), py::arg("y"), py::arg("z"));
    // Takes longitude, latitude and radius and returns x, y, z through radec_to_vec3, the reverse
    // of cartesian_to_spherical_bulk.
    m.def("spherical_to_cartesian_bulk",
          &coordinate_helper<lola::spherical_to_cartesian_bulk, "spherical_to_cartesian_bulk",
                             "lon_deg", "lat_deg", "radius_km">,
          py::arg("lon_deg"), py::arg("lat_deg"), py::arg("radius_km"));
    // The input was copied when it was converted; the copy is reduced in place.
    m.def("normalize_longitude_bulk",
          [](Floats<"normalize_longitude_bulk", "lon_deg"> lon_deg) {
              {
                  py::gil_scoped_release unlocked;
                  // Each value is replaced by fmod_reduce_degrees_below_180 of itself; with a
                  // single list there are no lengths to compare.
                  lola::normalize_longitude_bulk(lon_deg.values);
              }
              return convert::shown_as<Doubles>(convert::double_vector_to_list(lon_deg.values));
          },
          py::arg("lon_deg"));
    m.def("bin_by_position_angle",
          [](const Floats<"bin_by_position_angle", "pa_deg">& pa_deg, double target_pa_deg,
             double bin_width_deg) {
              Bins bins;
              {
                  py::gil_scoped_release unlocked;
                  // The width check and the per-element finiteness and 32-bit checks run inside
                  // the helper with the lock released. Example: pa 370, target 0, width 10 gives a
                  // difference of 370, wrapped to 10, divided to 1, so bin 1.
                  bins = lola::bin_by_position_angle(pa_deg.values, target_pa_deg, bin_width_deg);
              }
              return convert::shown_as<Bins>(convert::int_vector_to_list(bins));
          },
          py::arg("pa_deg"), py::arg("target_pa_deg"), py::arg("bin_width_deg"));
    m.def("select_max_radius_per_bin",
          [](const BinList<"select_max_radius_per_bin">& bin_indices,
             const Floats<"select_max_radius_per_bin", "radius_km">& radius_km) {
              // Checked with the lock held; the helper repeats the check.
              lola::require_same_bin_sizes(bin_indices.values, radius_km.values);
              // The release lasts until the lambda returns; the MaxPerBin record leaves as a C++
              // object and is converted afterwards, with the lock held again.
              py::gil_scoped_release unlocked;
              // Bins come out in order of first occurrence, and only a strictly larger radius
              // replaces a kept one, so ties and NaN radii keep the earlier point. Example: bins
              // [3, 1, 3] with radii [5, 2, 5] give bins [3, 1], radii [5, 2], point indices [0,
              // 1].
              return lola::select_max_radius_per_bin(bin_indices.values, radius_km.values);
          },
          py::arg("bin_indices"), py::arg("radius_km"));
    m.def("lexsort_by_bin_and_radius",
          [](const BinList<"lexsort_by_bin_and_radius">& bin_indices,
             const Floats<"lexsort_by_bin_and_radius", "radius_km">& radius_km) {
              lola::require_same_bin_sizes(bin_indices.values, radius_km.values);
              std::vector<std::size_t> order;
              {
                  py::gil_scoped_release unlocked;
                  // Indices are sorted by bin ascending, then by radius with NaN after numbers;
                  // the sort is stable, so equal keys keep input order. Example: bins [2, 1, 1]
                  // with radii [4, NaN, 3] give [2, 1, 0].
                  order = lola::lexsort_by_bin_and_radius(bin_indices.values, radius_km.values);
              }
              return convert::shown_as<std::vector<std::size_t>>(
                  convert::int_vector_to_list(order));
          },
          py::arg("bin_indices"), py::arg("radius_km"));
}

}  // namespace tavri::native
