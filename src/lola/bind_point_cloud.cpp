// Bindings of the point cloud, its sky-plane projections and their result
// records. Coordinate lists are read in place where they are lists or tuples
// of floats, and copied where they are float64 arrays; the list properties of
// the records and get_x, get_y and get_z return new lists. Only
// project_max_radius_per_pa_bin releases the lock.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "lola/limb_maxima.hpp"
#include "lola/point_cloud.hpp"
#include "lola/sky_plane.hpp"
#include "module/registration.hpp"
#include "module/result_builders.hpp"
#include "module/type_casters.hpp"

namespace tavri::native {

namespace py = pybind11;

namespace {

using lola::LolaPointCloud;

// A coordinate list of the cloud's constructor.
template <convert::FixedName Argument>
using Coordinates = convert::Named<convert::DoubleList, "LolaPointCloud", Argument>;

// The address of a coordinate list's first element, 0 for an empty cloud;
// valid while the cloud lives, since a cloud's storage never moves.
std::uint64_t storage_address(const std::vector<double>& values) {
    return values.empty() ? 0 : reinterpret_cast<std::uintptr_t>(values.data());
}

// A copy of one coordinate list of the cloud, as a new list of floats.
template <const std::vector<double>& (LolaPointCloud::*Getter)() const>
convert::Shown<std::vector<double>> coordinates_of(const LolaPointCloud& cloud) {
    return convert::shown_as<std::vector<double>>(
        convert::double_vector_to_list((cloud.*Getter)()));
}

}  // namespace

void register_spherical_coords(py::module_& m) {
    using lola::SphericalCoords;
    py::class_<SphericalCoords> cls(m, "SphericalCoords");
    convert::def_list_property<"SphericalCoords", "lon_deg">(cls, &SphericalCoords::lon_deg);
    convert::def_list_property<"SphericalCoords", "lat_deg">(cls, &SphericalCoords::lat_deg);
    convert::def_list_property<"SphericalCoords", "radius_km">(cls, &SphericalCoords::radius_km);
}

void register_sky_plane_records(py::module_& m) {
    using lola::SkyPlanePaBinMaxima;
    using lola::SkyPlaneProjection;
    py::class_<SkyPlaneProjection> projection(m, "SkyPlaneProjection");
    convert::def_list_property<"SkyPlaneProjection", "east_km">(projection,
                                                                &SkyPlaneProjection::east_km);
    convert::def_list_property<"SkyPlaneProjection", "north_km">(projection,
                                                                 &SkyPlaneProjection::north_km);
    convert::def_list_property<"SkyPlaneProjection", "radius_km">(projection,
                                                                  &SkyPlaneProjection::radius_km);
    convert::def_list_property<"SkyPlaneProjection", "pa_deg">(projection,
                                                               &SkyPlaneProjection::pa_deg);
    py::class_<SkyPlanePaBinMaxima> maxima(m, "SkyPlanePaBinMaxima");
    convert::def_list_property<"SkyPlanePaBinMaxima", "bin_indices">(
        maxima, &SkyPlanePaBinMaxima::bin_indices);
    convert::def_list_property<"SkyPlanePaBinMaxima", "bin_centers_unwrapped_deg">(
        maxima, &SkyPlanePaBinMaxima::bin_centers_unwrapped_deg);
    convert::def_list_property<"SkyPlanePaBinMaxima", "radii_km">(maxima,
                                                                  &SkyPlanePaBinMaxima::radii_km);
    convert::def_list_property<"SkyPlanePaBinMaxima", "point_indices">(
        maxima, &SkyPlanePaBinMaxima::point_indices);
    maxima.def_readwrite("bin_count", &SkyPlanePaBinMaxima::bin_count)
        .def_readwrite("admitted_source_point_count",
                       &SkyPlanePaBinMaxima::admitted_source_point_count);
}

void register_point_cloud(py::module_& m) {
    py::class_<lola::Point2D>(m, "Point2D")
        .def(py::init([](double x, double y) { return lola::Point2D{x, y}; }))
        .def_readwrite("x", &lola::Point2D::x)
        .def_readwrite("y", &lola::Point2D::y);

    const double orthographic = std::numeric_limits<double>::infinity();
    py::class_<LolaPointCloud>(m, "LolaPointCloud")
        // The converted lists are the cloud's own: moved in, not copied again.
        .def(py::init([](Coordinates<"x"> x, Coordinates<"y"> y, Coordinates<"z"> z) {
            return LolaPointCloud(std::move(x.values), std::move(y.values), std::move(z.values));
        }))
        .def(py::init<>())
        .def("size", &LolaPointCloud::size)
        .def("x_data", [](const LolaPointCloud& c) { return storage_address(c.get_x()); })
        .def("y_data", [](const LolaPointCloud& c) { return storage_address(c.get_y()); })
        .def("z_data", [](const LolaPointCloud& c) { return storage_address(c.get_z()); })
        .def("get_x", &coordinates_of<&LolaPointCloud::get_x>)
        .def("get_y", &coordinates_of<&LolaPointCloud::get_y>)
        .def("get_z", &coordinates_of<&LolaPointCloud::get_z>)
        .def("filter_by_visibility", &LolaPointCloud::filter_by_visibility)
        .def("filter_by_position_angle", &LolaPointCloud::filter_by_position_angle)
        .def("filter_by_radius", &LolaPointCloud::filter_by_radius)
        .def("filter_combined", &LolaPointCloud::filter_combined)
        .def("to_spherical", &LolaPointCloud::to_spherical)
        .def("project_to_sky_plane", &LolaPointCloud::project_to_sky_plane,
             py::arg("observer_dir"), py::arg("sky_east"), py::arg("sky_north"),
             py::arg("observer_distance_km") = orthographic)
        .def("project_max_radius_per_pa_bin", &LolaPointCloud::project_max_radius_per_pa_bin,
             py::arg("observer_dir"), py::arg("sky_east"), py::arg("sky_north"),
             py::arg("pa_lower_unwrapped_deg"), py::arg("pa_upper_unwrapped_deg"),
             py::arg("bin_width_deg"), py::arg("observer_distance_km") = orthographic,
             py::arg("raw_radius_min_km") = py::none(), py::arg("raw_radius_max_km") = py::none(),
             py::call_guard<py::gil_scoped_release>());
}

}  // namespace tavri::native
