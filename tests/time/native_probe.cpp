// A test-only extension module over the native library (libtavri_core.a) for
// the Earth-orientation routines that the module itself does not expose to
// Python: the precession-bias matrix, the nutation-precession-bias matrix of
// date, the nutation matrix and the longitude on the true ecliptic of date.
// Nutation angles are passed in (radians). The probe also reaches
// NutationEpochCache::get and the number of distinct arguments of a series,
// over a series registered in the probe's own copy of the native library
// (separate from the module's), every angle reduction of math/angles.hpp by
// name, for their end-rule tables, and the size checks of the astrology
// results, whose counts no Python argument can make overflow without first
// allocating more than any machine holds.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <vector>

#include <array>
#include <map>
#include <stdexcept>
#include <string>

#include "astrology/direction_matrices.hpp"
#include "astrology/harmograms.hpp"
#include "evaluators/evaluator.hpp"
#include "math/angles.hpp"
#include "math/vec3_mat3.hpp"
#include "evaluators/observer_aberration.hpp"
#include "time/aberration.hpp"
#include "time/nutation.hpp"
#include "time/nutation_cache.hpp"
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

// An observer with a fixed state; a state holding NaN makes its computation
// throw, to show that the failure reaches the caller.
class FixedStateEvaluator final : public tn::IEvaluator {
public:
    explicit FixedStateEvaluator(const std::array<double, 6>& state) : state_(state) {}
    void evaluate_state(double, double* out) const override {
        if (state_[0] != state_[0]) {
            throw std::runtime_error("fixed state evaluator failed");
        }
        for (std::size_t i = 0; i < 6; ++i) {
            out[i] = state_[i];
        }
    }

private:
    std::array<double, 6> state_;
};

std::vector<tn::NutationTerm> terms(const std::vector<std::vector<double>>& rows) {
    std::vector<tn::NutationTerm> out;
    for (const auto& row : rows) {
        tn::NutationTerm term;
        term.sin_coefficient = row.at(0);
        term.cos_coefficient = row.at(1);
        for (std::size_t j = 2; j < row.size(); ++j) {
            term.multipliers.at(j - 2) = static_cast<std::int32_t>(row[j]);
        }
        term.argument_count = row.size() - 2;
        out.push_back(term);
    }
    return out;
}

// The reductions of math/angles.hpp by name; a new reduction there gets one
// line here (and its table in tests/math/test_angle_reductions.py).
using UnaryReduction = double (*)(double);
using BinaryReduction = double (*)(double, double);

const std::map<std::string, UnaryReduction>& unary_reductions() {
    static const std::map<std::string, UnaryReduction> table = {
        {"normalize_degrees", tn::normalize_degrees},
        {"floor_reduce_degrees", tn::floor_reduce_degrees},
        {"add_turn_if_negative_degrees", tn::add_turn_if_negative_degrees},
        {"wrap_degrees_180", tn::wrap_degrees_180},
        {"wrap_degrees_short_way", tn::wrap_degrees_short_way},
        {"offset_from_nearest_30_degrees", tn::offset_from_nearest_30_degrees},
        {"floor_reduce_radians", tn::floor_reduce_radians},
        {"fmod_reduce_radians", tn::fmod_reduce_radians},
        {"wrap_degrees_below_180", tn::wrap_degrees_below_180},
        {"normalize_radians", tn::normalize_radians},
        {"wrap_degrees_180_by_floor", tn::wrap_degrees_180_by_floor},
        {"add_turn_if_negative_closed_degrees", tn::add_turn_if_negative_closed_degrees},
        {"normalize_pa_deg", tn::normalize_pa_deg},
        {"fmod_reduce_degrees_below_180", tn::fmod_reduce_degrees_below_180},
        {"floor_reduce_degrees_uncorrected", tn::floor_reduce_degrees_uncorrected},
        {"normalize_degrees_below_180", tn::normalize_degrees_below_180},
        {"normalize_degrees_snap_360", tn::normalize_degrees_snap_360},
        {"floor_reduce_radians_below_pi", tn::floor_reduce_radians_below_pi},
        {"fmod_reduce_radians_below_pi", tn::fmod_reduce_radians_below_pi},
        {"floor_fold_radians_to_pi", tn::floor_fold_radians_to_pi},
    };
    return table;
}

const std::map<std::string, BinaryReduction>& binary_reductions() {
    static const std::map<std::string, BinaryReduction> table = {
        {"angular_distance_degrees", tn::angular_distance_degrees},
        {"floor_angular_distance_degrees", tn::floor_angular_distance_degrees},
        {"unreduced_angular_distance_degrees", tn::unreduced_angular_distance_degrees},
    };
    return table;
}

// Applies the reduction `name` to each row of arguments (one or two doubles,
// as the reduction takes).
std::vector<double> reduce_angles(const std::string& name,
                                  const std::vector<std::vector<double>>& rows) {
    std::vector<double> out;
    out.reserve(rows.size());
    if (const auto unary = unary_reductions().find(name); unary != unary_reductions().end()) {
        for (const auto& row : rows) {
            if (row.size() != 1) throw std::invalid_argument(name + " takes one angle");
            out.push_back(unary->second(row[0]));
        }
        return out;
    }
    if (const auto binary = binary_reductions().find(name); binary != binary_reductions().end()) {
        for (const auto& row : rows) {
            if (row.size() != 2) throw std::invalid_argument(name + " takes two angles");
            out.push_back(binary->second(row[0], row[1]));
        }
        return out;
    }
    throw std::invalid_argument("no angle reduction named " + name);
}

std::vector<std::string> angle_reduction_names() {
    std::vector<std::string> names;
    for (const auto& entry : unary_reductions()) names.push_back(entry.first);
    for (const auto& entry : binary_reductions()) names.push_back(entry.first);
    return names;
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
    m.def("apply_observer_aberration", [](const std::array<double, 3>& v,
                                          const std::array<double, 6>& observer_state, double jd) {
        const FixedStateEvaluator observer(observer_state);
        const tn::Vec3 out = tn::apply_observer_aberration(tn::Vec3{v[0], v[1], v[2]}, observer, jd);
        return py::make_tuple(out.x, out.y, out.z);
    });
    m.def("set_nutation_tables", [](const std::vector<std::vector<double>>& ls,
                                    const std::vector<std::vector<double>>& pl,
                                    std::uint64_t ls_j0, std::uint64_t pl_j0) {
        tn::set_nutation_2000a_tables(terms(ls), terms(pl), ls_j0, pl_j0);
    });
    m.def("nutation_argument_count", &tn::nutation_2000r06_argument_count);
    m.def("nutation_2000r06", [](double jd_tt) {
        const tn::NutationAngles a = tn::nutation_2000r06(jd_tt);
        return py::make_tuple(a.dpsi, a.deps);
    });
    py::class_<tn::NutationEpochCache>(m, "EpochCache", py::module_local())
        .def(py::init<>())
        .def("get",
             [](tn::NutationEpochCache& cache, double jd_tt) {
                 tn::NutationAngles a;
                 {
                     py::gil_scoped_release release;
                     a = cache.get(jd_tt);
                 }
                 return py::make_tuple(a.dpsi, a.deps);
             })
        .def("size", &tn::NutationEpochCache::size);
    m.def("angle_reduction_names", &angle_reduction_names);
    m.def("reduce_angles", &reduce_angles);
    m.def("direction_matrix_entry_count", &tn::direction_matrix_entry_count);
    m.def("harmogram_trace_component_count", &tn::harmogram_trace_component_count);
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
