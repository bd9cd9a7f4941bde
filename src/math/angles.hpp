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

// Degrees by the floor form alone: x - 360 floor(x / 360), with no correction,
// so the range is [0, 360] (x = -1e-20 gives exactly 360, and rounding can
// leave a tiny negative value). Rules that fix this bare form (house cusps)
// use it; everything else wants normalize_degrees. NaN and infinite x give NaN.
double floor_reduce_degrees(double x);

// Radians by the floor form alone: x - 2 pi floor(x / 2 pi), with no
// correction, in [0, 2 pi] as floor_reduce_degrees. NaN and infinite x give NaN.
double floor_reduce_radians(double x);

// Angular distance in degrees folded to [0, 180]: d = normalize_degrees(|x - y|),
// then 360 - d when d > 180.
double angular_distance_degrees(double x, double y);

// The same fold over floor_reduce_degrees(|x - y|); it can give a tiny
// negative value (or 0 for 360) where angular_distance_degrees gives 0.
double floor_angular_distance_degrees(double x, double y);

}  // namespace tavri::native
