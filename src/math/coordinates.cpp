/*
 * Converts between cartesian vectors and spherical angles, rotates between ecliptic and equatorial
 * frames, and places geodetic sites. Degrees become radians on entry, and every asin and acos
 * argument is first clamped with clamp_unit_nan_to_one.
 */
#include "math/coordinates.hpp"

#include <cmath>

#include "math/angles.hpp"
#include "math/clamps.hpp"
#include "math/constants.hpp"

namespace tavri::native {

namespace {

// Both spherical conversions use this, and reduce_longitude picks the longitude's range. A zero
// vector gives all zeros, since z / r would be 0 / 0.
SphericalPosition spherical_from(const Vec3& v, bool reduce_longitude) {
    const double r = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (r == 0.0) {
        return SphericalPosition{};
    }
    const double lon_deg = std::atan2(v.y, v.x) * kRadToDeg;
    SphericalPosition out;
    out.distance = r;
    // Rounding can carry z / r just past ±1; when z and r are both infinite the ratio is NaN,
    // which counts as 1 and gives latitude 90.
    out.lat_deg = std::asin(clamp_unit_nan_to_one(v.z / r)) * kRadToDeg;
    out.lon_deg = reduce_longitude ? normalize_degrees(lon_deg) : lon_deg;
    return out;
}

}  // namespace

Vec3 radec_to_vec3(double lon_or_ra_deg, double lat_or_dec_deg, double dist) {
    const double lon = lon_or_ra_deg * kDegToRad;
    const double lat = lat_or_dec_deg * kDegToRad;
    const double k = std::cos(lat) * dist;
    return Vec3{std::cos(lon) * k, k * std::sin(lon), std::sin(lat) * dist};
}

SphericalPosition vec3_to_radec(const Vec3& v) { return spherical_from(v, true); }

SphericalPosition vec3_to_lonlat(const Vec3& v) { return vec3_to_radec(v); }

SphericalPosition vec3_to_lonlat_signed(const Vec3& v) { return spherical_from(v, false); }

Vec3 geodetic_to_cartesian(double lon_deg, double lat_deg, double elevation_m,
                           double eccentricity_squared) {
    const double lon = lon_deg * kDegToRad;
    const double lat = lat_deg * kDegToRad;
    // The height arrives in metres, but the ellipsoid radii are in km.
    const double h_km = elevation_m / 1000.0;
    const double sin_lat = std::sin(lat);
    // Prime-vertical radius of curvature.
    const double n_km =
        kWgs84SemiMajorAxisKm / std::sqrt(1.0 - (sin_lat * eccentricity_squared) * sin_lat);
    const double c = std::cos(lat) * (n_km + h_km);
    // At latitude 90 and elevation 0, n = a / sqrt(1 - e2) and z = n (1 - e2) = a sqrt(1 - e2),
    // about 6356.752 km.
    return Vec3{std::cos(lon) * c, std::sin(lon) * c, (n_km * kWgs84OneMinusEccentricitySquared + h_km) * sin_lat};
}

Vec3 geodetic_to_cartesian_wgs84(double lon_deg, double lat_deg, double elevation_m) {
    return geodetic_to_cartesian(lon_deg, lat_deg, elevation_m, kWgs84FirstEccentricitySquared);
}

AnglePair ecliptic_to_equatorial(double lon_deg, double lat_deg, double obliquity_deg) {
    const double lon = lon_deg * kDegToRad;
    const double lat = lat_deg * kDegToRad;
    const double eps = obliquity_deg * kDegToRad;
    // For example, lon 90, lat 0 and obliquity 23.44 give s = sin 23.44°, so dec is 23.44 and ra
    // is atan2(cos eps, 0) = 90.
    const double s = (std::cos(lat) * std::sin(eps)) * std::sin(lon) + std::sin(lat) * std::cos(eps);
    const double dec_deg = std::asin(clamp_unit_nan_to_one(s)) * kRadToDeg;
    const double ra_deg = normalize_degrees(
        std::atan2(std::sin(lon) * std::cos(eps) - std::tan(lat) * std::sin(eps), std::cos(lon)) *
        kRadToDeg);
    return AnglePair{ra_deg, dec_deg};
}

AnglePair equatorial_to_ecliptic(double ra_deg, double dec_deg, double obliquity_deg) {
    const double ra = ra_deg * kDegToRad;
    const double dec = dec_deg * kDegToRad;
    const double eps = obliquity_deg * kDegToRad;
    // This is the inverse rotation: ra 90 and dec 23.44 with obliquity 23.44 give s = 0, so
    // latitude 0 and longitude 90.
    const double s = std::sin(dec) * std::cos(eps) - (std::cos(dec) * std::sin(eps)) * std::sin(ra);
    const double lat_deg = std::asin(clamp_unit_nan_to_one(s)) * kRadToDeg;
    const double lon_deg = normalize_degrees(
        std::atan2(std::tan(dec) * std::sin(eps) + std::sin(ra) * std::cos(eps), std::cos(ra)) *
        kRadToDeg);
    return AnglePair{lon_deg, lat_deg};
}

double angular_separation(const Vec3& a, const Vec3& b) {
    const double m = a.norm() * b.norm();
    if (m == 0.0) {
        return 0.0;
    }
    // For example, (1, 0, 0) and (0, 1, 0) give acos(0) = 90.
    return std::acos(clamp_unit_nan_to_one(dot(a, b) / m)) * kRadToDeg;
}

}  // namespace tavri::native
