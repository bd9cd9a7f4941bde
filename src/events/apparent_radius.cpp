#include "events/apparent_radius.hpp"

#include <cmath>

#include "math/constants.hpp"

namespace tavri::native {

double apparent_radius_deg(double radius_km, double distance_km, double lowest_ratio) {
    double q = radius_km / distance_km;
    // Written so that a NaN ratio (0 / 0) also takes the upper limit.
    if (!(q <= 1.0)) q = 1.0;
    if (q < lowest_ratio) q = lowest_ratio;
    return std::asin(q) * kRadToDeg;
}

}  // namespace tavri::native
