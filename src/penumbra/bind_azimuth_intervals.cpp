// Bindings of the penumbral azimuth interval and the envelope candidates. Both
// release the interpreter lock for all of their work. Their failures are mapped
// here rather than by the default translation: std::invalid_argument stays a
// ValueError, while every std::runtime_error (a geometric or numerical failure
// of the search) becomes ArithmeticError with its text, raised once the lock is
// held again.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "module/registration.hpp"
#include "module/result_builders.hpp"
#include "module/type_casters.hpp"
#include "penumbra/azimuth_intervals.hpp"

namespace tavri::native {

namespace {

// Runs work() without the interpreter lock; a std::runtime_error it throws is
// raised as ArithmeticError after the lock is retaken.
template <typename Work>
auto call_with_arithmetic_errors(Work work) -> decltype(work()) {
    std::optional<decltype(work())> result;
    std::optional<std::string> failure;
    {
        py::gil_scoped_release release;
        try {
            result.emplace(work());
        } catch (const std::runtime_error& e) {
            failure = e.what();
        }
    }
    if (failure) {
        PyErr_SetString(PyExc_ArithmeticError, failure->c_str());
        throw py::error_already_set();
    }
    return std::move(*result);
}

}  // namespace

void register_azimuth_intervals(py::module_& m) {
    py::class_<PenumbralEnvelopeCandidate> candidate(m, "PenumbralEnvelopeCandidate");
    candidate.def_readonly("azimuth_rad", &PenumbralEnvelopeCandidate::azimuth_rad);
    convert::def_built_property(candidate, "xyz_itrf_km", [](const PenumbralEnvelopeCandidate& c) {
        return convert::shown_as<std::array<double, 3>>(
            convert::doubles_to_list(c.xyz_itrf_km.data(), c.xyz_itrf_km.size()));
    });
    candidate.def_readonly("latitude_deg", &PenumbralEnvelopeCandidate::latitude_deg)
        .def_readonly("longitude_deg", &PenumbralEnvelopeCandidate::longitude_deg)
        .def_readonly("signed_half_chord_sq_km2",
                      &PenumbralEnvelopeCandidate::signed_half_chord_sq_km2);

    m.def(
        "penumbral_lawful_azimuth_interval",
        [](const std::array<double, 15>& shadow_row) {
            const PenumbralShadowBasisRow row = penumbral_shadow_basis_row_from_values(shadow_row);
            const LawfulAzimuthInterval arc =
                call_with_arithmetic_errors([&] { return penumbral_lawful_azimuth_interval(row); });
            const double values[3] = {arc.start_azimuth_rad, arc.end_azimuth_rad,
                                      arc.full_circle_flag};
            return convert::shown_as<std::vector<double>>(convert::doubles_to_list(values, 3));
        },
        py::arg("shadow_row"));

    m.def(
        "penumbral_envelope_candidates",
        [](const std::array<double, 15>& shadow_row, const std::array<double, 8>& before_shadow_row,
           const std::array<double, 8>& after_shadow_row) {
            const PenumbralShadowBasisRow row = penumbral_shadow_basis_row_from_values(shadow_row);
            const PenumbralShadowRow before = penumbral_shadow_row_from_values(before_shadow_row);
            const PenumbralShadowRow after = penumbral_shadow_row_from_values(after_shadow_row);
            return convert::instances_to_list(call_with_arithmetic_errors(
                [&] { return penumbral_envelope_candidates(row, before, after); }));
        },
        py::arg("shadow_row"), py::arg("before_shadow_row"), py::arg("after_shadow_row"));
}

}  // namespace tavri::native
