#include "time/nutation_cache.hpp"

namespace tavri::native {

NutationAngles NutationEpochCache::get(double jd_tt) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto it = entries_.find(jd_tt);
        if (it != entries_.end()) {
            return it->second;
        }
    }
    // The series is evaluated without the lock; a concurrent miss of the same
    // epoch computes the same angles, and the first insertion stays.
    const NutationAngles angles = nutation_2000r06(jd_tt);
    const std::lock_guard<std::mutex> lock(mutex_);
    return entries_.emplace(jd_tt, angles).first->second;
}

std::uint64_t NutationEpochCache::size() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
}

}  // namespace tavri::native
