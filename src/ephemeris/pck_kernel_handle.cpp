/*
 * Implements the PCK kernel handle. open_pck_kernel opens the file, parses the DAF catalog, and
 * checks it into segment records. euler_angles picks the segment covering an epoch, builds or
 * reuses a cached Chebyshev evaluator for it, and evaluates three Euler angles, which
 * rotation_matrix composes into a rotation. Epochs arrive as Julian dates TDB and are compared
 * with segment bounds in seconds past J2000. The file stream and the evaluator cache are shared
 * under one mutex. After close, the catalog and segments still answer coverage queries, but
 * building an evaluator throws.
 */
#include "ephemeris/pck_kernel_handle.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "ephemeris/segment_payloads.hpp"
#include "evaluators/segment_evaluators.hpp"
#include "math/constants.hpp"

namespace tavri::native {

namespace {

// For start_i 1 and end_i 100 the key is 0x0000000100000064. Casting through uint32 stops a
// negative value from sign-extending into the high half.
std::uint64_t cache_key(const PckSegmentRecord& record) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(record.start_i)) << 32) |
           static_cast<std::uint32_t>(record.end_i);
}

// 86400 seconds is one day, so 43200 s is half a day after kJ2000Jd.
double et_to_jd(double seconds) { return seconds / kSecondsPerDay + kJ2000Jd; }

}  // namespace

NativePckKernelHandle::NativePckKernelHandle(const std::string& kernel_path)
    : path(kernel_path), file_(open_daf_file(kernel_path)) {}

std::shared_ptr<NativePckKernelHandle> open_pck_kernel(const std::string& path) {
    // The handle owns the open file from here on, so a throw below destroys the handle and closes
    // the file.
    auto handle = std::make_shared<NativePckKernelHandle>(path);
    DafFileInfo info = parse_daf_file(handle->file_->stream());
    // ND = 2 and NI = 5 guarantee that dc has two entries and ic has five, so the indexing below
    // stays in range.
    if (info.locidw != "DAF/PCK" || info.nd != 2 || info.ni != 5) {
        throw std::runtime_error("PCK catalog requires a DAF/PCK ND=2 NI=5 kernel");
    }
    std::vector<PckSegmentRecord> segments;
    segments.reserve(info.summaries.size());
    for (const DafSummary& summary : info.summaries) {
        // The integer components are taken in the order frame class, reference frame, data type,
        // start_i, end_i.
        PckSegmentRecord record{summary.name, summary.dc[0], summary.dc[1], summary.ic[0],
                                summary.ic[1], summary.ic[2], summary.ic[3], summary.ic[4]};
        if (!std::isfinite(record.start_et) || !std::isfinite(record.stop_et) ||
            record.start_et > record.stop_et || record.start_i < 1 ||
            record.end_i < record.start_i) {
            throw std::runtime_error("PCK descriptor metadata is invalid");
        }
        segments.push_back(std::move(record));
    }
    // This also covers a file whose FWARD is 0.
    if (segments.empty()) {
        throw std::runtime_error("PCK kernel contains no segments");
    }
    // Type and frame are checked only after every descriptor's bounds pass, so malformed metadata
    // is reported first.
    for (const PckSegmentRecord& record : segments) {
        if (record.data_type != 2) {
            throw std::runtime_error("only PCK type 2 segments are supported");
        }
        if (record.reference_frame != 1) {
            throw std::runtime_error("PCK segment inertial frame must be J2000 (frame 1)");
        }
    }
    handle->info = std::move(info);
    handle->segments = std::move(segments);
    return handle;
}

// The result spans the earliest start to the latest stop, including any gap between segments. An
// absent class throws invalid_argument.
std::array<double, 2> NativePckKernelHandle::coverage(std::int32_t frame_class_id) const {
    bool found = false;
    double first = std::numeric_limits<double>::infinity();
    double last = -std::numeric_limits<double>::infinity();
    for (const PckSegmentRecord& record : segments) {
        if (record.frame_class_id != frame_class_id) {
            continue;
        }
        found = true;
        first = std::min(first, record.start_et);
        last = std::max(last, record.stop_et);
    }
    if (!found) {
        throw std::invalid_argument("PCK frame class ID is not present in the kernel");
    }
    return {et_to_jd(first), et_to_jd(last)};
}

