/*
 * Checks and evaluates the two spectral helpers. The extinction kernel checks its row-major
 * magnitude table once, when it is built, and then blends two rows bin by bin into magnitudes and
 * transmissions. The response resolver interpolates a source's differential magnitudes at each bin
 * start and turns them into a flux warp whose largest value is 1. It then renormalises the base
 * photopic and scotopic weights by their warped integrals. Neither helper keeps state between
 * calls.
 */
#include "visibility/physical_visibility.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <utility>

#include "numerics/interpolation.hpp"

namespace tavri::native {

namespace {

// Magnitude to log10 of flux, and to its natural log (-0.4 ln 10).
constexpr double kMagnitudeToLog10Flux = -0.4;
constexpr double kMagnitudeToLnFlux = -0.9210340371976184;

bool finite_nonnegative(double value) { return std::isfinite(value) && value >= 0.0; }

}  // namespace

PhysicalVisibilityDirectExtinctionKernel::PhysicalVisibilityDirectExtinctionKernel(
    std::vector<double> extinction_magnitude, std::uint64_t spectral_bin_count)
    : storage_(std::move(extinction_magnitude)), spectral_bin_count_(spectral_bin_count) {
    // The zero count is tested before the modulo so that it never divides by zero; for example, 6
    // values with 3 bins make 2 rows, while 7 values throw.
    if (spectral_bin_count_ == 0 || storage_.empty() ||
        storage_.size() % spectral_bin_count_ != 0) {
        throw std::invalid_argument(
            "direct-extinction storage must contain complete nonempty rows");
    }
    if (!std::all_of(storage_.begin(), storage_.end(), finite_nonnegative)) {
        throw std::invalid_argument("direct-extinction storage must be finite and nonnegative");
    }
}

DirectExtinctionSample PhysicalVisibilityDirectExtinctionKernel::interpolate(
    std::uint64_t low, std::uint64_t high, double fraction) const {
    const std::uint64_t rows = row_count();
    // Rows must be ordered, with low equal to high allowed, so every offset computed below stays
    // inside storage_.
    if (low >= rows || high >= rows || high < low || !std::isfinite(fraction) ||
        fraction < 0.0 || fraction > 1.0) {
        throw std::out_of_range("direct-extinction interpolation bracket is invalid");
    }
    const std::size_t count = spectral_bin_count_;
    const double* low_row = storage_.data() + low * count;
    const double* high_row = storage_.data() + high * count;
    DirectExtinctionSample sample;
    sample.magnitudes.resize(count);
    sample.transmissions.resize(count);
    for (std::size_t bin = 0; bin < count; ++bin) {
        double magnitude = low_row[bin];
        // When low equals high the row is copied exactly and fraction, though validated, has no
        // effect.
        if (low != high) {
            magnitude = magnitude + (high_row[bin] - magnitude) * fraction;
        }
        sample.magnitudes[bin] = magnitude;
        // A magnitude of 0 gives transmission 1, and a magnitude of 2.5 gives 10^(-1) = 0.1.
        sample.transmissions[bin] = std::pow(10.0, magnitude * kMagnitudeToLog10Flux);
    }
    return sample;
}

ResolvedResponseWeights physical_visibility_resolve_response_weights(
    const std::vector<double>& band_wavelength_nm,
    const std::vector<double>& band_differential_magnitude,
    const std::vector<double>& spectral_bin_start_nm, double base_scotopic_to_photopic_ratio,
    const std::vector<double>& base_photopic, const std::vector<double>& base_scotopic) {
    const std::vector<double>& bands = band_wavelength_nm;
    const std::vector<double>& magnitudes = band_differential_magnitude;
    const std::vector<double>& bins = spectral_bin_start_nm;
    const std::size_t band_count = bands.size();
    const std::size_t bin_count = bins.size();

    // Linear interpolation needs at least one segment, hence two bands.
    if (band_count < 2 || band_count != magnitudes.size()) {
        throw std::invalid_argument(
            "band wavelengths and differential magnitudes must have equal length >= 2");
    }
    if (bins.empty() || bin_count != base_photopic.size() || bin_count != base_scotopic.size()) {
        throw std::invalid_argument(
            "spectral bins and response weights must have equal nonzero length");
    }
    if (!std::isfinite(base_scotopic_to_photopic_ratio) || base_scotopic_to_photopic_ratio <= 0.0) {
        throw std::invalid_argument("base scotopic-to-photopic ratio must be positive and finite");
    }
    for (std::size_t band = 0; band < band_count; ++band) {
        if (!std::isfinite(bands[band]) || !std::isfinite(magnitudes[band]) ||
            (band > 0 && bands[band] <= bands[band - 1])) {
            throw std::invalid_argument(
                "band wavelengths must be finite and strictly increasing; magnitudes must be "
                "finite");
        }
    }
    for (std::size_t bin = 0; bin < bin_count; ++bin) {
        if (!std::isfinite(bins[bin]) || !finite_nonnegative(base_photopic[bin]) ||
            !finite_nonnegative(base_scotopic[bin])) {
            throw std::invalid_argument(
                "spectral bins and response weights must be finite; weights must be "
                "nonnegative");
        }
    }

    // Natural-log flux correction of each bin, interpolated in wavelength on
    // the half-open domain [first band, last band).
    std::vector<double> log_correction(bin_count);
    for (std::size_t bin = 0; bin < bin_count; ++bin) {
        // upper_bound returns the first band strictly above the bin start. A bin start equal to
        // the first band therefore uses segment 0, and one equal to the last band yields end() and
        // throws. For example, bands {400, 500, 600} and a bin at 450 give below 0 and above 1,
        // with the magnitude halfway between.
        const auto upper = std::upper_bound(bands.begin(), bands.end(), bins[bin]);
        if (upper == bands.begin() || upper == bands.end()) {
            throw std::out_of_range("spectral wavelength is outside the color-warp domain");
        }
        const std::size_t above = static_cast<std::size_t>(upper - bands.begin());
        const std::size_t below = above - 1;
        const double magnitude = magnitudes[below] + (magnitudes[above] - magnitudes[below]) *
                                                         (bins[bin] - bands[below]) /
                                                         (bands[above] - bands[below]);
        // A larger magnitude gives a more negative log correction, which means less flux in that
        // bin.
        const double correction = magnitude * kMagnitudeToLnFlux;
        if (!std::isfinite(correction)) {
            throw std::runtime_error("color warp produced a nonfinite logarithmic correction");
        }
        log_correction[bin] = correction;
    }

    // Subtracting the largest log correction keeps every exponent at or below 0. Each warp value
    // then lies in (0, 1] and cannot overflow, and the common factor cancels in the normalisation
    // below.
    const double largest_correction =
        *std::max_element(log_correction.begin(), log_correction.end());
    std::vector<double> warp(bin_count);
    for (std::size_t bin = 0; bin < bin_count; ++bin) {
        warp[bin] = std::exp(log_correction[bin] - largest_correction);
    }

    // These integrals are the base weights summed under the warp. If every base weight is zero, an
    // integral is 0 and the check below throws.
    const double photopic_integral = compensated_dot(base_photopic, warp);
    const double scotopic_integral = compensated_dot(base_scotopic, warp);
    if (!std::isfinite(photopic_integral) || photopic_integral <= 0.0 ||
        !std::isfinite(scotopic_integral) || scotopic_integral <= 0.0) {
        throw std::runtime_error("resolved response integral is nonpositive or nonfinite");
    }
    // The base ratio is scaled by how much more or less the warp keeps of the scotopic weights
    // than of the photopic ones.
    const double ratio = scotopic_integral * base_scotopic_to_photopic_ratio / photopic_integral;
    if (!std::isfinite(ratio) || ratio <= 0.0) {
        throw std::runtime_error("resolved scotopic-to-photopic ratio is nonpositive or nonfinite");
    }

    ResolvedResponseWeights result;
    result.scotopic_to_photopic_ratio = ratio;
    result.photopic.resize(bin_count);
    result.scotopic.resize(bin_count);
    for (std::size_t bin = 0; bin < bin_count; ++bin) {
        // Each warped weight is divided by its own integral, so each resolved set sums to 1
        // regardless of the scale that was cancelled above.
        result.photopic[bin] = warp[bin] * base_photopic[bin] / photopic_integral;
        result.scotopic[bin] = warp[bin] * base_scotopic[bin] / scotopic_integral;
    }
    return result;
}

}  // namespace tavri::native
