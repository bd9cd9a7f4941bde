// Apparent angular radius of a sphere seen from a distance, as the occultation
// and eclipse searches test disc overlaps with it: asin(radius / distance) in
// degrees, the ratio clamped first. Pure function, reentrant.
#pragma once

namespace tavri::native {

// asin(q) in degrees with q = radius_km / distance_km limited to at most 1 (a
// ratio that is not a number counts as 1) and then to at least lowest_ratio.
// The eclipse searches pass -1, the occultation search 0.
double apparent_radius_deg(double radius_km, double distance_km, double lowest_ratio);

}  // namespace tavri::native
