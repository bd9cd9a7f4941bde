// Reductions of angles to a principal range, one per contract. Each says its
// range, what happens at the ends of the range, and what non-finite input
// gives. Callers pick the one whose contract they need; a new rule gets a new
// name here, never a private copy.
#pragma once

namespace tavri::native {

// Degrees to [0, 360): x - floor(x / 360) * 360, and 0 where rounding leaves
// the result outside [0, 360) (x = -1e-20 gives 360 before the correction).
// NaN and infinite x give NaN.
double normalize_degrees(double x);

// Degrees to (-180, 180] by whole turns: 360 is subtracted while x > 180 and
// added while x <= -180, so 180 stays 180 and -180 becomes 180. Beyond 7200
// degrees x is first reduced with an exact fmod(x, 360), so the loops stay
// short; ordinary angles never reach it and keep the plain loops' results.
// NaN and infinite x give NaN.
double wrap_degrees_180(double x);

// Degrees to [-180, 180): (fmod(x + 180, 360), plus 360 when negative) - 180,
// so 180 becomes -180; -180 where the added turn lands on exactly 360 (x just
// below -180). NaN and infinite x give NaN.
double wrap_degrees_below_180(double x);

// Radians to [0, 2 pi): fmod(x, 2 pi), plus 2 pi when negative, and 0 where
// that lands on exactly 2 pi (a tiny negative x); the sum is otherwise kept
// as it rounds. NaN and infinite x give NaN.
double normalize_radians(double x);

}  // namespace tavri::native
