// The evaluators that hold ephemeris data themselves:
// - SpkSegmentEvaluator: the payload of one SPK segment of data type 2
//   (Chebyshev position), 3 (Chebyshev position and velocity) or 13 (Hermite
//   interpolation of unequally spaced states), or of one PCK type 2 segment
//   (Chebyshev angles, laid out as SPK type 2). Built by the kernel readers.
// - ChebyshevEvaluator: a Chebyshev payload handed over directly, up to six
//   components per record, each component highest degree first.
// - Type13Evaluator: a table of states interpolated as SPK type 13 does.
//
// Epochs are Julian dates TDB; Chebyshev records are laid out in TDB seconds
// past J2000, (jd - 2451545) * 86400. States are km and km per day (radians
// and radians per day for PCK angles).
//
// Constructors take their vectors over (moved, not copied) and throw
// std::invalid_argument with a message that begins with the class name. The
// objects are immutable afterwards (apart from the base's cache); position and
// position_and_velocity take no lock and may run on any number of threads.
#pragma once

#include <cstdint>
#include <vector>

#include "evaluators/evaluator.hpp"

namespace tavri::native {

struct ChebyshevMetadata {
    double init = 0.0;    // start of the first record, TDB seconds past J2000
    double intlen = 0.0;  // length of every record, seconds
    std::uint64_t record_count = 0;
    std::uint64_t component_count = 0;
    std::uint64_t coefficient_count = 0;
};

// chebyshev_records returns at most this many records at once.
inline constexpr std::int64_t kMaxChebyshevRecordSelection = 256;

class SpkSegmentEvaluator final : public IEvaluator {
public:
    // Types 2 and 3 (and PCK type 2 as type 2). coverage_*_jd: the descriptor's
    // coverage, Julian dates TDB. ascending_coefficients: each component stored
    // c0 first (the file's order) when true, highest degree first when false.
    // init (TDB seconds past J2000) and intlen (seconds) lay out the records;
    // coefficients holds record_count x component_count x coefficient_count
    // values, record-major. component_count is 3 for type 2 and 6 for type 3.
    // coefficients_known_finite: the caller has seen every coefficient finite
    // (a kernel reader checks them as it reads them), so the constructor skips
    // that one check; every other check runs, in the same order.
    SpkSegmentEvaluator(double coverage_start_jd, double coverage_end_jd, std::int32_t data_type,
                        bool ascending_coefficients, double init, double intlen,
                        std::uint64_t record_count, std::uint64_t component_count,
                        std::uint64_t coefficient_count, std::vector<double>&& coefficients,
                        bool coefficients_known_finite = false);

    // Type 13. epochs: Julian dates TDB, strictly increasing; states: 6 x epoch
    // count, row-major (all x, then y, z in km, vx, vy, vz in km per second);
    // window_size: states per interpolation, 1 .. epoch count.
    SpkSegmentEvaluator(double coverage_start_jd, double coverage_end_jd,
                        std::vector<double>&& epochs, std::vector<double>&& states,
                        std::uint64_t window_size);

    // Uncached position at the Julian date TDB jd + jd2 into out[0..2]: km, or
    // the three angles (radians) of a PCK segment. Each part of the date is
    // reduced modulo the record length by itself before the remainders are
    // added, so a whole day in jd and a fraction in jd2 keep the fraction's
    // precision. Throws std::invalid_argument "SPK evaluator epoch is outside
    // descriptor coverage" and "SPK evaluator record index is outside
    // descriptor payload".
    void position(double jd, double jd2, double* out) const;

    // Uncached position (as position()) and rate per day: km per day, or
    // radians per day for PCK angles.
    void position_and_velocity(double jd, double jd2, double* position_out,
                               double* velocity_out) const;

    // Types 2 and 3: the normalised argument in [-1, 1] within the record that
    // holds jd + jd2, by the arithmetic of position(); coverage is not tested.
    double chebyshev_argument(double jd, double jd2) const;

    // position_and_velocity(jd, 0) as one six-value state.
    void evaluate_state(double jd, double* out) const override;

    // Types 2 and 3; std::invalid_argument "Chebyshev metadata requires an SPK
    // type 2 or 3 segment" otherwise.
    ChebyshevMetadata chebyshev_metadata() const;

