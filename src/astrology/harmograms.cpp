/*
 * Computes harmonic spectra for three cases: a set of longitudes, an orb intensity function
 * sampled around the circle, and each time sample's pairwise longitude differences projected onto
 * an intensity spectrum. A caller can pass the components from harmogram_intensity_components to
 * compute_harmogram_trace. That function turns them into Cartesian phasors once, then runs
 * harmogram_trace_sample_loop for every sample inside an OpenMP loop. The sample loop walks the
 * differences through for_each_difference once per block of harmonics, keeping the cosine and sine
 * sums on the stack. Every component passes through harmonic_component, so amplitude and phase
 * follow one convention.
 */
#include "astrology/harmograms.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <new>
#include <stdexcept>

#include "astrology/thread_team.hpp"
#include "math/angles.hpp"
#include "math/constants.hpp"
#include "math/quoted_text.hpp"

namespace tavri::native {

namespace {

// Amplitudes below this have no meaningful phase.
constexpr double kComponentEpsilon = 1e-12;

// A phase within 1e-12 of 360 is reported as 0.
double component_phase_deg(double x, double y, double amplitude) {
    // Below the epsilon, atan2 of near-zero sums would give an arbitrary direction, so the phase
    // is fixed at 0. For example, sums (1e-13, 0) give amplitude 1e-13 and phase 0.
    if (amplitude < kComponentEpsilon) return 0.0;
    // atan2 gives a signed angle that the normalisation carries into the degree range. For
    // example, sums (0, -1) give -90 degrees, reported as 270.
    return normalize_degrees_snap_360(std::atan2(y, x) * kRadToDeg);
}

HarmonicComponent harmonic_component(int harmonic, double x, double y) {
    // hypot avoids the overflow or underflow that x*x + y*y could hit for extreme sums. For
    // example, (3, 4) gives amplitude 5 and a phase of about 53.13.
    const double amplitude = std::hypot(x, y);
    return HarmonicComponent{harmonic, amplitude, component_phase_deg(x, y, amplitude)};
}

enum class OrbShape { cosine_bell, top_hat, triangular, gaussian, unknown };

// An unrecognised string maps to unknown rather than throwing. The caller throws only when an
// unknown shape is evaluated inside some orb.
OrbShape orb_shape(const std::string& mode) {
    if (mode == "cosine_bell") return OrbShape::cosine_bell;
    if (mode == "top_hat") return OrbShape::top_hat;
    if (mode == "triangular") return OrbShape::triangular;
    if (mode == "gaussian") return OrbShape::gaussian;
    return OrbShape::unknown;
}

// Angle of sample i of count around the circle, degrees.
double sample_angle_deg(std::int64_t i, std::int64_t count) {
    // Multiplying before dividing keeps the angles exact where possible (i 1 of 3 gives 120).
    // Count is never 0 here, because callers only reach this while i < count.
    return (static_cast<double>(i) * 360.0) / static_cast<double>(count);
}

// Holds references to the caller's inputs and the precomputed phasors. One read-only object is
// shared by every thread of the sample loop, so it must not outlive the locals of
// compute_harmogram_trace.
struct TraceInputs {
    const std::vector<std::vector<double>>& source;
    const std::vector<std::vector<double>>& target;
    const HarmogramTraceOptions& options;
    const std::vector<int>& harmonics;
    const std::vector<double>& phasor_re;
    const std::vector<double>& phasor_im;
};

// Calls visit(d) for each difference of sample i, d reduced by
// normalize_degrees, in their order; returns how many there were.
template <class Visit>
std::size_t for_each_difference(const TraceInputs& in, std::size_t i, Visit visit) noexcept {
    const HarmogramTraceOptions& o = in.options;
    const std::vector<double>& s = in.source[i];
    // With same_source_target the target list is never read, so samples_target_lons may then be
    // shorter or empty.
    const std::vector<double>& t = o.same_source_target ? s : in.target[i];
    std::size_t count = 0;
    // Cross-set pairs and ordered same-set pairs take the full j by k grid. Only the unordered
    // same-set case walks a triangle.
    if (!o.same_source_target || o.ordered) {
        // For example, 3 source longitudes taken ordered without include_self give 3*3 - 3 = 6
        // differences.
        const bool skip_self = o.same_source_target && !o.include_self;
        for (std::size_t j = 0; j < s.size(); ++j) {
            for (std::size_t k = 0; k < t.size(); ++k) {
                if (skip_self && j == k) continue;
                visit(normalize_degrees(s[j] - t[k]));
                ++count;
            }
        }
    } else {
        for (std::size_t j = 0; j < s.size(); ++j) {
            // Unordered: 3 longitudes give 3 pairs, or 6 with include_self, where each self pair
            // contributes a difference of 0.
            for (std::size_t k = o.include_self ? j : j + 1; k < s.size(); ++k) {
                visit(normalize_degrees(s[j] - s[k]));
                ++count;
            }
        }
    }
    // The caller divides by this count. It is 0 when either list is empty.
    return count;
}

// The sums of cos h d and sin h d of one harmonic over the differences.
struct HarmonicSums {
    double cos_sum = 0.0;
    double sin_sum = 0.0;
};

// The harmonics of a sample are summed this many at a time, their sums on the
// stack: the differences are walked once per block (once for the usual
// harmonic counts), and nothing is allocated.
constexpr std::size_t kHarmonicBlock = 32;

// Writes only *strength and components[0, h_count) of one sample. It neither allocates nor throws,
// because it runs inside the parallel region.
void harmogram_trace_sample_loop(const TraceInputs& in, std::size_t i, double* strength,
                                 HarmonicComponent* components) noexcept {
    const HarmogramTraceOptions& o = in.options;
    const std::size_t h_count = in.harmonics.size();
    double total = o.h0_contribution;
    // Blocks keep the sums on the stack. For example, 70 harmonics run blocks 0-31, 32-63 and
    // 64-69, walking the differences three times.
    for (std::size_t first = 0; first < h_count; first += kHarmonicBlock) {
        const std::size_t last = std::min(first + kHarmonicBlock, h_count);
        // Zeroed afresh for each block. Only the first last - first entries are used.
        std::array<HarmonicSums, kHarmonicBlock> sums{};
        // Every sum runs over the differences in their order.
        const std::size_t difference_count = for_each_difference(in, i, [&](double d) {
            for (std::size_t j = first; j < last; ++j) {
                // Harmonic times difference, in radians. For example, h 3 and d 100 give 300
                // degrees.
                const double angle = static_cast<double>(in.harmonics[j]) * d * kDegToRad;
                sums[j - first].cos_sum += std::cos(angle);
                sums[j - first].sin_sum += std::sin(angle);
            }
        });
        // With no differences every sum is 0, so weight 1 avoids 0/0. The components come out zero
        // and the strength stays h0_contribution.
        const double weight = (o.raw_sum || difference_count == 0)
                                  ? 1.0
                                  : 1.0 / static_cast<double>(difference_count);
        for (std::size_t j = first; j < last; ++j) {
            const double x = weight * sums[j - first].cos_sum;
            const double y = weight * sums[j - first].sin_sum;
            components[j] = harmonic_component(in.harmonics[j], x, y);
            // This is 2 Re((x + i y)(re + i im)). For example, x 0.5, y 0 with phasor (0.2, 0)
            // adds 0.2.
            total += 2.0 * (x * in.phasor_re[j] - y * in.phasor_im[j]);
        }
    }
    *strength = total;
}

}  // namespace

// Sums unit vectors directly over the longitudes for each harmonic. For example, longitudes 0 and
// 180 give amplitude 1 for h 2, and amplitude 0 with phase 0 for h 1.
std::vector<HarmonicComponent> harmogram_compute_components(
    const std::vector<double>& longitudes_deg, const std::vector<int>& harmonics, bool raw_sum) {
    if (longitudes_deg.empty()) {
        throw std::invalid_argument("longitudes_deg must not be empty");
    }
    // At least 1 after the empty check, so the division below never divides by zero.
    const double n = static_cast<double>(longitudes_deg.size());
    std::vector<HarmonicComponent> out;
    out.reserve(harmonics.size());
    // Harmonics may be zero, negative or repeated. h 0 gives x 1, y 0 when normalised, and each
    // duplicate gives its own entry.
    for (const int h : harmonics) {
        double x = 0.0;
        double y = 0.0;
        for (const double lon : longitudes_deg) {
            const double angle = static_cast<double>(h) * lon * kDegToRad;
            x += std::cos(angle);
            y += std::sin(angle);
        }
        if (!raw_sum) {
            x /= n;
            y /= n;
        }
        out.push_back(harmonic_component(h, x, y));
    }
    return out;
}

IntensitySpectrum harmogram_intensity_components(int harmonic_number, int harmonic_start,
                                                 int harmonic_stop, int sample_count,
                                                 const std::string& orb_mode,
                                                 double orb_width_deg, bool include_conjunction,
                                                 const std::string& orb_scaling_mode,
                                                 double gaussian_width_deg,
                                                 bool gaussian_fwhm_mode) {
    if (harmonic_number < 1) {
        throw std::invalid_argument("harmonic_number must be positive");
    }
    if (orb_scaling_mode != "equated_to_harmonic_one") {
        throw std::invalid_argument("unsupported orb_scaling_mode: " +
                                    quoted_text(orb_scaling_mode));
    }
    const double n = static_cast<double>(harmonic_number);
    // For example, harmonic_number 4 gives step 90 and aspects 0, 90, 180, 270 with the
    // conjunction, or 90, 180, 270 without it.
    const double step = 360.0 / n;
    std::vector<double> aspects;
    aspects.reserve(static_cast<std::size_t>(harmonic_number));
    for (int k = include_conjunction ? 0 : 1; k < harmonic_number; ++k) {
        aspects.push_back(static_cast<double>(k) * step);
    }
    const OrbShape shape = orb_shape(orb_mode);
    double sigma = 0.0;
    if (shape == OrbShape::gaussian) {
        // Widths are given for harmonic one and shrink by n. In FWHM mode, dividing by 2 sqrt(2 ln
        // 2), about 2.3548, turns a full width into sigma.
        sigma = gaussian_width_deg / n;
        if (gaussian_fwhm_mode) sigma /= 2.0 * std::sqrt(2.0 * std::log(2.0));
    }
    if (sample_count < 0) {
        throw std::length_error("vector too long");
    }
    const std::int64_t m = sample_count;
    std::vector<double> samples(static_cast<std::size_t>(m), 0.0);
    // For example, orb_width_deg 8 at harmonic 4 gives an orb of 2 degrees around each aspect.
    const double orb = orb_width_deg / n;
    double total = 0.0;
    for (std::int64_t i = 0; i < m; ++i) {
        const double x = sample_angle_deg(i, m);
        double w = 0.0;
        for (const double a : aspects) {
            // The absolute value of the folded difference is the circular distance. For example, x
            // 355 and aspect 0 give 5.
            const double e = std::fabs(normalize_degrees_below_180(x - a));
            if (e > orb) continue;  // NaN distances and orbs count as within
            double f = 0.0;
            switch (shape) {
                case OrbShape::cosine_bell:
                    // The bell is 1 on the exact aspect and 0 at the orb edge. With orb 2, e 1
                    // gives (cos(pi/2) + 1) / 2 = 0.5.
                    f = (std::cos(e * kPi / orb) + 1.0) * 0.5;
                    break;
                case OrbShape::top_hat: f = 1.0; break;
                // With orb 2, e 0.5 gives 0.75.
                case OrbShape::triangular: f = 1.0 - e / orb; break;
                case OrbShape::gaussian: {
                    // sigma is independent of the orb, yet the gaussian is still cut off beyond it
                    // by the check above.
                    const double q = e / sigma;
                    f = std::exp(-0.5 * (q * q));
                    break;
                }
                case OrbShape::unknown:
                    // Thrown only here, so an unknown mode with no sample inside any orb returns a
                    // spectrum without failing.
                    throw std::invalid_argument("unknown orb_mode: " + quoted_text(orb_mode));
            }
            // Where orbs overlap, the largest value is kept rather than the sum.
            if (f > w) w = f;  // a NaN value leaves w as it is
        }
        samples[static_cast<std::size_t>(i)] = w;
        total += w;
    }
    IntensitySpectrum out;
    const double count = static_cast<double>(m);
    // With sample_count 0 this is 0/0, which gives NaN.
    out.h0_amplitude = total / count;
    if (harmonic_stop >= harmonic_start) {
        // The size is computed in 64 bits, so a range such as INT_MIN to INT_MAX does not overflow
        // int.
        out.components.reserve(static_cast<std::size_t>(
            static_cast<std::int64_t>(harmonic_stop) - harmonic_start + 1));
    }
    // A sample of weight +0 adds +0 or -0 to a sum, which leaves every sum as
    // it is (a sum that starts at +0 never becomes -0): only the samples
    // within some orb are visited, and the sums keep their bits.
    std::vector<std::int64_t> weighted;
    for (std::int64_t i = 0; i < m; ++i) {
        if (samples[static_cast<std::size_t>(i)] != 0.0) weighted.push_back(i);
    }
    // A 64-bit counter, so a stop of INT_MAX ends the loop instead of wrapping.
    for (std::int64_t h = harmonic_start; h <= harmonic_stop; ++h) {
        double x = 0.0;
        double y = 0.0;
        for (const std::int64_t i : weighted) {
            // The negative sign gives the forward DFT term exp(-i h x).
            const double angle = -static_cast<double>(h) * sample_angle_deg(i, m) * kDegToRad;
            const double w = samples[static_cast<std::size_t>(i)];
            x += w * std::cos(angle);
            y += w * std::sin(angle);
        }
        // The cast back to int is exact, since h lies between two int bounds.
        HarmonicComponent c = harmonic_component(static_cast<int>(h), x / count, y / count);
        // No samples: the amplitude is undefined (NaN), and so is the phase,
        // which is reported as 0.
        if (m == 0) c.phase_deg = 0.0;
        out.components.push_back(c);
    }
    return out;
}

std::size_t harmogram_trace_component_count(std::size_t sample_count,
                                            std::size_t harmonic_count) {
    std::size_t components = 0;
    // The GCC/Clang builtin stores the wrapped product and returns true when the product does not
    // fit.
    if (__builtin_mul_overflow(sample_count, harmonic_count, &components)) {
        throw std::bad_alloc();
    }
    return components;
}

HarmogramTrace compute_harmogram_trace(const std::vector<std::vector<double>>& samples_source_lons,
                                       const std::vector<std::vector<double>>& samples_target_lons,
                                       const HarmogramTraceOptions& options,
                                       const std::vector<int>& harmonics,
                                       const std::vector<HarmonicComponent>& intensity_components) {
    const std::size_t n = samples_source_lons.size();
    const std::size_t h_count = harmonics.size();
    if (!options.same_source_target && samples_target_lons.size() < n) {
        throw std::invalid_argument("harmogram_trace_batch: samples_target_lons has " +
                                    std::to_string(samples_target_lons.size()) +
                                    " samples, fewer than the " + std::to_string(n) +
                                    " source samples");
    }
    if (intensity_components.size() < h_count) {
        throw std::invalid_argument("harmogram_trace_batch: intensity_components has " +
                                    std::to_string(intensity_components.size()) +
                                    " entries, fewer than the " + std::to_string(h_count) +
                                    " harmonics");
    }
    // Checked before anything is allocated, so an oversized trace throws before out is built.
    const std::size_t component_count = harmogram_trace_component_count(n, h_count);
    // amplitude (cos, sin) rather than a polar form, which is undefined for a
    // negative or NaN amplitude.
    std::vector<double> phasor_re(h_count);
    std::vector<double> phasor_im(h_count);
    // The phasors are built once here, so the parallel loop only reads them.
    for (std::size_t j = 0; j < h_count; ++j) {
        const double phase = intensity_components[j].phase_deg * kDegToRad;
        phasor_re[j] = intensity_components[j].amplitude * std::cos(phase);
        phasor_im[j] = intensity_components[j].amplitude * std::sin(phase);
    }
    HarmogramTrace out;
    out.harmonic_count = h_count;
    // Sized up front, so each iteration writes a fixed, disjoint slice and nothing reallocates
    // inside the parallel loop.
    out.total_strengths.assign(n, 0.0);
    out.sample_components.assign(component_count, HarmonicComponent{});
    const TraceInputs inputs{samples_source_lons, samples_target_lons, options,
                             harmonics,           phasor_re,           phasor_im};
    const auto samples = static_cast<std::int64_t>(n);
    double* const strengths = out.total_strengths.data();
    HarmonicComponent* const components = out.sample_components.data();
#pragma omp parallel for schedule(static) if (thread_team_allowed())
    for (std::int64_t i = 0; i < samples; ++i) {
        const auto s = static_cast<std::size_t>(i);
        // Sample i's components start at i * h_count, the layout of HarmogramTrace. The product
        // fits because component_count was checked.
        harmogram_trace_sample_loop(inputs, s, strengths + s, components + s * h_count);
    }
    return out;
}

}  // namespace tavri::native
