// Readers of SPK and PCK segment payloads: the Chebyshev records of SPK data
// types 2 and 3 (PCK data type 2 has the type 2 layout) and the state table of
// SPK data type 13. A payload occupies the DAF words start_i .. end_i (1-based;
// word w is bytes (w - 1) * 8 .. (w - 1) * 8 + 7 of the file).
//
// Every size and offset read from the file is checked against the descriptor's
// word range and the file's size, in 64-bit arithmetic, before it is used, so
// a damaged file is refused before anything is allocated for it.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "ephemeris/daf_reader.hpp"

namespace tavri::native {

class SpkSegmentEvaluator;

struct SpkChebyshevPayload {
    double init = 0.0;    // start of the first record, TDB seconds past J2000
    double intlen = 0.0;  // length of every record, seconds
    std::int32_t rsize = 0;
    std::int32_t record_count = 0;
    std::int32_t component_count = 0;    // 3 (type 2) or 6 (type 3)
    std::int32_t coefficient_count = 0;  // per component
    // Record-major: record i, component j, position k at
    // (i * component_count + j) * coefficient_count + k.
    std::vector<double> coefficients;
    // Whether every coefficient was finite, as seen while it was read; the
    // evaluator built from the payload then has no need to look again.
    bool coefficients_finite = false;
};

struct SpkType13Payload {
    std::int32_t epoch_count = 0;
    // The window word plus one, kept in 64 bits so that a window word of
    // INT32_MAX cannot overflow; the evaluator refuses a window above the count.
    std::int64_t window_size = 0;
    std::vector<double> states;     // 6 rows of epoch_count: x, y, z (km), vx, vy, vz (km/s)
    std::vector<double> epochs_jd;  // Julian dates TDB
};

// Reads a type 2 or 3 payload from a binary stream the caller owns: its
// records are read once, in chunks, and their coefficients moved straight into
// their storage, byte-swapped to host order and checked for finiteness on the
// way (non-finite values are not refused here: the evaluator's checks refuse
// them, in their order). `reverse_coefficients` stores each component highest
// degree first; false keeps the file's order (degree 0 first).
SpkChebyshevPayload read_spk_chebyshev_payload(std::istream& stream, std::int32_t start_i,
                                               std::int32_t end_i, bool little_endian,
                                               std::int32_t data_type, bool reverse_coefficients);

// Opens `path` by open_daf_file (whose failures pass through) and reads
// with `reverse_coefficients` true.
SpkChebyshevPayload load_spk_chebyshev_payload(const std::string& path, std::int32_t start_i,
                                               std::int32_t end_i, bool little_endian,
                                               std::int32_t data_type);

// Reads a type 13 payload from a binary stream the caller owns.
SpkType13Payload read_spk_type13_payload(std::istream& stream, std::int32_t start_i,
                                         std::int32_t end_i, bool little_endian);

// Opens `path` by open_daf_file (whose failures pass through) and reads a
// type 13 payload from it.
SpkType13Payload read_spk_type13_payload(const std::string& path, std::int32_t start_i,
                                         std::int32_t end_i, bool little_endian);

// Coverage of an SPK summary as Julian dates TDB; std::invalid_argument
// "SPK descriptor coverage is invalid" when not finite or reversed.
struct JdCoverage {
    double start_jd;
    double end_jd;
};
JdCoverage spk_summary_coverage_jd(const DafSummary& summary);

// The first summary in file order whose SPK view has these three numbers;
// std::invalid_argument "SPK segment payload has no matching descriptor
// coverage" when none has.
const DafSummary& find_spk_summary(const std::vector<DafSummary>& summaries,
                                   std::int32_t start_i, std::int32_t end_i,
                                   std::int32_t data_type);

// Builds the segment evaluator of a type 2 or 3 payload.
std::shared_ptr<SpkSegmentEvaluator> make_chebyshev_segment_evaluator(
    const JdCoverage& coverage, std::int32_t data_type, bool ascending_coefficients,
    SpkChebyshevPayload&& payload);

// Builds the segment evaluator of a type 13 payload.
std::shared_ptr<SpkSegmentEvaluator> make_type13_segment_evaluator(const JdCoverage& coverage,
                                                                   SpkType13Payload&& payload);

// The catalog of `path` (opened by open_daf_file and closed again), then the
// evaluator of the segment (start_i, end_i, data_type), its payload read with
// `little_endian`.
std::shared_ptr<SpkSegmentEvaluator> load_spk_segment_evaluator(const std::string& path,
                                                                std::int32_t start_i,
                                                                std::int32_t end_i,
                                                                bool little_endian,
                                                                std::int32_t data_type);

}  // namespace tavri::native
