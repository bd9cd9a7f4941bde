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

// Degrees to (-180, 180] through one floor reduction: y = x - floor(x / 360)
// * 360, then y - 360 when y > 180, else y. Unlike wrap_degrees_180 the
// result is rounded through [0, 360), so an angle just below 0 can come back
// as 0 (-1e-20 reduces to 360, which gives 0). NaN and infinite x give NaN.
double wrap_degrees_180_by_floor(double x);

}  // namespace tavri::native
