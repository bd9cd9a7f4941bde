// A strict weak order of doubles for sorts: numbers in their order, every NaN
// after every number and equivalent to every other NaN (as -0.0 is to 0.0),
// so that no input can lead a sort astray.
//
// Pure function, reentrant.
#pragma once

#include <cmath>

namespace tavri::native {

// a before b: a is a number and b is NaN or greater than a.
inline bool nan_last_less(double a, double b) { return !std::isnan(a) && (std::isnan(b) || a < b); }

}  // namespace tavri::native
