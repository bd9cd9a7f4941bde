// Dense row-major arrays of doubles handed from the argument converters to the
// native record functions.
#pragma once

#include <cstddef>
#include <vector>

namespace tavri::native {

// Element (r, c) is values[r * cols + c].
struct DoubleMatrix {
    std::vector<double> values;
    std::size_t rows = 0;
    std::size_t cols = 0;
};

// Element (i, j, k) is values[(i * mid + j) * inner + k].
struct DoubleCube {
    std::vector<double> values;
    std::size_t outer = 0;
    std::size_t mid = 0;
    std::size_t inner = 0;
};

}  // namespace tavri::native