    // Records first .. first + count - 1 as count x component_count x
    // coefficient_count values, each component in ascending degree (element k
    // the coefficient of T_k) whatever the stored order. std::invalid_argument
    // "invalid bounded Chebyshev record selection" unless the segment is of
    // type 2 or 3, first >= 0, 1 <= count <= 256 and the records exist.
    std::vector<double> chebyshev_records(std::int64_t first, std::int64_t count) const;

    std::int32_t data_type() const { return data_type_; }
    bool ascending_coefficients() const { return ascending_coefficients_; }
    double coverage_start_jd() const { return coverage_start_jd_; }
    double coverage_end_jd() const { return coverage_end_jd_; }
    double init() const { return init_; }
    double intlen() const { return intlen_; }
    std::uint64_t record_count() const { return record_count_; }
    std::uint64_t component_count() const { return component_count_; }
    std::uint64_t coefficient_count() const { return coefficient_count_; }
    const std::vector<double>& coefficients() const { return coefficients_; }
    const std::vector<double>& epochs() const { return epochs_; }
    const std::vector<double>& states() const { return states_; }
    std::uint64_t window_size() const { return window_size_; }

private:
    // Record index and normalised argument of the epoch jd + jd2 (types 2, 3).
    void locate_record(double jd, double jd2, std::uint64_t& record, double& x) const;
    void check_coverage(double jd, double jd2) const;

    std::int32_t data_type_ = 0;
    bool ascending_coefficients_ = false;
    double coverage_start_jd_ = 0.0;
    double coverage_end_jd_ = 0.0;
    double init_ = 0.0;
    double intlen_ = 0.0;
    std::uint64_t record_count_ = 0;
    std::uint64_t component_count_ = 0;
    std::uint64_t coefficient_count_ = 0;
    std::vector<double> coefficients_;
    std::vector<double> epochs_;
    std::vector<double> states_;
    std::uint64_t window_size_ = 0;
};

class ChebyshevEvaluator final : public IEvaluator {
public:
    // init: TDB seconds past J2000 of the start of the first record; intlen:
    // record length in seconds; coefficients: record_count x component_count x
    // coefficient_count values, record-major, each component highest degree
    // first; 1 to 6 components.
    ChebyshevEvaluator(double init, double intlen, std::uint64_t record_count,
                       std::uint64_t component_count, std::uint64_t coefficient_count,
                       std::vector<double>&& coefficients);

    // The components at jd fill the state from its first place, unscaled; the
    // places after them are 0. std::invalid_argument "ChebyshevEvaluator epoch
    // is outside payload coverage" outside [init, init + record_count * intlen].
    void evaluate_state(double jd, double* out) const override;

    double init() const { return init_; }
    double intlen() const { return intlen_; }
    std::uint64_t record_count() const { return record_count_; }
    std::uint64_t component_count() const { return component_count_; }
    std::uint64_t coefficient_count() const { return coefficient_count_; }
    const std::vector<double>& coefficients() const { return coefficients_; }

private:
    double init_ = 0.0;
    double intlen_ = 0.0;
    std::uint64_t record_count_ = 0;
    std::uint64_t component_count_ = 0;
    std::uint64_t coefficient_count_ = 0;
    std::vector<double> coefficients_;
};

class Type13Evaluator final : public IEvaluator {
public:
    // epochs: Julian dates TDB, strictly increasing; states: 6 x epoch count,
    // row-major (km, then km per second); window_size: 1 .. epoch count.
    Type13Evaluator(std::vector<double>&& epochs, std::vector<double>&& states,
                    std::uint64_t window_size);

    // SPK type 13 interpolation at jd; epochs outside the table are
    // extrapolated with its first or last window.
    void evaluate_state(double jd, double* out) const override;

    const std::vector<double>& epochs() const { return epochs_; }
    const std::vector<double>& states() const { return states_; }
    std::uint64_t window_size() const { return window_size_; }

private:
    std::vector<double> epochs_;
    std::vector<double> states_;
    std::uint64_t window_size_ = 0;
};

}  // namespace tavri::native
