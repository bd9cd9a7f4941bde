/*
 * Implements the SPK kernel handle. open_spk_kernel builds the handle, which opens the file, then
 * parses the DAF catalog from that same stream, refuses any layout other than an SPK with ND = 2
 * and NI = 6, and stores the catalog in info. load_segment_evaluator serves evaluators under
 * mutex_ from segment_cache_, an unordered_map keyed by SegmentSpec; lru_ holds the same keys most
 * recently used first. Each map entry keeps an iterator to its own lru_ node, so the two
 * containers always hold the same keys. On a miss, read_segment finds the segment's summary,
 * converts its coverage, reads the payload and builds the evaluator. The position and batch
 * methods all go through load_segment_evaluator, so any segment they touch may be cached or may
 * evict another.
 */
#include "ephemeris/spk_kernel_handle.hpp"

#include <cstdlib>
#include <stdexcept>

#include "ephemeris/segment_payloads.hpp"
#include "evaluators/segment_evaluators.hpp"

namespace tavri::native {

namespace {

// Bytes are taken least significant first from the value's unsigned image, so a negative int
// hashes by its two's-complement bits; value 1 feeds the bytes 1, 0, 0, 0.
std::uint64_t fnv1a_int32(std::int32_t value) {
    constexpr std::uint64_t kOffsetBasis = 14695981039346656037ull;
    constexpr std::uint64_t kPrime = 1099511628211ull;
    auto bits = static_cast<std::uint32_t>(value);
    std::uint64_t hash = kOffsetBasis;
    for (int byte = 0; byte < 4; ++byte) {
        hash ^= bits & 0xFFu;
        hash *= kPrime;
        bits >>= 8;
    }
    return hash;
}

}  // namespace

// The shifts by 1 and 2 weight the three fields differently, so specs holding the same numbers in
// a different order, such as (5, 7, 2) and (7, 5, 2), generally hash apart.
std::size_t SegmentSpecHash::operator()(const SegmentSpec& segment) const noexcept {
    return static_cast<std::size_t>(fnv1a_int32(segment.start_i) ^ (fnv1a_int32(segment.end_i) << 1) ^
                                    (fnv1a_int32(segment.data_type) << 2));
}

std::uint64_t parse_segment_cache_limit(const char* text) {
    if (text == nullptr || *text == '\0') {
        return kDefaultSegmentCacheLimit;
    }
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    // end == text means no digit was read; a non-null *end means text follows the number, so "16 "
    // also falls back to the default. "0" parses to 0, which turns caching off.
    if (end == text || *end != '\0') {
        return kDefaultSegmentCacheLimit;
    }
    return static_cast<std::uint64_t>(value);
}

// info stays empty until open_spk_kernel fills it; if open_daf_file throws, no handle exists.
NativeSpkKernelHandle::NativeSpkKernelHandle(const std::string& kernel_path,
                                             std::uint64_t segment_cache_limit)
    : path(kernel_path), file_(open_daf_file(kernel_path)),
      segment_cache_limit_(segment_cache_limit) {}

std::shared_ptr<NativeSpkKernelHandle> open_spk_kernel(const std::string& path,
                                                       std::uint64_t segment_cache_limit) {
    // The handle is made first so the catalog is parsed from its own open stream; if the check
    // below throws, the only shared_ptr is dropped and the handle goes with it.
    auto handle = std::make_shared<NativeSpkKernelHandle>(path, segment_cache_limit);
    DafFileInfo info = parse_daf_file(handle->file_->stream());
    if ((info.locidw != "DAF/SPK" && info.locidw != "NAIF/DAF") || info.nd != 2 || info.ni != 6) {
        throw std::runtime_error("native SPK handle requires a DAF/SPK ND=2 NI=6 kernel");
    }
    handle->info = std::move(info);
    return handle;
}

// Called only from load_segment_evaluator with mutex_ held, so the shared stream is never read by
// two threads at once. The Chebyshev reader keeps the file's order (degree 0 first, reverse
// false), which is why the evaluator is told its coefficients ascend (true); the two flags must
// change together.
std::shared_ptr<SpkSegmentEvaluator> NativeSpkKernelHandle::read_segment(const SegmentSpec& segment) {
    const DafSummary& summary = find_spk_summary(info.summaries, segment.start_i, segment.end_i, segment.data_type);
    const JdCoverage coverage = spk_summary_coverage_jd(summary);
    // A failed read of another segment leaves the stream's error flags set;
    // they are cleared so that one damaged segment does not spoil later loads.
    file_->stream().clear();
    // Every data type other than 13 goes to the Chebyshev reader along with the type.
    if (segment.data_type == 13) {
        return make_type13_segment_evaluator(
            coverage, read_spk_type13_payload(file_->stream(), segment.start_i, segment.end_i, info.little_endian));
    }
    return make_chebyshev_segment_evaluator(
        coverage, segment.data_type, true,
        read_spk_chebyshev_payload(file_->stream(), segment.start_i, segment.end_i, info.little_endian, segment.data_type,
                                   false));
}

std::shared_ptr<SpkSegmentEvaluator> NativeSpkKernelHandle::load_segment_evaluator(
    std::int32_t start_i, std::int32_t end_i, std::int32_t data_type) {
    const SegmentSpec segment{start_i, end_i, data_type};
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) {
        throw std::runtime_error("native SPK kernel handle is closed");
    }
    // splice moves the node to the front without invalidating it, so the iterator stored in the
    // entry stays valid.
    if (const auto hit = segment_cache_.find(segment); hit != segment_cache_.end()) {
        lru_.splice(lru_.begin(), lru_, hit->second.position);
        return hit->second.evaluator;
    }

