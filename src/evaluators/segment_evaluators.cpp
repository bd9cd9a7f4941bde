/*
 * Evaluates ephemeris segments stored as Chebyshev records (SPK types 2 and 3 and a plain
 * Chebyshev payload) or as type-13 state tables. Constructors validate the payload dimensions
 * before taking ownership of the moved vectors. A query first checks the epoch against coverage,
 * then locate_record finds the record and the normalized argument x in [-1, 1], and
 * chebyshev_values or the derivative kernels evaluate the components. Velocities are rescaled to
 * km per day. Type-13 data bypasses the records and goes to spk_type13_interpolate.
 */
#include "evaluators/segment_evaluators.hpp"

#include <cfloat>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

#include "math/constants.hpp"
#include "numerics/chebyshev.hpp"
#include "numerics/interpolation.hpp"

namespace tavri::native {

namespace {

// Messages start with the class name and the text supplies its own ": ".
[[noreturn]] void fail(const char* class_name, const char* text) {
    throw std::invalid_argument(std::string(class_name) + text);
}

// The checks shared by every Chebyshev payload, in their fixed order; the
// last, that every coefficient is finite, is left to a caller that has made it.
void check_chebyshev_payload(const char* class_name, double init, double intlen,
                             std::uint64_t record_count, std::uint64_t component_count,
                             std::uint64_t coefficient_count,
                             const std::vector<double>& coefficients,
                             bool coefficients_known_finite = false) {
    // The negated comparison also rejects a NaN interval.
    if (!std::isfinite(init) || !std::isfinite(intlen) || !(intlen > 0.0)) {
        fail(class_name, ": init and interval must be finite with interval > 0");
    }
    // Results are written into six-double buffers, so at most six components fit.
    if (component_count > kEvaluatorStateSize) {
        fail(class_name, ": component count exceeds the six-value result vessel");
    }
    std::uint64_t per_record = 0;
    std::uint64_t total = 0;
    // Zero sizes are refused, and both products are overflow-checked so total is exact. For
    // example, 10 records of 3 components by 13 coefficients require 390 doubles.
    if (record_count == 0 || component_count == 0 || coefficient_count == 0 ||
        __builtin_mul_overflow(component_count, coefficient_count, &per_record) ||
        __builtin_mul_overflow(record_count, per_record, &total)) {
        fail(class_name, ": invalid payload dimensions");
    }
    if (coefficients.size() != total) {
        fail(class_name, ": coefficient payload size does not match dimensions");
    }
    // The caller has already checked every coefficient, so the linear scan is skipped.
    if (coefficients_known_finite) {
        return;
    }
    for (const double c : coefficients) {
        if (!std::isfinite(c)) {
            fail(class_name, ": coefficients must be finite");
        }
    }
}

[[noreturn]] void fail_record_index() {
    throw std::invalid_argument("SPK evaluator record index is outside descriptor payload");
}

// Three components take the AVX2 kernel when the processor has it; the value
// kernels in descending order never dispatch by themselves.
void chebyshev_values(const double* record, std::uint64_t coefficient_count,
                      std::uint64_t component_count, bool ascending, double x, double* values) {
    // The AVX2 path is taken only for exactly three components; every other count goes to the
    // generic Clenshaw kernels.
    if (component_count == 3 && cached_runtime_avx2_available()) {
        if (ascending) {
            chebyshev3_avx2_ascending(record, coefficient_count, x, values, coefficient_count);
        } else {
            chebyshev3_avx2_descending(record, coefficient_count, x, values, coefficient_count);
        }
        return;
    }
    if (ascending) {
        chebyshev_clenshaw_ascending(record, coefficient_count, component_count, x, values,
                                     coefficient_count);
    } else {
        chebyshev_clenshaw_descending(record, coefficient_count, component_count, x, values,
                                      coefficient_count);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// SpkSegmentEvaluator

SpkSegmentEvaluator::SpkSegmentEvaluator(double coverage_start_jd, double coverage_end_jd,
                                         std::int32_t data_type, bool ascending_coefficients,
                                         double init, double intlen,
                                         std::uint64_t record_count,
                                         std::uint64_t component_count,
                                         std::uint64_t coefficient_count,
                                         std::vector<double>&& coefficients,
                                         bool coefficients_known_finite) {
    // Coverage must be finite and ordered, and only types 2 and 3 are accepted by this
    // constructor.
    if (!std::isfinite(coverage_start_jd) || !std::isfinite(coverage_end_jd) ||
        !(coverage_start_jd <= coverage_end_jd) || (data_type != 2 && data_type != 3)) {
        throw std::invalid_argument("SpkSegmentEvaluator: invalid descriptor metadata");
    }
    check_chebyshev_payload("SpkSegmentEvaluator", init, intlen, record_count, component_count,
                            coefficient_count, coefficients, coefficients_known_finite);
    // position() reads exactly three (type 2) or six (type 3) components of a
    // record; any other count would read past the record.
    if (component_count != (data_type == 2 ? 3u : 6u)) {
        fail("SpkSegmentEvaluator", ": invalid payload dimensions");
    }
    // Fields are set only after every check passes. On a throw nothing is moved, so the caller's
    // vector keeps its data.
    data_type_ = data_type;
    ascending_coefficients_ = ascending_coefficients;
    coverage_start_jd_ = coverage_start_jd;
    coverage_end_jd_ = coverage_end_jd;
    init_ = init;
    intlen_ = intlen;
    record_count_ = record_count;
    component_count_ = component_count;
    coefficient_count_ = coefficient_count;
    coefficients_ = std::move(coefficients);
}

// This overload is for type 13 only: coverage is checked here, and the table layout is checked by
// check_type13_table.
SpkSegmentEvaluator::SpkSegmentEvaluator(double coverage_start_jd, double coverage_end_jd,
                                         std::vector<double>&& epochs,
                                         std::vector<double>&& states,
                                         std::uint64_t window_size) {
    if (!std::isfinite(coverage_start_jd) || !std::isfinite(coverage_end_jd) ||
        !(coverage_start_jd <= coverage_end_jd)) {
        throw std::invalid_argument("SpkSegmentEvaluator: invalid type-13 descriptor coverage");
    }
    check_type13_table("SpkSegmentEvaluator", epochs, states, window_size);
    data_type_ = 13;
    coverage_start_jd_ = coverage_start_jd;
    coverage_end_jd_ = coverage_end_jd;
    epochs_ = std::move(epochs);
    states_ = std::move(states);
    window_size_ = window_size;
}

// The epoch is the sum of the two parts, and both coverage bounds are inclusive; a NaN sum is
// refused.
void SpkSegmentEvaluator::check_coverage(double jd, double jd2) const {
    const double e = jd + jd2;
    if (!std::isfinite(e) || e < coverage_start_jd_ || e > coverage_end_jd_) {
        throw std::invalid_argument("SPK evaluator epoch is outside descriptor coverage");
    }
}

// Splits each part into whole intervals and a remainder, then recombines the remainders. For
// example, with intlen = 100 s, s1 = 250 and s2 = 30: h = 2, g = 0, r = 80, l = 0, m = 2 and u =
// 80, which gives record 2 and x = 0.6.
void SpkSegmentEvaluator::locate_record(double jd, double jd2, std::uint64_t& record,
                                        double& x) const {
    // Each part of the date is reduced modulo intlen by itself, so a small jd2
    // keeps its precision next to a large jd.
    const double s2 = jd2 * kSecondsPerDay;
    const double g = std::floor(s2 / intlen_);
    const double s1 = (jd - kJ2000Jd) * kSecondsPerDay - init_;
    const double h = std::floor(s1 / intlen_);
    const double r = (s2 - intlen_ * g) + (s1 - intlen_ * h);
    const double l = std::floor(r / intlen_);
    const double m = (g + h) + l;
    double u = r - intlen_ * l;
    // A Julian date resolves time to |jd| * 2^-52 days (47 us near J2000), so
    // a descriptor's start and end, converted from seconds to Julian dates,
    // may lie up to half of that outside the records they bound. Within that
    // distance an epoch before the first record belongs to it, and one after
    // the last record to the last; farther out it lies beyond the payload.
    const double resolution = (std::fabs(jd) + std::fabs(jd2)) * DBL_EPSILON * kSecondsPerDay;
    // Range-tested as a double first: converting a NaN or a value beyond the
    // 64-bit range to an integer is undefined.
    if (!(m >= -1.0 && m <= static_cast<double>(record_count_))) {
        fail_record_index();
    }
    // An epoch just before init gives m = -1 and u close to intlen. It is accepted only within
    // resolution, and u becomes a tiny negative offset into record 0, so x is slightly below -1.
    if (m < 0.0) {
        if (!(intlen_ - u <= resolution)) {
            fail_record_index();
        }
        record = 0;
        u = u - intlen_;
    } else {
        // Goes through int64 first; m is already known to be in [0, record_count].
        const std::uint64_t index = static_cast<std::uint64_t>(static_cast<std::int64_t>(m));
        if (index > record_count_) {
            fail_record_index();
        }
        // An epoch just past the last record gives index == record_count with a small u. Record
        // count - 1 is then used with u + intlen, so x = 1 + 2u/intlen.
        if (index == record_count_) {
            if (!(u <= resolution)) {
                fail_record_index();
            }
            record = record_count_ - 1;
            u = intlen_ + u;
        } else {
            record = index;
        }
    }
    // Maps u in [0, intlen] linearly onto [-1, 1]: u = 0 gives -1 and u = intlen/2 gives 0.
    x = (u / intlen_) * 2.0 - 1.0;
}

// Runs the same record search without the coverage check and discards the record index.
double SpkSegmentEvaluator::chebyshev_argument(double jd, double jd2) const {
    std::uint64_t record = 0;
    double x = 0.0;
    locate_record(jd, jd2, record, x);
    return x;
}

// Type 3 evaluates all six components into a local buffer, so out receives only three doubles
// whatever the type.
void SpkSegmentEvaluator::position(double jd, double jd2, double* out) const {
    check_coverage(jd, jd2);
    if (data_type_ == 13) {
        double state[kEvaluatorStateSize];
        spk_type13_interpolate(epochs_.data(), states_.data(), epochs_.size(), window_size_,
                               jd + jd2, state);
        out[0] = state[0];
        out[1] = state[1];
        out[2] = state[2];
        return;
    }
    std::uint64_t record_index = 0;
    double x = 0.0;
    locate_record(jd, jd2, record_index, x);
    const double* record =
        coefficients_.data() + record_index * component_count_ * coefficient_count_;
    if (data_type_ == 2) {
        chebyshev_values(record, coefficient_count_, 3, ascending_coefficients_, x, out);
        return;
    }
    double values[kEvaluatorStateSize];
    chebyshev_values(record, coefficient_count_, 6, ascending_coefficients_, x, values);
    out[0] = values[0];
    out[1] = values[1];
    out[2] = values[2];
}

// Type 2 stores positions only, so the velocity comes from the derivative of the Chebyshev series.
// Type 3 stores velocity components directly. Type 13 takes both from interpolation.
void SpkSegmentEvaluator::position_and_velocity(double jd, double jd2, double* position_out,
                                                double* velocity_out) const {
    check_coverage(jd, jd2);
    if (data_type_ == 13) {
        double state[kEvaluatorStateSize];
        spk_type13_interpolate(epochs_.data(), states_.data(), epochs_.size(), window_size_,
                               jd + jd2, state);
        for (int i = 0; i < 3; ++i) {
            position_out[i] = state[i];
            velocity_out[i] = state[3 + i];
        }
        return;
    }
    std::uint64_t record_index = 0;
    double x = 0.0;
    locate_record(jd, jd2, record_index, x);
    const double* record =
        coefficients_.data() + record_index * component_count_ * coefficient_count_;
    if (data_type_ == 2) {
        double derivatives[3];
        if (ascending_coefficients_) {
            chebyshev_clenshaw_ascending_with_derivative(record, coefficient_count_, 3, x,
                                                         position_out, derivatives,
                                                         coefficient_count_);
        } else {
            chebyshev_clenshaw_descending_with_derivative(record, coefficient_count_, 3, x,
                                                          position_out, derivatives,
                                                          coefficient_count_);
        }
        // dx/dt = 2 / intlen per second; times 86400 gives rates per day.
        const double scale = 2.0 * kSecondsPerDay / intlen_;
        for (int i = 0; i < 3; ++i) {
            velocity_out[i] = derivatives[i] * scale;
        }
        return;
    }
    double values[kEvaluatorStateSize];
    chebyshev_values(record, coefficient_count_, 6, ascending_coefficients_, x, values);
    for (int i = 0; i < 3; ++i) {
        position_out[i] = values[i];
        // Type 3 stores velocities in km per second.
        velocity_out[i] = values[3 + i] * kSecondsPerDay;
    }
}

// The epoch is passed as one part (jd2 = 0). The velocity goes to out + 3, which fills the
// six-value state.
void SpkSegmentEvaluator::evaluate_state(double jd, double* out) const {
    position_and_velocity(jd, 0.0, out, out + 3);
}

// Type-13 segments have no records and are refused.
ChebyshevMetadata SpkSegmentEvaluator::chebyshev_metadata() const {
    if (data_type_ != 2 && data_type_ != 3) {
        throw std::invalid_argument("Chebyshev metadata requires an SPK type 2 or 3 segment");
    }
    return ChebyshevMetadata{init_, intlen_, record_count_, component_count_, coefficient_count_};
}

std::vector<double> SpkSegmentEvaluator::chebyshev_records(std::int64_t first,
                                                           std::int64_t count) const {
    // Subtracting first from record_count before comparing avoids overflow in first + count.
    if ((data_type_ != 2 && data_type_ != 3) || first < 0 || count < 1 ||
        count > kMaxChebyshevRecordSelection ||
        static_cast<std::uint64_t>(first) >= record_count_ ||
        static_cast<std::uint64_t>(count) > record_count_ - static_cast<std::uint64_t>(first)) {
        throw std::invalid_argument("invalid bounded Chebyshev record selection");
    }
    const std::uint64_t per_record = component_count_ * coefficient_count_;
    const std::uint64_t n = coefficient_count_;
    // The output always holds coefficients in ascending order; for example, a descending component
    // [c2, c1, c0] is copied as [c0, c1, c2].
    std::vector<double> out(static_cast<std::uint64_t>(count) * per_record);
    const double* source = coefficients_.data() + static_cast<std::uint64_t>(first) * per_record;
    // Records are contiguous and each component is n coefficients, so the selection is count *
    // component_count consecutive components.
    for (std::uint64_t c = 0; c < static_cast<std::uint64_t>(count) * component_count_; ++c) {
        const double* component = source + c * n;
        double* target = out.data() + c * n;
        for (std::uint64_t k = 0; k < n; ++k) {
            target[k] = ascending_coefficients_ ? component[k] : component[n - 1 - k];
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// ChebyshevEvaluator

ChebyshevEvaluator::ChebyshevEvaluator(double init, double intlen, std::uint64_t record_count,
                                       std::uint64_t component_count,
                                       std::uint64_t coefficient_count,
                                       std::vector<double>&& coefficients) {
    // Calls the check without the finite flag, so every coefficient is scanned.
    check_chebyshev_payload("ChebyshevEvaluator", init, intlen, record_count, component_count,
                            coefficient_count, coefficients);
    init_ = init;
    intlen_ = intlen;
    record_count_ = record_count;
    component_count_ = component_count;
    coefficient_count_ = coefficient_count;
    coefficients_ = std::move(coefficients);
}

void ChebyshevEvaluator::evaluate_state(double jd, double* out) const {
    const double t = (jd - kJ2000Jd) * kSecondsPerDay - init_;
    // The range is [0, record_count * intlen] seconds from init, both ends included. The negated
    // test also refuses NaN.
    if (!(t >= 0.0 && t <= static_cast<double>(record_count_) * intlen_)) {
        throw std::invalid_argument("ChebyshevEvaluator epoch is outside payload coverage");
    }
    std::uint64_t r = static_cast<std::uint64_t>(std::floor(t / intlen_));
    // The end of the last record belongs to the last record.
    if (r >= record_count_) {
        r = record_count_ - 1;
    }
    const double x = ((t - static_cast<double>(r) * intlen_) / intlen_) * 2.0 - 1.0;
    const double* record = coefficients_.data() + r * component_count_ * coefficient_count_;
    // Zeroed so that the slots beyond component_count come back as 0 in the six-value state.
    double values[kEvaluatorStateSize] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    // Passing false reads the coefficients in descending order. Three components still take the
    // AVX2 path when it is available.
    chebyshev_values(record, coefficient_count_, component_count_, false, x, values);
    for (std::size_t i = 0; i < kEvaluatorStateSize; ++i) {
        out[i] = values[i];
    }
}

// ---------------------------------------------------------------------------
// Type13Evaluator

Type13Evaluator::Type13Evaluator(std::vector<double>&& epochs, std::vector<double>&& states,
                                 std::uint64_t window_size) {
    // The table is validated before the vectors are moved in; on a throw the caller keeps them.
    check_type13_table("Type13Evaluator", epochs, states, window_size);
    epochs_ = std::move(epochs);
    states_ = std::move(states);
    window_size_ = window_size;
}

// Unlike the SPK segment, no coverage check runs here; the epoch goes straight to the
// interpolator.
void Type13Evaluator::evaluate_state(double jd, double* out) const {
    spk_type13_interpolate(epochs_.data(), states_.data(), epochs_.size(), window_size_, jd, out);
}

}  // namespace tavri::native
