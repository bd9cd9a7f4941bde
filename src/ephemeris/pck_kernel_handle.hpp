// An open binary PCK kernel of data type 2: Chebyshev series of the three
// Euler angles (radians) that orient a body-fixed frame against J2000, with an
// unbounded cache of the segment evaluators built from it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "ephemeris/daf_reader.hpp"
#include "math/vec3_mat3.hpp"

namespace tavri::native {

class SpkSegmentEvaluator;

struct PckSegmentRecord {
    std::string name;
    double start_et = 0.0;  // TDB seconds past J2000
    double stop_et = 0.0;
    std::int32_t frame_class_id = 0;
    std::int32_t reference_frame = 0;  // 1 for J2000
    std::int32_t data_type = 0;
    std::int32_t start_i = 0;
    std::int32_t end_i = 0;
};

// Frame class of the Moon's principal-axes frame, the default of the lookups.
inline constexpr std::int32_t kDefaultPckFrameClassId = 31008;

class NativePckKernelHandle {
public:
    // Opens the file by open_daf_file, whose failures pass through, and keeps
    // it open until close() (its descriptor is not inherited by child
    // processes). Reads nothing yet: open_pck_kernel parses the catalog.
    explicit NativePckKernelHandle(const std::string& path);
    NativePckKernelHandle(const NativePckKernelHandle&) = delete;
    NativePckKernelHandle& operator=(const NativePckKernelHandle&) = delete;

    // (first start, last stop) of the class's segments, Julian dates TDB.
    std::array<double, 2> coverage(std::int32_t frame_class_id) const;

    // The Euler angles (a1, a2, a3) in radians at a Julian date TDB.
    std::array<double, 3> euler_angles(double jd_tdb, std::int32_t frame_class_id);

    // rot_z(a3) x rot_x(a2) x rot_z(a1) of the Euler angles: J2000 to body-fixed.
    Mat3 rotation_matrix(double jd_tdb, std::int32_t frame_class_id);

    // Empties the cache and closes the file; a second call does nothing.
    void close();
    std::size_t segment_cache_size();

    const std::string path;
    DafFileInfo info;
    std::vector<PckSegmentRecord> segments;  // one per summary, file order

private:
    std::shared_ptr<SpkSegmentEvaluator> segment_evaluator(const PckSegmentRecord& record);

    std::unique_ptr<RegularFile> file_;  // null once closed
    std::mutex mutex_;  // guards file_, closed_ and segment_cache_
    bool closed_ = false;
    // Keyed by start_i in the high 32 bits and end_i (as unsigned) in the low.
    std::unordered_map<std::uint64_t, std::shared_ptr<SpkSegmentEvaluator>> segment_cache_;

    friend std::shared_ptr<NativePckKernelHandle> open_pck_kernel(const std::string&);
};

// Opens a PCK kernel (LOCIDW "DAF/PCK", ND = 2, NI = 5) of type 2 segments
// relative to J2000; the messages of open_daf_file for a file that cannot be
// opened.
std::shared_ptr<NativePckKernelHandle> open_pck_kernel(const std::string& path);

}  // namespace tavri::native
