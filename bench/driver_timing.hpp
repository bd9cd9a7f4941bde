// Timing of native work for the benchmark drivers: the median over repeated
// runs of one batch, per item of the batch. Each run's result is kept until
// the clock has stopped (freeing a large result is not part of the work) and
// then reduced to a double that goes to a volatile sink, so that the work is
// not optimised away.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace tavri::bench {

inline volatile double sink = 0.0;

// Median over `repeats` runs of work(), in ns per item; digest(result) gives
// the double for the sink.
template <typename Work, typename Digest>
double median_ns_per_item(int repeats, std::size_t items, Work work, Digest digest) {
    std::vector<double> runs;
    for (int r = 0; r < repeats; ++r) {
        const auto start = std::chrono::steady_clock::now();
        const auto result = work();
        const auto stop = std::chrono::steady_clock::now();
        sink = sink + digest(result);
        runs.push_back(std::chrono::duration<double, std::nano>(stop - start).count() /
                       static_cast<double>(items));
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

// The same for work() that returns a double.
template <typename Work>
double median_ns_per_item(int repeats, std::size_t items, Work work) {
    return median_ns_per_item(repeats, items, work, [](double result) { return result; });
}

}  // namespace tavri::bench
