// Spherical and cartesian coordinates, ecliptic and equatorial conversion for
// a given obliquity, geodetic sites on the WGS-84 ellipsoid and the angle
// between two vectors. Angles are degrees at every interface; pure functions,
// reentrant.
#pragma once

#include "math/vec3_mat3.hpp"

namespace tavri::native {

// Spherical position: distance in the vector's unit, latitude and longitude
// in degrees. Python receives it as (longitude, latitude, distance).
struct SphericalPosition {
    double distance = 0.0;
    double lat_deg = 0.0;
    double lon_deg = 0.0;
};

// A pair of angles in degrees: (ra, dec) or (lon, lat), in that order.
struct AnglePair {
    double first_deg = 0.0;
    double second_deg = 0.0;
};

// Unit sphere scaled by dist: x = cos(lon) cos(lat) dist, y = sin(lon) cos(lat)
// dist, z = sin(lat) dist. Serves both right ascension/declination and
// longitude/latitude.
Vec3 radec_to_vec3(double lon_or_ra_deg, double lat_or_dec_deg, double dist = 1.0);

// Longitude reduced to [0, 360), latitude in [-90, 90], distance; a zero
// vector gives (0, 0, 0).
SphericalPosition vec3_to_radec(const Vec3& v);
SphericalPosition vec3_to_lonlat(const Vec3& v);
// As vec3_to_radec with the longitude atan2(y, x) in (-180, 180].
SphericalPosition vec3_to_lonlat_signed(const Vec3& v);

// Earth-fixed position in km of a site at geodetic longitude and latitude
// (degrees) and height elevation_m metres above the WGS-84 ellipsoid.
Vec3 geodetic_to_cartesian_wgs84(double lon_deg, double lat_deg, double elevation_m = 0.0);

// The same site with the prime-vertical radius a / sqrt(1 - e2 sin^2 lat)
// taken with the caller's first eccentricity squared e2 (a model that writes
// e2 with other last bits); the semi-major axis and the polar factor b^2 / a^2
// of the height stay WGS-84's. With the WGS-84 e2 it is
// geodetic_to_cartesian_wgs84.
Vec3 geodetic_to_cartesian(double lon_deg, double lat_deg, double elevation_m,
                           double eccentricity_squared);

// Rotation about the equinox by the obliquity: (lon, lat) -> (ra, dec) and
// back, the right ascension and longitude reduced to [0, 360).
AnglePair ecliptic_to_equatorial(double lon_deg, double lat_deg, double obliquity_deg);
AnglePair equatorial_to_ecliptic(double ra_deg, double dec_deg, double obliquity_deg);

// Angle between a and b in degrees: acos of the normalised dot product, the
// cosine clamped to [-1, 1] (a NaN cosine counts as 1); 0 when either length
// is exactly 0.
double angular_separation(const Vec3& a, const Vec3& b);

}  // namespace tavri::native
