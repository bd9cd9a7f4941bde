/*
 * Registers the coordinate functions of math/coordinates.hpp with Python under keyword argument
 * names, turning SphericalPosition and AnglePair results into tuples through the two helpers
 * below.
 */
#include <pybind11/pybind11.h>

#include "math/coordinates.hpp"
#include "module/registration.hpp"
#include "module/result_builders.hpp"

namespace tavri::native {

namespace py = pybind11;

namespace {

// The tuple order is (longitude, latitude, distance), not the struct's field order.
py::tuple spherical_to_tuple(const SphericalPosition& s) {
    return convert::tuple_of(s.lon_deg, s.lat_deg, s.distance);
}

py::tuple pair_to_tuple(const AnglePair& p) { return convert::tuple_of(p.first_deg, p.second_deg); }

}  // namespace

// Bound without py::arg, so both vectors can only be passed by position; the result is in degrees.
void register_vector_separation(py::module_& m) {
    m.def("angular_separation", [](const Vec3& a, const Vec3& b) { return angular_separation(a, b); });
}

void register_coordinates(py::module_& m) {
    m.def("radec_to_vec3", &radec_to_vec3, py::arg("ra_deg"), py::arg("dec_deg"),
          py::arg("dist") = 1.0);
    m.def("vec3_to_radec", [](const Vec3& v) { return spherical_to_tuple(vec3_to_radec(v)); },
          py::arg("v"));
    // The same C++ function as radec_to_vec3, registered under longitude and latitude keyword
    // names.
    m.def("lonlat_to_vec3", &radec_to_vec3, py::arg("lon_deg"), py::arg("lat_deg"),
          py::arg("dist") = 1.0);
    // Gives the same result as vec3_to_radec, with the longitude in [0, 360).
    m.def("vec3_to_lonlat", [](const Vec3& v) { return spherical_to_tuple(vec3_to_lonlat(v)); },
          py::arg("v"));
    // Keeps the longitude in (-180, 180], so (0, -1, 0) gives -90 here and 270 from
    // vec3_to_lonlat.
    m.def("vec3_to_lonlat_signed",
          [](const Vec3& v) { return spherical_to_tuple(vec3_to_lonlat_signed(v)); }, py::arg("v"));
    m.def("geodetic_to_cartesian_wgs84", &geodetic_to_cartesian_wgs84, py::arg("lon_deg"),
          py::arg("lat_deg"), py::arg("elevation_m") = 0.0);
    m.def("ecliptic_to_equatorial",
          [](double lon_deg, double lat_deg, double obliquity_deg) {
              return pair_to_tuple(ecliptic_to_equatorial(lon_deg, lat_deg, obliquity_deg));
          },
          py::arg("lon_deg"), py::arg("lat_deg"), py::arg("obliquity_deg"));
    m.def("equatorial_to_ecliptic",
          [](double ra_deg, double dec_deg, double obliquity_deg) {
              return pair_to_tuple(equatorial_to_ecliptic(ra_deg, dec_deg, obliquity_deg));
          },
          py::arg("ra_deg"), py::arg("dec_deg"), py::arg("obliquity_deg"));
}

}  // namespace tavri::native
