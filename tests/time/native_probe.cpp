// A test-only extension module over the native library (libtavri_core.a) for
// the Earth-orientation routines that the module itself does not expose to
// Python: the precession-bias matrix, the nutation-precession-bias matrix of
// date, the nutation matrix and the longitude on the true ecliptic of date.
// Nutation angles are passed in (radians), so no series is needed here.
#include <pybind11/pybind11.h>

#include "math/vec3_mat3.hpp"
#include "time/nutation.hpp"
#include "time/precession.hpp"

namespace py = pybind11;
namespace tn = tavri::native;

namespace {

py::tuple matrix_tuple(const tn::Mat3& m) {
    const auto& d = m.data;
    return py::make_tuple(py::make_tuple(d[0][0], d[0][1], d[0][2]),
                          py::make_tuple(d[1][0], d[1][1], d[1][2]),
                          py::make_tuple(d[2][0], d[2][1], d[2][2]));
}

}  // namespace

PYBIND11_MODULE(_native_probe, m) {
    m.def("precession_bias_matrix",
          [](double jd_tt) { return matrix_tuple(tn::precession_bias_matrix(jd_tt)); });
    m.def("nutation_matrix", [](double eps, double dpsi, double deps) {
        return matrix_tuple(tn::nutation_matrix(eps, dpsi, deps));
    });
    m.def("nutation_precession_bias_matrix", [](double jd_tt, double dpsi, double deps) {
        return matrix_tuple(tn::nutation_precession_bias_matrix(jd_tt, {dpsi, deps}));
    });
    m.def("true_equator_mean_obliquity", [](double jd_tt, double dpsi, double deps) {
        return tn::true_equator_of_date(jd_tt, {dpsi, deps}).mean_obliquity_rad;
    });
    m.def("true_ecliptic_longitude_of_date",
          [](double x, double y, double z, double jd_tt, double dpsi, double deps) {
              return tn::true_ecliptic_longitude_of_date(tn::Vec3{x, y, z}, jd_tt, {dpsi, deps});
          });
    // The per-call cost of the matrix of date, looped natively, for the benchmark.
    m.def("nutation_precession_bias_matrix_loop", [](double jd_tt, double dpsi, double deps,
                                                     int count) {
        double sink = 0.0;
        for (int i = 0; i < count; ++i) {
            sink += tn::nutation_precession_bias_matrix(jd_tt + i * 1e-3, {dpsi, deps}).data[0][1];
        }
        return sink;
    });
}
