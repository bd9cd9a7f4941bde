// Timing of native work for the benchmark drivers: the median over repeated
// runs of one batch, per item of the batch. Each run's result goes to a
// volatile sink after the clock stops, so that the work is not optimised
// away.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace tavri::bench {

inline volatile double sink = 0.0;

// Median over `repeats` runs of work(), which returns a double, in ns per item.
template <typename Work>
double median_ns_per_item(int repeats, std::size_t items, Work work) {
    std::vector<double> runs;
    for (int r = 0; r < repeats; ++r) {
        const auto start = std::chrono::steady_clock::now();
        const double result = work();
        const auto stop = std::chrono::steady_clock::now();
        sink = sink + result;
        runs.push_back(std::chrono::duration<double, std::nano>(stop - start).count() /
                       static_cast<double>(items));
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

}  // namespace tavri::bench
