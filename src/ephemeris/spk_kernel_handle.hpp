// An open SPK kernel: its file, its catalog, and a bounded least-recently-used
// cache of the segment evaluators built from it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "ephemeris/daf_reader.hpp"

namespace tavri::native {

class SpkSegmentEvaluator;

// One SPK segment, named by the word addresses of its payload and its type.
struct SegmentSpec {
    std::int32_t start_i = 0;
    std::int32_t end_i = 0;
    std::int32_t data_type = 0;

    bool operator==(const SegmentSpec&) const = default;
};

// H(start_i) ^ (H(end_i) << 1) ^ (H(data_type) << 2), with H the 64-bit FNV-1a
// hash of an int's four bytes, least significant first.
struct SegmentSpecHash {
    std::size_t operator()(const SegmentSpec& spec) const noexcept;
};

// One request of a batch of positions: a segment and the epoch jd + jd2
// (Julian date TDB, split as the segment evaluator takes it).
struct SegmentPositionRequest {
    SegmentSpec spec;
    double jd = 0.0;
    double jd2 = 0.0;
};

// Position (km) and velocity (km per day) of one segment at one epoch.
struct SegmentState {
    std::array<double, 3> position{};
    std::array<double, 3> velocity{};
};

// Positions and velocities of `count` segments, each count x 3, row-major.
struct SegmentStates {
    std::vector<double> positions;
    std::vector<double> velocities;
    std::size_t count = 0;
};

// Default number of evaluators a handle keeps.
inline constexpr std::uint64_t kDefaultSegmentCacheLimit = 16;

// The cache limit that the text of TAVRI_NATIVE_SEGMENT_CACHE_MAX gives: null
// or empty gives 16; otherwise strtoull's reading of the whole text (leading
// white space and a sign allowed, a minus negating modulo 2^64, overflow giving
// 2^64 - 1), or 16 when no digit was read or anything follows the number.
std::uint64_t parse_segment_cache_limit(const char* text);

class NativeSpkKernelHandle {
public:
    // Opens the file by open_daf_file, whose failures pass through, and keeps
    // it open until close() (its descriptor is not inherited by child
    // processes). Reads nothing yet: open_spk_kernel parses the catalog.
    NativeSpkKernelHandle(const std::string& path, std::uint64_t segment_cache_limit);
    NativeSpkKernelHandle(const NativeSpkKernelHandle&) = delete;
    NativeSpkKernelHandle& operator=(const NativeSpkKernelHandle&) = delete;

    // The shared evaluator of segment (start_i, end_i, data_type): from the
    // cache, or read from the kernel and cached. Takes the handle mutex; safe
    // from any thread, with or without the interpreter lock.
    std::shared_ptr<SpkSegmentEvaluator> load_segment_evaluator(std::int32_t start_i,
                                                                std::int32_t end_i,
                                                                std::int32_t data_type);

    // The uncached position, or position and velocity, of a segment at jd +
    // jd2 (SpkSegmentEvaluator::position and position_and_velocity) through
    // the evaluator load_segment_evaluator gives; the failures of both pass
    // through.
    std::array<double, 3> segment_position(const SegmentSpec& spec, double jd, double jd2);
    SegmentState segment_position_and_velocity(const SegmentSpec& spec, double jd, double jd2);

    // segment_position_and_velocity of every spec in order at one epoch, and
    // segment_position of every request in order (positions count x 3). The
    // first failure ends the batch.
    SegmentStates batch_segment_position_and_velocity(const std::vector<SegmentSpec>& specs,
                                                      double jd, double jd2);
    std::vector<double> batch_segment_position_requests(
        const std::vector<SegmentPositionRequest>& requests);

    // Empties the cache and closes the file; a second call does nothing.
    void close();
    std::size_t segment_cache_size();
    std::uint64_t segment_cache_limit() const { return segment_cache_limit_; }

    // The catalog read at opening, never changed afterwards.
    const std::string path;
    DafFileInfo info;

private:
    struct CacheEntry {
        std::shared_ptr<SpkSegmentEvaluator> evaluator;
        std::list<SegmentSpec>::iterator position;
    };

    std::shared_ptr<SpkSegmentEvaluator> read_segment(const SegmentSpec& spec);

    std::unique_ptr<RegularFile> file_;  // null once closed
    std::mutex mutex_;  // guards file_, closed_, lru_ and segment_cache_
    bool closed_ = false;
    const std::uint64_t segment_cache_limit_;
    std::list<SegmentSpec> lru_;  // most recently used first
    std::unordered_map<SegmentSpec, CacheEntry, SegmentSpecHash> segment_cache_;

    friend std::shared_ptr<NativeSpkKernelHandle> open_spk_kernel(const std::string&,
                                                                  std::uint64_t);
};

// Opens an SPK kernel (LOCIDW "DAF/SPK" or "NAIF/DAF", ND = 2, NI = 6) and
// parses its catalog; the messages of open_daf_file for a file that cannot be
// opened. The cache limit is passed in: the Python binding reads
// it from the environment while it holds the interpreter lock.
std::shared_ptr<NativeSpkKernelHandle> open_spk_kernel(const std::string& path,
                                                       std::uint64_t segment_cache_limit);

}  // namespace tavri::native
