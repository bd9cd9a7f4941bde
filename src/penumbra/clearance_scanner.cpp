/*
 * Validates a series of epochs paired with one shadow row each. A scan evaluates every stored
 * row's clearance of the site and inserts one witness sample when its epoch falls between stored
 * epochs. It then reads off the largest value and the interior local maxima. Construction is the
 * only writer; scan only reads the stored vectors.
 */
#include "penumbra/clearance_scanner.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace tavri::native {

namespace {

struct Sample {
    double epoch = 0.0;
    double clearance_km = 0.0;
};

}  // namespace

PenumbralClearanceScanner::PenumbralClearanceScanner(std::vector<double> epochs,
                                                     std::vector<PenumbralShadowRow> shadow_rows) {
    // Three is the fewest epochs that leave an interior sample, and only interior samples can
    // bracket a maximum.
    if (epochs.size() < 3 || shadow_rows.size() != epochs.size()) {
        throw std::invalid_argument(
            "penumbral clearance scanner requires at least three paired epochs and shadows");
    }
    for (std::size_t i = 0; i < epochs.size(); ++i) {
        if (!std::isfinite(epochs[i])) {
            throw std::invalid_argument("penumbral clearance epochs must be finite");
        }
        if (i > 0 && !(epochs[i] > epochs[i - 1])) {
            throw std::invalid_argument("penumbral clearance epochs must be strictly increasing");
        }
        // Rows are checked in the same loop, so an epoch error at index i is reported before the
        // row at i, and a bad row at i before any epoch error at i + 1.
        shadow_rows[i].validate();
    }
    epochs_ = std::move(epochs);
    shadow_rows_ = std::move(shadow_rows);
}

std::uint64_t PenumbralClearanceScanner::size() const { return epochs_.size(); }

PenumbralClearanceScan PenumbralClearanceScanner::scan(
    double x_km, double y_km, double z_km, double witness_epoch,
    const PenumbralShadowRow& witness_shadow_row) const {
    if (!std::isfinite(x_km) || !std::isfinite(y_km) || !std::isfinite(z_km)) {
        throw std::invalid_argument("penumbral clearance site must be finite");
    }
    if (!std::isfinite(witness_epoch)) {
        throw std::invalid_argument("penumbral clearance witness epoch must be finite");
    }
    // With the witness inside [front, back], lower_bound below never returns end, so *at is always
    // a stored epoch.
    if (witness_epoch < epochs_.front() || witness_epoch > epochs_.back()) {
        throw std::invalid_argument(
            "penumbral clearance witness epoch must lie inside the scanner interval");
    }
    witness_shadow_row.validate();

    const Vec3 site{x_km, y_km, z_km};
    std::vector<Sample> samples;
    samples.reserve(epochs_.size() + 1);
    for (std::size_t i = 0; i < epochs_.size(); ++i) {
        samples.push_back(Sample{epochs_[i], shadow_rows_[i].clearance(site)});
    }
    // The stored epochs are ascending, so inserting the witness at its place
    // is the sort by epoch.
    const auto at = std::lower_bound(epochs_.begin(), epochs_.end(), witness_epoch);
    // Example: epochs 1, 2, 3 and witness 2.5: at points to 3, index 2, so the witness lands
    // between 2 and 3. A witness of exactly 2 adds nothing.
    if (*at != witness_epoch) {
        samples.insert(samples.begin() + (at - epochs_.begin()),
                       Sample{witness_epoch, witness_shadow_row.clearance(site)});
    }

    PenumbralClearanceScan out;
    out.sampled_maximum = -std::numeric_limits<double>::infinity();
    for (const Sample& s : samples) {
        if (s.clearance_km > out.sampled_maximum) out.sampled_maximum = s.clearance_km;
    }
    for (std::size_t i = 1; i + 1 < samples.size(); ++i) {
        const double c = samples[i].clearance_km;
        // Comparisons with NaN are false, so a NaN sample or neighbour brackets nothing.
        // Clearances 1, 3, 3, 2 give two brackets, one per plateau sample.
        if (c >= samples[i - 1].clearance_km && c >= samples[i + 1].clearance_km) {
            out.local_maximum_brackets.push_back(
                {samples[i - 1].epoch, samples[i].epoch, samples[i + 1].epoch});
        }
    }
    return out;
}

}  // namespace tavri::native
