// Harmograms: the harmonic spectrum of a set of ecliptic longitudes (for
// harmonic h, the mean of the unit vectors at h times each longitude), the
// spectrum of an orb ("intensity") function sampled around the circle, and a
// batch over time samples that projects the spectrum of each sample's
// pairwise longitude differences on an intensity spectrum (harmonics after
// J. Addey, Harmonics in Astrology, 1976).
//
// Longitudes, phases, orbs and widths are degrees. A component's amplitude is
// hypot(X, Y) of its (scaled) sums; its phase is normalize_degrees(atan2(Y,
// X)), 0 when the amplitude is below 1e-12 and 0 for a phase within 1e-12 of
// 360. Differences of longitudes are reduced with normalize_degrees.
//
// All three are stateless. compute_harmogram_trace runs an OpenMP parallel
// loop over samples (static schedule; on the calling thread in a child made
// by fork(), see astrology/thread_team.hpp): each sample writes only its own
// slots of a result sized before the loop, reads only shared inputs, and
// neither allocates nor throws, so the results do not depend on the number of
// threads. Any number of threads may call any of the three at once.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tavri::native {

// Python (harmonic, amplitude, phase_deg).
struct HarmonicComponent {
    int harmonic = 0;
    double amplitude = 0.0;
    double phase_deg = 0.0;
};

struct IntensitySpectrum {
    double h0_amplitude = 0.0;
    std::vector<HarmonicComponent> components;
};

// total_strengths[i] per sample; the components of sample i are
// sample_components[i * harmonic_count + j], j over the harmonics.
struct HarmogramTrace {
    std::vector<double> total_strengths;
    std::vector<HarmonicComponent> sample_components;
    std::size_t harmonic_count = 0;
};

// sample_count * harmonic_count, the number of components of a trace. Throws
// std::bad_alloc when the product does not fit in std::size_t: no storage
// could hold it, and a wrapped count would give storage that the sample loop
// writes past.
std::size_t harmogram_trace_component_count(std::size_t sample_count,
                                            std::size_t harmonic_count);

// For each harmonic h in order (any integer): X and Y the sums of cos and sin
// of h lon over the longitudes, divided by their count unless raw_sum.
// Throws std::invalid_argument "longitudes_deg must not be empty".
std::vector<HarmonicComponent> harmogram_compute_components(
    const std::vector<double>& longitudes_deg, const std::vector<int>& harmonics, bool raw_sum);

// The spectrum of the orb function of the aspects k 360 / harmonic_number
// (k from 0 with include_conjunction, else from 1, below harmonic_number),
// sampled at sample_count points i 360 / sample_count: each sample is the
// largest orb value F(E) over the aspects whose distance E is within the orb
// orb_width_deg / harmonic_number (cosine_bell, top_hat, triangular or
// gaussian of width gaussian_width_deg / harmonic_number, a full width at half
// maximum with gaussian_fwhm_mode). h0_amplitude is the samples' mean; the
// components for harmonic_start to harmonic_stop are the DFT terms
// sum w_i exp(-i h x_i) / sample_count (none when harmonic_stop <
// harmonic_start). For sample_count 0 the mean and amplitudes are NaN and the
// phases 0. Throws, in this order: std::invalid_argument "harmonic_number must
// be positive"; std::invalid_argument "unsupported orb_scaling_mode: " and the
// mode (only "equated_to_harmonic_one" is known: the widths are given for
// harmonic one); std::length_error "vector too long" for a negative
// sample_count; std::invalid_argument "unknown orb_mode: " and the mode, only
// once some sample lies within an orb.
IntensitySpectrum harmogram_intensity_components(int harmonic_number, int harmonic_start,
                                                 int harmonic_stop, int sample_count,
                                                 const std::string& orb_mode,
                                                 double orb_width_deg, bool include_conjunction,
                                                 const std::string& orb_scaling_mode,
                                                 double gaussian_width_deg,
                                                 bool gaussian_fwhm_mode);

// How the differences of a sample are formed and weighted.
struct HarmogramTraceOptions {
    bool same_source_target = false;  // the target set is the source set
    bool ordered = false;             // same set: every ordered pair, not j < k
    bool include_self = false;        // same set: the pairs of a point with itself
    bool raw_sum = false;             // sums not divided by the number of differences
    double h0_contribution = 0.0;     // the strength every sample starts from
};

// For each sample i: the differences S[j] - T[k] of its source and target
// longitudes (T = S when same_source_target; for the same set unordered, only
// k > j, or k >= j with include_self; ordered same-set pairs skip j = k
// unless include_self), their components for each harmonic, weighted by 1 /
// (number of differences) unless raw_sum or there are none, and the strength
// h0_contribution + sum over j of 2 Re((X_j + i Y_j) I_j), where I_j is the
// phasor amplitude_j (cos phase_j, sin phase_j) of intensity_components[j]
// (paired by position; its harmonic number is not read). Throws
// std::invalid_argument "harmogram_trace_batch: samples_target_lons has <n>
// samples, fewer than the <N> source samples" (only when the target set is
// used) and "harmogram_trace_batch: intensity_components has <n> entries,
// fewer than the <H> harmonics", then std::bad_alloc for N * H components
// (harmogram_trace_component_count), before any sample is computed; longer
// lists are read only up to N and H.
HarmogramTrace compute_harmogram_trace(const std::vector<std::vector<double>>& samples_source_lons,
                                       const std::vector<std::vector<double>>& samples_target_lons,
                                       const HarmogramTraceOptions& options,
                                       const std::vector<int>& harmonics,
                                       const std::vector<HarmonicComponent>& intensity_components);

}  // namespace tavri::native