std::shared_ptr<SpkSegmentEvaluator> NativePckKernelHandle::segment_evaluator(
    const PckSegmentRecord& record) {
    // The lock covers both the cache lookup and the seek-and-read. Two threads therefore never
    // interleave reads of the stream, and a second request for the same segment waits and then
    // hits the cache.
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) {
        throw std::runtime_error("native PCK kernel handle is closed");
    }
    const std::uint64_t key = cache_key(record);
    if (const auto hit = segment_cache_.find(key); hit != segment_cache_.end()) {
        return hit->second;
    }
    // A failed read leaves the stream's error flags set; clear them so that a
    // damaged segment does not spoil later reads of good ones.
    file_->stream().clear();
    const JdCoverage coverage{et_to_jd(record.start_et), et_to_jd(record.stop_et)};
    auto evaluator = make_chebyshev_segment_evaluator(
        coverage, 2, true,
        read_spk_chebyshev_payload(file_->stream(), record.start_i, record.end_i, info.little_endian, 2, false));
    // A read that throws caches nothing, so a later call retries the segment.
    segment_cache_.emplace(key, evaluator);
    return evaluator;
}

std::array<double, 3> NativePckKernelHandle::euler_angles(double jd_tdb,
                                                          std::int32_t frame_class_id) {
    if (!std::isfinite(jd_tdb)) {
        throw std::invalid_argument("PCK evaluation epoch must be finite JD TDB");
    }
    // This is the inverse of et_to_jd, giving seconds past J2000 to compare with the segment
    // bounds.
    const double et = (jd_tdb - kJ2000Jd) * kSecondsPerDay;
    const PckSegmentRecord* chosen = nullptr;
    // The last segment in file order that covers the epoch wins, as in CSPICE.
    for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
        // Both bounds are inclusive, so an epoch on a boundary shared by two segments takes the
        // later one.
        if (it->frame_class_id == frame_class_id && it->start_et <= et && et <= it->stop_et) {
            chosen = &*it;
            break;
        }
    }
    if (chosen == nullptr) {
        throw std::out_of_range("PCK epoch is outside descriptor coverage");
    }
    const std::shared_ptr<SpkSegmentEvaluator> evaluator = segment_evaluator(*chosen);
    std::array<double, 3> angles{};
    // The evaluator's three position components are the angles; jd2 is 0 because the epoch arrives
    // as one Julian date.
    evaluator->position(jd_tdb, 0.0, angles.data());
    for (const double angle : angles) {
        if (!std::isfinite(angle)) {
            throw std::runtime_error("PCK type 2 evaluation produced non-finite Euler angles");
        }
    }
    return angles;
}

Mat3 NativePckKernelHandle::rotation_matrix(double jd_tdb, std::int32_t frame_class_id) {
    const std::array<double, 3> a = euler_angles(jd_tdb, frame_class_id);
    // a1 is applied first about z, then a2 about x, then a3 about z in the next line.
    const Mat3 p = Mat3::mul_mat(Mat3::rot_x(a[1]), Mat3::rot_z(a[0]));
    return Mat3::mul_mat(Mat3::rot_z(a[2]), p);
}

void NativePckKernelHandle::close() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) {
        return;
    }
    segment_cache_.clear();
    // Resetting the pointer closes the file. Later evaluator builds throw on closed_.
    file_.reset();
    closed_ = true;
}

std::size_t NativePckKernelHandle::segment_cache_size() {
    // Locked because another thread may be inserting into the cache.
    std::lock_guard<std::mutex> lock(mutex_);
    return segment_cache_.size();
}

}  // namespace tavri::native
