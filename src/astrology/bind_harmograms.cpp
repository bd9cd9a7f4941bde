// Bindings of the harmograms. The arguments (lists of numbers, (int, float,
// float) tuples) are converted with the lock held, lists and tuples of floats
// read in place and float64 arrays copied; each function then releases the
// lock for its computation and builds its result lists of (harmonic,
// amplitude, phase_deg) tuples once it is retaken.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>
#include <tuple>
#include <vector>

#include "astrology/harmograms.hpp"
#include "module/registration.hpp"
#include "module/result_builders.hpp"
#include "module/type_casters.hpp"

namespace tavri::native {

namespace {

using IntensityTuple = std::tuple<int, double, double>;

// An argument of harmogram_trace_batch.
template <typename Parameter, convert::FixedName Argument>
using TraceArgument = convert::Named<Parameter, "harmogram_trace_batch", Argument>;

// (harmonic, amplitude, phase_deg).
py::tuple component_tuple(const HarmonicComponent& c) {
    return convert::tuple_of(c.harmonic, c.amplitude, c.phase_deg);
}

py::list component_list(const std::vector<HarmonicComponent>& components) {
    return convert::records_to_list(components.data(), components.size(), component_tuple);
}

// (total_strengths, sample_components): N floats and N lists of the
// harmonic_count components of each sample. The pause spans the outer tuple
// too: made after the lists with the collector back on, it would start the
// collection that their many containers are due.
py::tuple trace_tuple(const HarmogramTrace& trace) {
    const convert::CollectorPause pause;
    const std::size_t n = trace.total_strengths.size();
    return convert::tuple_of(convert::double_vector_to_list(trace.total_strengths),
                             convert::records_to_nested_list(trace.sample_components.data(), n,
                                                             trace.harmonic_count,
                                                             component_tuple));
}

// (h0_amplitude, components), the outer tuple made under the pause as in
// trace_tuple.
py::typing::Tuple<double, py::list> spectrum_tuple(const IntensitySpectrum& spectrum) {
    const convert::CollectorPause pause;
    return convert::tuple_of(spectrum.h0_amplitude, component_list(spectrum.components));
}

}  // namespace

void register_harmograms(py::module_& m) {
    m.def(
        "harmogram_compute_components",
        [](const convert::Named<convert::DoubleList, "harmogram_compute_components",
                                "longitudes_deg">& longitudes_deg,
           const convert::Named<convert::List<int>, "harmogram_compute_components",
                                "harmonics">& harmonics,
           bool raw_sum) {
            std::vector<HarmonicComponent> components;
            {
                py::gil_scoped_release release;
                components = harmogram_compute_components(longitudes_deg.values,
                                                          harmonics.values, raw_sum);
            }
            return component_list(components);
        },
        "Compute harmonic vector components (amplitude, phase) for a set of ecliptic longitudes. "
        "Returns list of (harmonic, amplitude, phase_deg).",
        py::arg("longitudes_deg"), py::arg("harmonics"), py::arg("raw_sum"));
    m.def(
        "harmogram_trace_batch",
        [](const TraceArgument<convert::DoubleListList, "samples_source_lons">&
               samples_source_lons,
           const TraceArgument<convert::DoubleListList, "samples_target_lons">&
               samples_target_lons,
           bool same_source_target, bool ordered, bool include_self, bool raw_sum,
           double h0_contribution, const TraceArgument<convert::List<int>, "harmonics">& harmonics,
           const TraceArgument<convert::List<IntensityTuple>, "intensity_components">&
               intensity_components) {
            std::vector<HarmonicComponent> intensity;
            intensity.reserve(intensity_components.values.size());
            for (const auto& [h, amplitude, phase_deg] : intensity_components.values) {
                intensity.push_back(HarmonicComponent{h, amplitude, phase_deg});
            }
            const HarmogramTraceOptions options{same_source_target, ordered, include_self,
                                                raw_sum, h0_contribution};
            HarmogramTrace trace;
            {
                py::gil_scoped_release release;
                trace = compute_harmogram_trace(samples_source_lons.values,
                                                samples_target_lons.values, options,
                                                harmonics.values, intensity);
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
            return spectrum_tuple(spectrum);
        },
        "Sample the intensity orb function and compute its DFT spectrum. Returns (h0_amplitude, "
        "[(harmonic, amplitude, phase_deg), ...]).",
        py::arg("harmonic_number"), py::arg("harmonic_start"), py::arg("harmonic_stop"),
        py::arg("sample_count"), py::arg("orb_mode"), py::arg("orb_width_deg"),
        py::arg("include_conjunction"), py::arg("orb_scaling_mode"),
        py::arg("gaussian_width_deg") = 0.0, py::arg("gaussian_fwhm_mode") = false);
}

}  // namespace tavri::native
