// Two spectral helpers of the physical model of a star's visibility: a table
// of atmospheric extinction interpolated between two of its rows, and the
// photopic and scotopic response weights re-weighted by a source's colour.
//
// Wavelengths are nanometres; magnitudes follow the astronomical convention,
// a flux ratio of 10^(-0.4 m). The kernel is immutable after construction,
// so any number of threads may interpolate one at once; the response weights
// keep nothing between calls.
#pragma once

#include <cstdint>
#include <vector>

namespace tavri::native {

// Per-bin extinction (magnitudes) and transmission 10^(-0.4 m).
struct DirectExtinctionSample {
    std::vector<double> magnitudes;
    std::vector<double> transmissions;
};

// Extinction magnitudes, one row per sample of the caller's choosing and one
// column per spectral bin, row-major.
class PhysicalVisibilityDirectExtinctionKernel {
public:
    // Throws std::invalid_argument "direct-extinction storage must contain
    // complete nonempty rows" for a bin count of 0, an empty storage or a size
    // that is not a whole number of rows (the count is tested before any
    // division by it), then "direct-extinction storage must be finite and
    // nonnegative" for any value not finite or below 0.
    PhysicalVisibilityDirectExtinctionKernel(std::vector<double> extinction_magnitude,
                                             std::uint64_t spectral_bin_count);

    // Row low blended toward row high by fraction, bin by bin: m = m_low +
    // (m_high - m_low) fraction, and row low itself when low == high. Throws
    // std::out_of_range "direct-extinction interpolation bracket is invalid"
    // when low or high is not a row, high < low, or fraction is not finite or
    // outside [0, 1].
    DirectExtinctionSample interpolate(std::uint64_t low, std::uint64_t high,
                                       double fraction) const;

    std::uint64_t row_count() const { return storage_.size() / spectral_bin_count_; }

private:
    std::vector<double> storage_;
    std::uint64_t spectral_bin_count_;
};

// Response weights re-weighted by a source's colour.
struct ResolvedResponseWeights {
    double scotopic_to_photopic_ratio = 0.0;
    std::vector<double> photopic;  // sums to 1
    std::vector<double> scotopic;  // sums to 1
};

// The source's differential magnitudes band_differential_magnitude at
// band_wavelength_nm, interpolated linearly at each bin start, turned into
// natural-log flux corrections and normalised to 1 at the brightest bin, warp
// the base photopic and scotopic weights; both warped sets are normalised by
// their compensated dot products with the warp, and the base ratio is scaled
// by the scotopic over the photopic integral.
//
// Checks, first failure wins, std::invalid_argument: "band wavelengths and
// differential magnitudes must have equal length >= 2", "spectral bins and
// response weights must have equal nonzero length", "base scotopic-to-photopic
// ratio must be positive and finite", "band wavelengths must be finite and
// strictly increasing; magnitudes must be finite", "spectral bins and response
// weights must be finite; weights must be nonnegative". Then a bin start
// outside [first band, last band) throws std::out_of_range "spectral
// wavelength is outside the color-warp domain", and std::runtime_error "color
// warp produced a nonfinite logarithmic correction", "resolved response
// integral is nonpositive or nonfinite" and "resolved scotopic-to-photopic
// ratio is nonpositive or nonfinite" report results that cannot be used.
ResolvedResponseWeights physical_visibility_resolve_response_weights(
    const std::vector<double>& band_wavelength_nm,
    const std::vector<double>& band_differential_magnitude,
    const std::vector<double>& spectral_bin_start_nm, double base_scotopic_to_photopic_ratio,
    const std::vector<double>& base_photopic, const std::vector<double>& base_scotopic);

}  // namespace tavri::native
