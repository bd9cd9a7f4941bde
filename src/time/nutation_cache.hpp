// A caller-owned cache of nutation by epoch, for computations that revisit
// the same epochs many times (a whole batch, a visibility search, or several
// calls that share one cache object).
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "time/nutation.hpp"

namespace tavri::native {

class NutationEpochCache {
public:
    NutationEpochCache() = default;
    NutationEpochCache(const NutationEpochCache&) = delete;
    NutationEpochCache& operator=(const NutationEpochCache&) = delete;

    // Nutation at a Julian date TT, radians: the stored angles when the epoch
    // was seen before (keys compare with ==: 0.0 and -0.0 are one epoch, NaN is
    // never found), else nutation_2000r06(jd_tt), stored under the epoch. The
    // mutex is held only for the lookup and the insertion; when two threads
    // miss one epoch the first insertion stays. Entries are never evicted and
    // are not tied to the series that computed them. Throws what
    // nutation_2000r06 throws.
    NutationAngles get(double jd_tt);

    // Number of stored epochs.
    std::uint64_t size() const;

private:
    mutable std::mutex mutex_;
    std::unordered_map<double, NutationAngles> entries_;
};

}  // namespace tavri::native
