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

bool finite_nonnegative(double x) { return std::isfinite(x) && x >= 0.0; }

}  // namespace

PhysicalVisibilityDirectExtinctionKernel::PhysicalVisibilityDirectExtinctionKernel(
    std::vector<double> extinction_magnitude, std::uint64_t spectral_bin_count)
    : storage_(std::move(extinction_magnitude)), spectral_bin_count_(spectral_bin_count) {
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
    for (std::size_t i = 0; i < count; ++i) {
        double m = low_row[i];
        if (low != high) {
            m = m + (high_row[i] - m) * fraction;
        }
        sample.magnitudes[i] = m;
        sample.transmissions[i] = std::pow(10.0, m * kMagnitudeToLog10Flux);
    }
    return sample;
}

ResolvedResponseWeights physical_visibility_resolve_response_weights(
    const std::vector<double>& band_wavelength_nm,
    const std::vector<double>& band_differential_magnitude,
    const std::vector<double>& spectral_bin_start_nm, double base_scotopic_to_photopic_ratio,
    const std::vector<double>& base_photopic, const std::vector<double>& base_scotopic) {
    const std::vector<double>& w = band_wavelength_nm;
    const std::vector<double>& d = band_differential_magnitude;
    const std::vector<double>& b = spectral_bin_start_nm;
    const std::vector<double>& p = base_photopic;
    const std::vector<double>& s = base_scotopic;
    const double r0 = base_scotopic_to_photopic_ratio;

    if (w.size() < 2 || w.size() != d.size()) {
        throw std::invalid_argument(
            "band wavelengths and differential magnitudes must have equal length >= 2");
    }
    if (b.empty() || b.size() != p.size() || b.size() != s.size()) {
        throw std::invalid_argument(
            "spectral bins and response weights must have equal nonzero length");
    }
    if (!std::isfinite(r0) || r0 <= 0.0) {
        throw std::invalid_argument("base scotopic-to-photopic ratio must be positive and finite");
    }
    for (std::size_t i = 0; i < w.size(); ++i) {
        if (!std::isfinite(w[i]) || !std::isfinite(d[i]) || (i > 0 && w[i] <= w[i - 1])) {
            throw std::invalid_argument(
                "band wavelengths must be finite and strictly increasing; magnitudes must be "
                "finite");
        }
    }
    for (std::size_t j = 0; j < b.size(); ++j) {
        if (!std::isfinite(b[j]) || !finite_nonnegative(p[j]) || !finite_nonnegative(s[j])) {
            throw std::invalid_argument(
                "spectral bins and response weights must be finite; weights must be "
                "nonnegative");
        }
    }

    // Natural-log flux correction of each bin, interpolated in wavelength on
    // the half-open domain [w_0, w_last).
    std::vector<double> log_correction(b.size());
    for (std::size_t j = 0; j < b.size(); ++j) {
        const auto upper = std::upper_bound(w.begin(), w.end(), b[j]);
        if (upper == w.begin() || upper == w.end()) {
            throw std::out_of_range("spectral wavelength is outside the color-warp domain");
        }
        const std::size_t k = static_cast<std::size_t>(upper - w.begin());
        const double magnitude =
            d[k - 1] + (d[k] - d[k - 1]) * (b[j] - w[k - 1]) / (w[k] - w[k - 1]);
        const double l = magnitude * kMagnitudeToLnFlux;
        if (!std::isfinite(l)) {
            throw std::runtime_error("color warp produced a nonfinite logarithmic correction");
        }
        log_correction[j] = l;
    }

    const double l_max = *std::max_element(log_correction.begin(), log_correction.end());
    std::vector<double> warp(b.size());
    for (std::size_t j = 0; j < b.size(); ++j) {
        warp[j] = std::exp(log_correction[j] - l_max);
    }

    const double photopic_integral = compensated_dot(p, warp);
    const double scotopic_integral = compensated_dot(s, warp);
    if (!std::isfinite(photopic_integral) || photopic_integral <= 0.0 ||
        !std::isfinite(scotopic_integral) || scotopic_integral <= 0.0) {
        throw std::runtime_error("resolved response integral is nonpositive or nonfinite");
    }
    const double ratio = scotopic_integral * r0 / photopic_integral;
    if (!std::isfinite(ratio) || ratio <= 0.0) {
        throw std::runtime_error("resolved scotopic-to-photopic ratio is nonpositive or nonfinite");
    }

    ResolvedResponseWeights result;
    result.scotopic_to_photopic_ratio = ratio;
    result.photopic.resize(b.size());
    result.scotopic.resize(b.size());
    for (std::size_t k = 0; k < b.size(); ++k) {
        result.photopic[k] = warp[k] * p[k] / photopic_integral;
        result.scotopic[k] = warp[k] * s[k] / scotopic_integral;
    }
    return result;
}

}  // namespace tavri::native
