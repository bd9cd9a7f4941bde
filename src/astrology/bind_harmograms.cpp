// Bindings of the harmograms. The binding library converts the arguments
// (lists of numbers, (int, float, float) tuples) with the lock held; each
// function then releases the lock for its computation and builds its result
// lists of (harmonic, amplitude, phase_deg) tuples once it is retaken.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>
#include <tuple>
#include <vector>

#include "astrology/harmograms.hpp"
#include "module/registration.hpp"

namespace tavri::native {

namespace {

using IntensityTuple = std::tuple<int, double, double>;

// (harmonic, amplitude, phase_deg). It holds an int and two floats and so can
// take part in no reference cycle: untracked by the cyclic garbage collector
// at once, as the collector itself would do on its next pass, so that the
// many tuples of a batch do not make each collection walk them.
py::tuple component_tuple(const HarmonicComponent& c) {
    py::tuple t = py::make_tuple(c.harmonic, c.amplitude, c.phase_deg);
    PyObject_GC_UnTrack(t.ptr());
    return t;
}

py::list component_list(const HarmonicComponent* components, std::size_t count) {
    py::list out(count);
    for (std::size_t j = 0; j < count; ++j) {
        PyList_SET_ITEM(out.ptr(), static_cast<Py_ssize_t>(j),
                        component_tuple(components[j]).release().ptr());
    }
    return out;
}

py::tuple trace_tuple(const HarmogramTrace& trace) {
    const std::size_t n = trace.total_strengths.size();
    py::list strengths(n);
    py::list components(n);
    for (std::size_t i = 0; i < n; ++i) {
        PyObject* strength = PyFloat_FromDouble(trace.total_strengths[i]);
        if (strength == nullptr) throw py::error_already_set();
        PyList_SET_ITEM(strengths.ptr(), static_cast<Py_ssize_t>(i), strength);
        py::list sample = component_list(
            trace.sample_components.data() + i * trace.harmonic_count, trace.harmonic_count);
        PyList_SET_ITEM(components.ptr(), static_cast<Py_ssize_t>(i), sample.release().ptr());
    }
    return py::make_tuple(strengths, components);
}

}  // namespace

void register_harmograms(py::module_& m) {
    m.def(
        "harmogram_compute_components",
        [](const std::vector<double>& longitudes_deg, const std::vector<int>& harmonics,
           bool raw_sum) {
            std::vector<HarmonicComponent> components;
            {
                py::gil_scoped_release release;
                components = harmogram_compute_components(longitudes_deg, harmonics, raw_sum);
            }
            return component_list(components.data(), components.size());
        },
        "Compute harmonic vector components (amplitude, phase) for a set of ecliptic longitudes. "
        "Returns list of (harmonic, amplitude, phase_deg).",
        py::arg("longitudes_deg"), py::arg("harmonics"), py::arg("raw_sum"));
    m.def(
        "harmogram_trace_batch",
        [](const std::vector<std::vector<double>>& samples_source_lons,
           const std::vector<std::vector<double>>& samples_target_lons, bool same_source_target,
           bool ordered, bool include_self, bool raw_sum, double h0_contribution,
           const std::vector<int>& harmonics,
           const std::vector<IntensityTuple>& intensity_components) {
            std::vector<HarmonicComponent> intensity;
            intensity.reserve(intensity_components.size());
            for (const auto& [h, amplitude, phase_deg] : intensity_components) {
                intensity.push_back(HarmonicComponent{h, amplitude, phase_deg});
            }
            const HarmogramTraceOptions options{same_source_target, ordered, include_self,
                                                raw_sum, h0_contribution};
            HarmogramTrace trace;
            {
                py::gil_scoped_release release;
                trace = compute_harmogram_trace(samples_source_lons, samples_target_lons, options,
                                                harmonics, intensity);
            }
            return trace_tuple(trace);
        },
        "Batch ZA-parts Fourier + intensity projection for N time samples, parallelised via "
        "OpenMP. Returns (total_strengths[N], sample_components[N][H]) where each component is "
        "(harmonic, amplitude, phase_deg).",
        py::arg("samples_source_lons"), py::arg("samples_target_lons"),
        py::arg("same_source_target"), py::arg("ordered"), py::arg("include_self"),
        py::arg("raw_sum"), py::arg("h0_contribution"), py::arg("harmonics"),
        py::arg("intensity_components"));
    m.def(
        "harmogram_intensity_components",
        [](int harmonic_number, int harmonic_start, int harmonic_stop, int sample_count,
           const std::string& orb_mode, double orb_width_deg, bool include_conjunction,
           const std::string& orb_scaling_mode, double gaussian_width_deg,
           bool gaussian_fwhm_mode) {
            IntensitySpectrum spectrum;
            {
                py::gil_scoped_release release;
                spectrum = harmogram_intensity_components(
                    harmonic_number, harmonic_start, harmonic_stop, sample_count, orb_mode,
                    orb_width_deg, include_conjunction, orb_scaling_mode, gaussian_width_deg,
                    gaussian_fwhm_mode);
            }
            return py::make_tuple(
                spectrum.h0_amplitude,
                component_list(spectrum.components.data(), spectrum.components.size()));
        },
        "Sample the intensity orb function and compute its DFT spectrum. Returns (h0_amplitude, "
        "[(harmonic, amplitude, phase_deg), ...]).",
        py::arg("harmonic_number"), py::arg("harmonic_start"), py::arg("harmonic_stop"),
        py::arg("sample_count"), py::arg("orb_mode"), py::arg("orb_width_deg"),
        py::arg("include_conjunction"), py::arg("orb_scaling_mode"),
        py::arg("gaussian_width_deg") = 0.0, py::arg("gaussian_fwhm_mode") = false);
}

}  // namespace tavri::native
