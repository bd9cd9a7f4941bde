// Geometry of the Moon's penumbral cone against the WGS-84 ellipsoid, shared
// by the azimuth searches and the clearance scanner.
//
// A shadow row describes the penumbra at one epoch: a point on the shadow axis,
// the unit axis and a linear law for the penumbral radius along the axis. A
// generator of the cone at azimuth az around the axis is the line
// X(t) = P + t D with w = cos(az) u + sin(az) v, P = plane point + radius w and
// D = axis + slope w; t is the axial coordinate of X(t). Lines meet the
// ellipsoid (x^2 + y^2) / a^2 + z^2 / b^2 = 1 through the quadratic
// A t^2 + 2 B t + C = 0 (a = 6378.137 km, b^2 = 40408299.98466144 km^2).
//
// Everything is km in one Earth-fixed cartesian frame (ITRF); azimuths are
// radians, measured from basis_u toward basis_v. Pure functions of their
// arguments: nothing is shared between threads.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "math/vec3_mat3.hpp"

namespace tavri::native {

// Below this scaled discriminant (line-parameter units squared) a line misses
// the ellipsoid; in [-1e-6, 0) it grazes it with one double root.
inline constexpr double kPenumbralGrazingTolerance = -1e-6;
// Tolerance of the unit-length and orthogonality checks of the shadow rows.
inline constexpr double kPenumbralUnitTolerance = 1e-12;
// Mean lunar radius, km: an Earth point must lie farther than this beyond the
// Moon's axial coordinate.
inline constexpr double kMoonRadiusKm = 1737.4;

// The penumbra at one epoch. Python passes it as 8 numbers in field order:
// plane point x, y, z; axis x, y, z; radius; slope.
struct PenumbralShadowRow {
    Vec3 plane_point_km;      // a point on the shadow axis, km: axial coordinate 0
    Vec3 axis;                // unit direction of the shadow axis
    double radius_km = 0.0;   // penumbral radius at axial coordinate 0, km
    double radius_slope = 0.0;  // change of the radius per km along the axis

    // Checks, first failure wins, each std::invalid_argument:
    // "penumbral shadow plane point must be finite" (x, y, z in turn),
    // "penumbral shadow axis must be finite",
    // "penumbral shadow axis must be unit length" (|x^2 + y^2 + z^2 - 1| > 1e-12
    // or not finite), "penumbral shadow cone terms must be finite" (radius or
    // slope). The signs of the radius and the slope are not checked.
    void validate() const;

    // Signed clearance of a point, km: (radius + slope h) - |d - h axis| with
    // d = p - plane point and h = axis . d; positive inside the cone. Never
    // throws (NaN in gives NaN out).
    double clearance(const Vec3& p) const;
    double clearance(double x, double y, double z) const;
};

// A shadow row with the Moon's axial coordinate and a basis of the plane
// perpendicular to the axis, which fixes the origin and sense of azimuths.
struct PenumbralShadowBasisRow {
    PenumbralShadowRow shadow;
    double axis_projection_km = 0.0;  // the Moon's axial coordinate, km
    Vec3 basis_u;                     // unit, perpendicular to the axis: azimuth 0
    Vec3 basis_v;                     // unit, perpendicular to the axis and to u: azimuth pi/2
};

// A line X(t) = P + t D against the ellipsoid. discriminant = (B^2 - A C) / A^2;
// the roots (near <= far) are set only when hit.
struct EllipsoidLineIntersection {
    double discriminant = 0.0;
    double a_coeff = 0.0;
    double b_coeff = 0.0;
    double near_root = 0.0;
    double far_root = 0.0;
    bool hit = false;
};

// Where a generator of the cone meets the Earth beyond the Moon.
struct PenumbralEnvelopeCandidate {
    double azimuth_rad = 0.0;             // the generator's azimuth in [0, 2 pi)
    std::array<double, 3> xyz_itrf_km{};  // the Earth point, km
    double latitude_deg = 0.0;            // geodetic latitude on the ellipsoid
    double longitude_deg = 0.0;           // in [-180, 180)
    double signed_half_chord_sq_km2 = 0.0;  // unclamped squared half-chord, km^2
};

// Rows from the Python layouts: 8 numbers in field order; 15 numbers ordered
// plane point (0-2), axis (3-5), axis projection (6), radius (7), slope (8),
// basis_u (9-11), basis_v (12-14).
PenumbralShadowRow penumbral_shadow_row_from_values(const std::array<double, 8>& values);
std::vector<PenumbralShadowRow> penumbral_shadow_rows_from_values(
    const std::vector<std::array<double, 8>>& values);
PenumbralShadowBasisRow penumbral_shadow_basis_row_from_values(
    const std::array<double, 15>& values);

// Checks, first failure wins, each std::invalid_argument: the shadow row's
// own checks; "penumbral shadow axis projection must be finite"; then basis_u
// completely before basis_v: "penumbral shadow basis must be finite",
// "penumbral shadow basis must be unit length", "penumbral shadow basis must
// be axis-orthogonal" (|vector . axis| > 1e-12); finally "penumbral shadow
// basis must be orthogonal" (|u . v| > 1e-12).
void validate_shadow_basis(const PenumbralShadowBasisRow& row);

// The line from point in direction (both km) against the WGS-84 ellipsoid.
// The numerator B^2 - A C is one fused multiply-add of -A and C onto the
// rounded B^2, so the limb of a grazing line keeps its sign. A scaled
// discriminant below -1e-6 misses. Throws std::runtime_error
// "ellipsoid-intersection line has no finite direction" when A <= 0 or A is
// not finite.
EllipsoidLineIntersection intersect_line_wgs84_ellipsoid(const Vec3& point, const Vec3& direction);

// Signed square of half the chord that the generator of azimuth_rad (used
// unreduced) cuts from the ellipsoid, km^2: discriminant |D|^2, positive when
// it pierces, negative when it misses, with no clamp and no grazing tolerance.
// Throws as intersect_line_wgs84_ellipsoid.
double penumbral_half_chord_sq(const PenumbralShadowBasisRow& row, double azimuth_rad);

// The Earth point of the generator of azimuth_rad (reduced to [0, 2 pi)) at
// the first ellipsoid intersection at or beyond the Moon's axial coordinate;
// none when the generator misses or meets the Earth only before the Moon.
// Throws std::runtime_error "ellipsoid-intersection line has no finite
// direction", and "penumbral generator has no physical Earth intersection
// beyond the Moon" when that intersection lies within one Moon radius
// (1737.4 km, inclusive) of the Moon's axial coordinate.
std::optional<PenumbralEnvelopeCandidate> penumbral_generator_earth_point(
    const PenumbralShadowBasisRow& row, double azimuth_rad);

// The Earth point alone (km) of penumbral_generator_earth_point, the same bits
// without the geodetic coordinates, for objectives evaluated many times per
// search. Throws as penumbral_generator_earth_point.
std::optional<Vec3> penumbral_generator_earth_xyz(const PenumbralShadowBasisRow& row,
                                                  double azimuth_rad);

}  // namespace tavri::native
