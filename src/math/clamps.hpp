// Clamps of a cosine or a sine to [-1, 1] before acos or asin, one per NaN
// rule: rounding can carry a ratio a little past the ends, and the two differ
// only in what a NaN ratio gives. Values inside [-1, 1] (-0.0 included) come
// back unchanged; values beyond an end, infinities included, give that end.
//
// Pure functions, reentrant.
#pragma once

namespace tavri::native {

// [-1, 1], a NaN ratio counting as 1: the comparisons are written so that NaN
// fails them, !(s < 1) giving 1 before !(s > -1) is tested.
inline double clamp_unit_nan_to_one(double s) {
    if (!(s < 1.0)) s = 1.0;
    if (!(s > -1.0)) s = -1.0;
    return s;
}

// [-1, 1], a NaN ratio kept: NaN in, NaN out (the rule of std::clamp).
inline double clamp_unit_keep_nan(double s) { return s < -1.0 ? -1.0 : (1.0 < s ? 1.0 : s); }

}  // namespace tavri::native
