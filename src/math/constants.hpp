// Constants shared across the module, with their units.
#pragma once

namespace tavri::native {

// Pi, and degrees and radians as the module converts them.
inline constexpr double kPi = 3.141592653589793;
inline constexpr double kDegToRad = 0.017453292519943295;  // pi / 180
inline constexpr double kRadToDeg = 57.29577951308232;     // 180 / pi
inline constexpr double kArcsecondsToRadians = 4.84813681109536e-6;  // pi / 648000
inline constexpr double kTwoPi = 6.283185307179586;

// J2000.0 as a Julian date, and seconds per day.
inline constexpr double kJ2000Jd = 2451545.0;
inline constexpr double kSecondsPerDay = 86400.0;
inline constexpr double kDaysPerJulianCentury = 36525.0;

// WGS-84 ellipsoid.
inline constexpr double kWgs84SemiMajorAxisKm = 6378.137;
inline constexpr double kWgs84SemiMajorAxisSquaredKm2 = 40680631.59076899;
inline constexpr double kWgs84FirstEccentricitySquared = 0.0066943799901413165;
inline constexpr double kWgs84SemiMinorAxisSquaredKm2 = 40408299.98466144;
inline constexpr double kWgs84OneMinusEccentricitySquared = 0.9933056200098587;  // b^2 / a^2

// The astronomical unit, km (IAU 2012).
inline constexpr double kAstronomicalUnitKm = 149597870.7;

// Speed of light in the three forms the program uses.
inline constexpr double kLightTimeDaysPerAu = 0.005775518331436996;  // light-time solver
inline constexpr double kInverseLightSpeedDaysPerKm = 3.860695546274908e-11;  // aberration
inline constexpr double kLightSpeedKmPerDay = 25902068371.199997;  // planetary light time

}  // namespace tavri::native
