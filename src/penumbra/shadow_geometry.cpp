/*
 * Builds the lines of the penumbral cone from a basis row and meets them with the WGS-84 ellipsoid
 * through one scaled quadratic. From that it derives a generator's signed squared half-chord and
 * its Earth point beyond the Moon with geodetic coordinates. generator_at feeds
 * ellipsoid_quadratic, which both intersect_line_wgs84_ellipsoid and penumbral_half_chord_sq use.
 * generator_earth_hit picks the root that both public Earth-point functions share. The row checks,
 * the clearance and the array conversions stand apart from that path.
 */
#include "penumbra/shadow_geometry.hpp"

#include <cmath>
#include <stdexcept>

#include "math/angles.hpp"
#include "math/constants.hpp"

namespace tavri::native {

namespace {

constexpr double kA2 = kWgs84SemiMajorAxisSquaredKm2;
constexpr double kB2 = kWgs84SemiMinorAxisSquaredKm2;

bool finite3(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A generator X(t) = point + t direction of the cone.
struct Generator {
    Vec3 point;
    Vec3 direction;
};

// For a validated basis, w is a unit vector perpendicular to the axis, so axis . (P - plane point)
// = 0 and axis . D = 1, and t is exactly the axial coordinate of X(t). At azimuth 0, w = basis_u;
// at pi/2, w = basis_v.
Generator generator_at(const PenumbralShadowBasisRow& row, double azimuth_rad) {
    const double c = std::cos(azimuth_rad);
    const double s = std::sin(azimuth_rad);
    const Vec3 w{c * row.basis_u.x + s * row.basis_v.x, c * row.basis_u.y + s * row.basis_v.y,
                 c * row.basis_u.z + s * row.basis_v.z};
    const PenumbralShadowRow& sh = row.shadow;
    return Generator{
        Vec3{sh.plane_point_km.x + sh.radius_km * w.x, sh.plane_point_km.y + sh.radius_km * w.y,
             sh.plane_point_km.z + sh.radius_km * w.z},
        Vec3{sh.axis.x + sh.radius_slope * w.x, sh.axis.y + sh.radius_slope * w.y,
             sh.axis.z + sh.radius_slope * w.z}};
}

// The roots are (-B +- sqrt(B^2 - A C)) / A, so discriminant = (B^2 - A C) / A^2 is the square of
// half their distance in t.
struct ScaledQuadratic {
    double a = 0.0;
    double b = 0.0;
    double discriminant = 0.0;
};

ScaledQuadratic ellipsoid_quadratic(const Vec3& p, const Vec3& d) {
    const double a = (d.x * d.x + d.y * d.y) / kA2 + d.z * d.z / kB2;
    // Written as !(a > 0) so that a NaN A also throws; a zero direction gives A = 0.
    if (!(a > 0.0) || !std::isfinite(a)) {
        throw std::runtime_error("ellipsoid-intersection line has no finite direction");
    }
    const double b = (p.x * d.x + p.y * d.y) / kA2 + p.z * d.z / kB2;
    const double c = (p.x * p.x + p.y * p.y) / kA2 + p.z * p.z / kB2 - 1.0;
    // One rounding for B^2 - A C after the rounded B^2: near a limb the two
    // terms nearly cancel and a separately rounded A C would decide the sign.
    const double numerator = std::fma(-a, c, b * b);
    return ScaledQuadratic{a, b, numerator / (a * a)};
}

}  // namespace

void PenumbralShadowRow::validate() const {
    if (!finite3(plane_point_km)) {
        throw std::invalid_argument("penumbral shadow plane point must be finite");
    }
    if (!finite3(axis)) {
        throw std::invalid_argument("penumbral shadow axis must be finite");
    }
    const double s = dot(axis, axis);
    if (!std::isfinite(s) || std::fabs(s - 1.0) > kPenumbralUnitTolerance) {
        throw std::invalid_argument("penumbral shadow axis must be unit length");
    }
    if (!std::isfinite(radius_km) || !std::isfinite(radius_slope)) {
        throw std::invalid_argument("penumbral shadow cone terms must be finite");
    }
}

double PenumbralShadowRow::clearance(const Vec3& p) const {
    const Vec3 d{p.x - plane_point_km.x, p.y - plane_point_km.y, p.z - plane_point_km.z};
    // Example: plane point at the origin, axis z, radius 10, slope 0, p = (3, 4, 5): h = 5, offset
    // (3, 4, 0) of length 5, clearance 10 - 5 = 5.
    const double h = dot(axis, d);
    const Vec3 offset{d.x - h * axis.x, d.y - h * axis.y, d.z - h * axis.z};
    return (radius_km + radius_slope * h) - offset.norm();
}

double PenumbralShadowRow::clearance(double x, double y, double z) const {
    return clearance(Vec3{x, y, z});
}

PenumbralShadowRow penumbral_shadow_row_from_values(const std::array<double, 8>& v) {
    return PenumbralShadowRow{Vec3{v[0], v[1], v[2]}, Vec3{v[3], v[4], v[5]}, v[6], v[7]};
}

std::vector<PenumbralShadowRow> penumbral_shadow_rows_from_values(
    const std::vector<std::array<double, 8>>& values) {
    std::vector<PenumbralShadowRow> rows;
    rows.reserve(values.size());
    for (const auto& v : values) {
        rows.push_back(penumbral_shadow_row_from_values(v));
    }
    return rows;
}

PenumbralShadowBasisRow penumbral_shadow_basis_row_from_values(const std::array<double, 15>& v) {
    // The 15-number layout puts the axis projection at index 6, between the axis and the radius.
    // Radius and slope therefore sit at 7 and 8 here, but at 6 and 7 in the 8-number layout.
    return PenumbralShadowBasisRow{
        PenumbralShadowRow{Vec3{v[0], v[1], v[2]}, Vec3{v[3], v[4], v[5]}, v[7], v[8]}, v[6],
        Vec3{v[9], v[10], v[11]}, Vec3{v[12], v[13], v[14]}};
}

void validate_shadow_basis(const PenumbralShadowBasisRow& row) {
    row.shadow.validate();
    if (!std::isfinite(row.axis_projection_km)) {
        throw std::invalid_argument("penumbral shadow axis projection must be finite");
    }
    for (const Vec3* basis : {&row.basis_u, &row.basis_v}) {
        if (!finite3(*basis)) {
            throw std::invalid_argument("penumbral shadow basis must be finite");
        }
        if (std::fabs(dot(*basis, *basis) - 1.0) > kPenumbralUnitTolerance) {
            throw std::invalid_argument("penumbral shadow basis must be unit length");
        }
        if (std::fabs(dot(*basis, row.shadow.axis)) > kPenumbralUnitTolerance) {
            throw std::invalid_argument("penumbral shadow basis must be axis-orthogonal");
        }
    }
    if (std::fabs(dot(row.basis_u, row.basis_v)) > kPenumbralUnitTolerance) {
        throw std::invalid_argument("penumbral shadow basis must be orthogonal");
    }
}

EllipsoidLineIntersection intersect_line_wgs84_ellipsoid(const Vec3& point, const Vec3& direction) {
    const ScaledQuadratic q = ellipsoid_quadratic(point, direction);
    EllipsoidLineIntersection out;
    out.discriminant = q.discriminant;
    out.a_coeff = q.a;
    out.b_coeff = q.b;
    if (q.discriminant < kPenumbralGrazingTolerance) {
        return out;
    }
    out.hit = true;
    // Between -1e-6 and 0 the discriminant is clamped to 0, so a grazing line counts as a hit with
    // both roots at the centre.
    const double s = std::sqrt(std::fmax(q.discriminant, 0.0));
    // The discriminant is already divided by A^2, so its square root is the half-gap in t and is
    // added to the midpoint -B / A directly.
    const double centre = -q.b / q.a;
    out.near_root = centre - s;
    out.far_root = centre + s;
    return out;
}

double penumbral_half_chord_sq(const PenumbralShadowBasisRow& row, double azimuth_rad) {
    const Generator g = generator_at(row, azimuth_rad);
    // Multiplying by |D|^2 turns the squared half-gap in t into km^2 along the line. With no clamp
    // or tolerance, the sign flips exactly where a generator passes a limb.
    return ellipsoid_quadratic(g.point, g.direction).discriminant * dot(g.direction, g.direction);
}

namespace {

// The Earth point of the generator at the reduced azimuth r and the signed
// squared half-chord of its line; penumbral_generator_earth_point says which
// intersection is taken and when it throws.
struct GeneratorEarthHit {
    Vec3 xyz_km;
    double signed_half_chord_sq_km2 = 0.0;
};

std::optional<GeneratorEarthHit> generator_earth_hit(const PenumbralShadowBasisRow& row,
                                                     double r) {
    const Generator g = generator_at(row, r);
    const EllipsoidLineIntersection hit = intersect_line_wgs84_ellipsoid(g.point, g.direction);
    if (!hit.hit) {
        return std::nullopt;
    }
    double t = 0.0;
    // Since near <= far, the nearer intersection at or beyond the Moon's axial coordinate is
    // preferred; the far one is used only when the near one lies before the Moon.
    if (hit.near_root >= row.axis_projection_km) {
        t = hit.near_root;
    } else if (hit.far_root >= row.axis_projection_km) {
        t = hit.far_root;
    } else {
        return std::nullopt;
    }
    // An intersection at or beyond the Moon but within one lunar radius of it throws instead of
    // returning none.
    if (t - row.axis_projection_km <= kMoonRadiusKm) {
        throw std::runtime_error(
            "penumbral generator has no physical Earth intersection beyond the Moon");
    }
    // The half-chord uses this line's own discriminant, which may lie in [-1e-6, 0) for a grazing
    // hit.
    return GeneratorEarthHit{
        Vec3{g.point.x + t * g.direction.x, g.point.y + t * g.direction.y,
             g.point.z + t * g.direction.z},
        hit.discriminant * dot(g.direction, g.direction)};
}

}  // namespace

std::optional<Vec3> penumbral_generator_earth_xyz(const PenumbralShadowBasisRow& row,
                                                  double azimuth_rad) {
    // Reducing first makes the point bit-identical to penumbral_generator_earth_point for the same
    // azimuth.
    const auto hit = generator_earth_hit(row, normalize_radians(azimuth_rad));
    if (!hit) {
        return std::nullopt;
    }
    return hit->xyz_km;
}

std::optional<PenumbralEnvelopeCandidate> penumbral_generator_earth_point(
    const PenumbralShadowBasisRow& row, double azimuth_rad) {
    const double r = normalize_radians(azimuth_rad);
    const auto hit = generator_earth_hit(row, r);
    if (!hit) {
        return std::nullopt;
    }
    const Vec3& x = hit->xyz_km;
    const double rho = std::hypot(x.x, x.y);
    PenumbralEnvelopeCandidate out;
    out.azimuth_rad = r;
    out.xyz_itrf_km = {x.x, x.y, x.z};
    // On the ellipsoid the surface normal is (X / a^2, Y / a^2, Z / b^2): its
    // elevation is the geodetic latitude.
    out.latitude_deg = std::atan2(x.z / kB2, rho / kA2) * kRadToDeg;
    // A point on the polar axis gets longitude 0 rather than an atan2 of two zeros.
    out.longitude_deg = rho != 0.0 ? wrap_degrees_below_180(std::atan2(x.y, x.x) * kRadToDeg) : 0.0;
    out.signed_half_chord_sq_km2 = hit->signed_half_chord_sq_km2;
    return out;
}

}  // namespace tavri::native
