// Reductions of angles to a principal range, one per contract. Each says its
// range, what happens at the ends of the range, and what non-finite input
// gives. Callers pick the one whose contract they need; a new rule gets a new
// name here, never a private copy. The formulas are part of the results: two
// reductions that agree on paper differ in the last bit or at the ends.
//
// Pure functions, reentrant.
#pragma once

namespace tavri::native {

// Degrees to [0, 360): x - floor(x / 360) * 360, and 0 where rounding leaves
// the result outside [0, 360) (x = -1e-20 gives 360 before the correction).
// NaN and infinite x give NaN.
double normalize_degrees(double x);

// Degrees by x - 360 floor(x / 360), with 0 where rounding gives 360 or more;
// a result below 0 is kept as it is. It only arises where the floor form
// itself fails: x a negative subnormal whose quotient x / 360 rounds to -0
// (the result is x), or |x| beyond about 2^53, where 360 floor(x / 360) is
// rounded. NaN and infinite x give NaN.
double floor_reduce_degrees(double x);

// Degrees in [-360, 360) to [0, 360) by one turn: x + 360 when x < 0, else x
// unchanged (so -0.0 stays -0.0), then 0 wherever the result is 360 or more:
// a sum that rounds to 360, and also any x of 360 or more (360, 1e300 and +inf
// give 0). Only for inputs within one turn of the range, such as an atan2 in
// degrees. NaN gives NaN; -inf gives -inf.
double add_turn_if_negative_degrees(double x);

// Degrees to (-180, 180] by whole turns: 360 is subtracted while x > 180 and
// added while x <= -180, so 180 stays 180 and -180 becomes 180. Beyond 7200
// degrees x is first reduced with an exact fmod(x, 360), so the loops stay
// short; ordinary angles never reach it and keep the plain loops' results.
// NaN and infinite x give NaN.
double wrap_degrees_180(double x);

// Degrees to [-180, 180) the short way round: fmod(x + 540, 360), plus 360
// when negative, minus 180. 180 gives -180 and -180 stays -180. The range is
// exactly [-180, 180): a negative remainder of x + 540 is at least 2^-43 in
// size, and 360 minus it is a double. The sum x + 540 is rounded, so beyond
// about 2^53 the half turn is lost. NaN and infinite x give NaN.
double wrap_degrees_short_way(double x);

// Offset of x (degrees) from the nearest multiple of 30, in (-15, 15]:
// r = fmod(x, 30), then r - 30 when r > 15, then r + 30 when r <= -15. A
// multiple of 30 plus 15 gives 15. NaN and infinite x give NaN.
double offset_from_nearest_30_degrees(double x);

// Radians by x - 2 pi floor(x / 2 pi), uncorrected: [0, 2 pi) up to rounding,
// which may give 2 pi or a value just below 0 at the ends; for large |x| the
// product 2 pi floor(x / 2 pi) is rounded and the result leaves the range
// (about 2^47 gives -0.015625, 1.7e16 gives -2). NaN and infinite x give NaN.
double floor_reduce_radians(double x);

// Radians to [0, 2 pi] by fmod(x, 2 pi) (exact), plus 2 pi when negative; a
// tiny negative remainder plus 2 pi may round to 2 pi. NaN and infinite x give
// NaN.
double fmod_reduce_radians(double x);

// Degrees to [-180, 180): (fmod(x + 180, 360), plus 360 when negative) - 180,
// so 180 becomes -180; -180 where the added turn lands on exactly 360 (x just
// below -180). NaN and infinite x give NaN.
double wrap_degrees_below_180(double x);

// Radians to [0, 2 pi): fmod(x, 2 pi), plus 2 pi when negative, and 0 where
// that lands on exactly 2 pi (a tiny negative x); the sum is otherwise kept
// as it rounds. NaN and infinite x give NaN.
double normalize_radians(double x);

// Degrees to (-180, 180] through one floor reduction: y = x - floor(x / 360)
// * 360, then y - 360 when y > 180, else y. Unlike wrap_degrees_180 the
// result is rounded through [0, 360), so an angle just below 0 can come back
// as 0 (-1e-20 reduces to 360, which gives 0). Beyond about 2^53 the floor
// product is rounded and the result may leave the range (4e18 gives -512).
// NaN and infinite x give NaN.
double wrap_degrees_180_by_floor(double x);

// Degrees in [-360, 360) to [0, 360] by one turn: x + 360 when x < 0, else x,
// with no correction, so a negative x within 2^-45 of 0 gives exactly 360
// (add_turn_if_negative_degrees would give 0). The lunar-limb filters and the
// sky-plane projection take their position angles from atan2 with it. NaN
// gives NaN.
double add_turn_if_negative_closed_degrees(double x);

// Degrees to [0, 360) by the exact remainder a = fmod(x, 360): 360 is added
// to a negative a, then subtracted again when the sum is 360 or more, so a
// remainder just below 0 (within 2^-45) gives 0. Unlike normalize_degrees it
// is exact for every finite x. The lunar-limb maxima reduce position angles
// with it. NaN and infinite x give NaN.
double normalize_pa_deg(double x);

// Degrees to [-180, 180] by the remainder m = fmod(x + 180, 360), uncorrected:
// (m + 360 when m < 0, else m) - 180. Where m is negative but so small that
// m + 360 rounds to 360 the result is 180 (x = -180 - 2^-45, the double just
// below -180, gives 180 where wrap_degrees_below_180 gives -180); the range is
// otherwise [-180, 180). The lunar limb's bulk longitude reduction. NaN and
// infinite x give NaN.
double fmod_reduce_degrees_below_180(double x);

// Degrees by the floor form alone: x - 360 floor(x / 360), with no correction,
// so the range is [0, 360] (x = -1e-20 gives exactly 360, and rounding can
// leave a tiny negative value); beyond about 2^53 the floor product is rounded
// and the result may lie far outside (4e18 gives -512, 4.1e18 gives 512).
// Rules that fix this bare form (house cusps)
// use it; everything else wants normalize_degrees. NaN and infinite x give NaN.
double floor_reduce_degrees_uncorrected(double x);

// Angular distance in degrees folded to [0, 180]: d = normalize_degrees(|x - y|),
// then 360 - d when d > 180.
double angular_distance_degrees(double x, double y);

// The same fold over floor_reduce_degrees_uncorrected(|x - y|). For |x - y|
// below about 2^53 degrees the floor form already lies in [0, 360) and the
// result equals angular_distance_degrees; beyond it, where the floor form
// rounds outside [0, 360), the fold gives 0 or a negative value where
// angular_distance_degrees gives 0.
double floor_angular_distance_degrees(double x, double y);

// Degrees to [-180, 180) through normalize_degrees: y = normalize_degrees(x),
// then y - 360 when y >= 180. 180 and -180 both give -180, and a tiny
// negative x that normalize_degrees takes to 0 gives 0; a tiny positive x is
// kept (1e-20 stays 1e-20, where wrap_degrees_below_180, which rounds x + 180
// first, gives 0). The harmogram orb function measures the distance of a
// sample from an aspect with it. NaN and infinite x give NaN.
double normalize_degrees_below_180(double x);

// Degrees to [0, 360) as normalize_degrees, then 0 where the result lies
// within 1e-12 of 360 (|y - 360| < 1e-12): an angle a rounding short of a
// whole turn reads 0, so the largest result is about 360 - 1e-12. Harmonic
// phases are reported with it. NaN and infinite x give NaN.
double normalize_degrees_snap_360(double x);

// Radians to [-pi, pi) up to rounding at the ends, through the floor form
// uncorrected: floor_reduce_radians(x + pi) - pi. The sum x + pi is rounded
// first (pi itself gives -pi, and so does the double just below it), and the
// floor form may round to 2 pi or to just below 0, so the double just below
// -pi gives pi and a result may lie just below -pi; beyond about 2^53 the
// floor product itself rounds. The Placidus iteration measures right ascensions from its
// base with it. NaN and infinite x give NaN.
double floor_reduce_radians_below_pi(double x);

// Radians to [-pi, pi] by the exact remainder: fmod_reduce_radians(x + pi) -
// pi. The sum x + pi is rounded first (pi and the double just below it give
// -pi); a tiny negative remainder plus 2 pi may round to 2 pi, so the double
// just below -pi gives pi. Exact in the remainder for every finite x. The
// penumbral limb search measures a root from the maximum with it. NaN and
// infinite x give NaN.
double fmod_reduce_radians_below_pi(double x);

// Radians folded to [0, pi] about 0 through the floor form: s =
// floor_reduce_radians(x), then 2 pi - s when s > pi. A floor form that
// rounds to 2 pi gives 0, and one just below 0 is kept as it is. The
// Placidus frame takes the semi-arc of the ascendant from the difference of
// right ascensions with it. NaN and infinite x give NaN.
double floor_fold_radians_to_pi(double x);

// |x - y| folded once at 180 without any reduction: d = |x - y|, then 360 - d
// when d > 180. Only for x and y within a turn of each other: a distance
// beyond 360 gives a negative value (an infinite one gives -inf). The
// lunar-limb position-angle filters compare angles with it, the target not
// reduced. NaN gives NaN.
double unreduced_angular_distance_degrees(double x, double y);

}  // namespace tavri::native
