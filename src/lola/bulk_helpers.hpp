// Bulk helpers of the lunar-limb code: one vector operation over many points
// given as three parallel coordinate lists (any one length unit), longitude
// reduction, and the position-angle binning, per-bin maxima and sort that
// turn per-point angles (degrees) and radii (km) into a limb profile.
//
// Every function is a pure function of its arguments, allocates its own
// outputs and may run on any thread; direction vectors are used as passed,
// never normalised. The vector helpers check no values: NaN in, NaN out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "math/vec3_mat3.hpp"

namespace tavri::native::lola {

// Three parallel lists: (x, y, z), or (lon_deg, lat_deg, radius_km).
struct CoordinateLists {
    std::vector<double> first;
    std::vector<double> second;
    std::vector<double> third;
};

// For each distinct bin, once: the largest radius (km) found for it and the
// input position of the element that gives it.
struct MaxPerBin {
    std::vector<std::int32_t> bins;
    std::vector<double> radii_km;
    std::vector<std::size_t> point_indices;
};

// std::invalid_argument "LOLA: Coordinate vectors must have the same size"
// unless y and z are as long as x. The six coordinate helpers below make this
// check first themselves.
void require_same_coordinate_sizes(const std::vector<double>& x, const std::vector<double>& y,
                                   const std::vector<double>& z);

// std::invalid_argument "LOLA: bin_indices and radius_km must have the same
// size" unless the two lists are equally long. select_max_radius_per_bin and
// lexsort_by_bin_and_radius make this check first themselves.
void require_same_bin_sizes(const std::vector<std::int32_t>& bin_indices,
                            const std::vector<double>& radius_km);

// Each point divided by its length sqrt(x^2 + y^2 + z^2); (0, 0, 0) for a
// length below 1e-15.
CoordinateLists normalize_vectors_bulk(const std::vector<double>& x, const std::vector<double>& y,
                                       const std::vector<double>& z);

// Each point's dot product with reference.
std::vector<double> dot_product_bulk(const std::vector<double>& x, const std::vector<double>& y,
                                     const std::vector<double>& z, const Vec3& reference);

// Each point crossed with reference, p x reference.
CoordinateLists cross_product_bulk(const std::vector<double>& x, const std::vector<double>& y,
                                   const std::vector<double>& z, const Vec3& reference);

// p - n (p . n) for the normal n; a true projection onto the plane only for a
// unit normal.
CoordinateLists project_onto_plane_bulk(const std::vector<double>& x_in,
                                        const std::vector<double>& y_in,
                                        const std::vector<double>& z_in,
                                        const Vec3& plane_normal);

// (lon_deg, lat_deg, radius_km) of each point, by cartesian_to_spherical_kernel
// (point_cloud.hpp).
CoordinateLists cartesian_to_spherical_bulk(const std::vector<double>& x,
                                            const std::vector<double>& y,
                                            const std::vector<double>& z);

// (x, y, z) of each (longitude, latitude, radius), as radec_to_vec3 makes them.
CoordinateLists spherical_to_cartesian_bulk(const std::vector<double>& lon_deg,
                                            const std::vector<double>& lat_deg,
                                            const std::vector<double>& radius_km);

// Each longitude reduced in place to [-180, 180) by
// fmod_reduce_degrees_below_180 (math/angles.hpp): the double just below -180
// gives 180; NaN and infinities give NaN.
void normalize_longitude_bulk(std::vector<double>& lon_deg);

// The signed bin of each position angle about target_pa_deg: the difference
// pa - target wrapped to (-180, 180] by whole turns, divided by bin_width_deg
// and rounded to the nearest integer, halves away from zero. Bin 0 is centred
// on the target; negative bins lie at lower position angles.
// Throws std::invalid_argument, bin width first, then per element in order:
// "LOLA: bin_by_position_angle: bin_width_deg must be finite and nonzero",
// "LOLA: bin_by_position_angle: pa_deg - target_pa_deg must be finite (element
// <i>)", "LOLA: bin_by_position_angle: bin of element <i> is outside the 32-bit
// range".
std::vector<std::int32_t> bin_by_position_angle(const std::vector<double>& pa_deg,
                                                double target_pa_deg, double bin_width_deg);

// The largest radius per distinct bin, the entries in the order in which
// their bins first occur. A radius replaces the stored one only when strictly
// greater, so on equal radii the lowest index stays, a NaN radius never
// replaces and a NaN stored first is never replaced.
MaxPerBin select_max_radius_per_bin(const std::vector<std::int32_t>& bin_indices,
                                    const std::vector<double>& radius_km);

// The permutation that sorts the elements stably by bin ascending, then by
// radius ascending, a NaN radius after every number of its bin; elements equal
// in both keep their input order.
std::vector<std::size_t> lexsort_by_bin_and_radius(const std::vector<std::int32_t>& bin_indices,
                                                   const std::vector<double>& radius_km);

}  // namespace tavri::native::lola
