// Penumbral clearance of one site over a series of epochs.
//
// The scanner holds the Moon's penumbral shadow sampled at strictly increasing
// epochs (one PenumbralShadowRow each, shadow_geometry.hpp). A scan gives the
// largest sampled clearance of a site (km, positive inside the penumbra) and
// the epoch triples that bracket each sampled local maximum, for a finer search
// by the caller; one witness sample inside the interval may be added. Epochs are
// Julian dates (any one scale; the scanner only orders them), sites km in the
// Earth-fixed frame of the rows.
//
// A scanner is immutable after construction: concurrent scans of one scanner
// only read it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "penumbra/shadow_geometry.hpp"

namespace tavri::native {

struct PenumbralClearanceScan {
    // Largest sampled clearance, km; a NaN sample never wins, and only NaN
    // samples leave minus infinity.
    double sampled_maximum = 0.0;
    // (previous epoch, epoch of the maximum, next epoch) per interior sample
    // that is >= both neighbours, in epoch order; a plateau gives one per sample.
    std::vector<std::array<double, 3>> local_maximum_brackets;
};

class PenumbralClearanceScanner {
public:
    // Checks, each std::invalid_argument: "penumbral clearance scanner requires
    // at least three paired epochs and shadows" (fewer than 3 epochs, or not one
    // row per epoch); then per index in order, "penumbral clearance epochs must
    // be finite", "penumbral clearance epochs must be strictly increasing", and
    // the row's own validation texts.
    PenumbralClearanceScanner(std::vector<double> epochs,
                              std::vector<PenumbralShadowRow> shadow_rows);

    std::uint64_t size() const;

    // Scan of the site (x, y, z km) with a witness at witness_epoch. Checks,
    // each std::invalid_argument: "penumbral clearance site must be finite" (x,
    // y, z in turn), "penumbral clearance witness epoch must be finite",
    // "penumbral clearance witness epoch must lie inside the scanner interval"
    // (both ends included), then the witness row's validation texts. A witness
    // at a stored epoch adds no sample: the stored row's clearance stands.
    PenumbralClearanceScan scan(double x_km, double y_km, double z_km, double witness_epoch,
                                const PenumbralShadowRow& witness_shadow_row) const;

private:
    std::vector<double> epochs_;
    std::vector<PenumbralShadowRow> shadow_rows_;
};

}  // namespace tavri::native