    // The read runs with the lock held, so other callers wait. Nothing is inserted until the
    // evaluator exists, so a failed read leaves the cache as it was.
    std::shared_ptr<SpkSegmentEvaluator> evaluator = read_segment(segment);
    if (segment_cache_limit_ == 0) {
        return evaluator;
    }
    // The key goes into lru_ first so that lru_.begin() can be stored in the entry; if emplace
    // throws, the node is removed so both containers again hold the same keys. The miss above,
    // under the same lock, means the key is not yet in the map.
    lru_.push_front(segment);
    try {
        segment_cache_.emplace(segment, CacheEntry{evaluator, lru_.begin()});
    } catch (...) {
        lru_.pop_front();
        throw;
    }
    // Evicts from the back, the least recently used. With limit 2 and two entries, a third makes
    // size 3 and the oldest is erased; the new entry sits at the front and so survives any limit
    // of at least 1. An evicted evaluator stays alive while a caller holds it.
    while (segment_cache_.size() > segment_cache_limit_) {
        segment_cache_.erase(lru_.back());
        lru_.pop_back();
    }
    return evaluator;
}

std::array<double, 3> NativeSpkKernelHandle::segment_position(const SegmentSpec& spec, double jd,
                                                             double jd2) {
    // The evaluation runs after load_segment_evaluator has released the lock, on the evaluator it
    // returned.
    const auto evaluator = load_segment_evaluator(spec.start_i, spec.end_i, spec.data_type);
    std::array<double, 3> position{};
    evaluator->position(jd, jd2, position.data());
    return position;
}

SegmentState NativeSpkKernelHandle::segment_position_and_velocity(const SegmentSpec& spec, double jd,
                                                                  double jd2) {
    const auto evaluator = load_segment_evaluator(spec.start_i, spec.end_i, spec.data_type);
    SegmentState state;
    evaluator->position_and_velocity(jd, jd2, state.position.data(), state.velocity.data());
    return state;
}

SegmentStates NativeSpkKernelHandle::batch_segment_position_and_velocity(
    const std::vector<SegmentSpec>& specs, double jd, double jd2) {
    SegmentStates out;
    out.count = specs.size();
    out.positions.resize(3 * specs.size());
    out.velocities.resize(3 * specs.size());
    // Rows are written at 3 * i, so spec i fills positions[3i .. 3i + 2] and velocities[3i .. 3i +
    // 2]; each spec can evict earlier ones when the cache is smaller than the batch.
    for (std::size_t i = 0; i < specs.size(); ++i) {
        const auto evaluator =
            load_segment_evaluator(specs[i].start_i, specs[i].end_i, specs[i].data_type);
        evaluator->position_and_velocity(jd, jd2, out.positions.data() + 3 * i,
                                         out.velocities.data() + 3 * i);
    }
    return out;
}

std::vector<double> NativeSpkKernelHandle::batch_segment_position_requests(
    const std::vector<SegmentPositionRequest>& requests) {
    std::vector<double> positions(3 * requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const SegmentPositionRequest& request = requests[i];
        const auto evaluator = load_segment_evaluator(request.spec.start_i, request.spec.end_i,
                                                      request.spec.data_type);
        evaluator->position(request.jd, request.jd2, positions.data() + 3 * i);
    }
    return positions;
}

// Evaluators already handed out keep working, as callers hold them by shared_ptr; later loads
// throw because closed_ is set.
void NativeSpkKernelHandle::close() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) {
        return;
    }
    segment_cache_.clear();
    lru_.clear();
    file_.reset();
    closed_ = true;
}

std::size_t NativeSpkKernelHandle::segment_cache_size() {
    std::lock_guard<std::mutex> lock(mutex_);
    return segment_cache_.size();
}

}  // namespace tavri::native
