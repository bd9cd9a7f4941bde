#include "lola/bulk_helpers.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <string>

#include "lola/point_cloud.hpp"
#include "math/angles.hpp"
#include "math/coordinates.hpp"
#include "math/nan_order.hpp"

namespace tavri::native::lola {

namespace {

CoordinateLists zeroed_lists(std::size_t n) {
    return CoordinateLists{std::vector<double>(n), std::vector<double>(n), std::vector<double>(n)};
}

void store(CoordinateLists& out, std::size_t i, const Vec3& v) {
    out.first[i] = v.x;
    out.second[i] = v.y;
    out.third[i] = v.z;
}

// Bin -> its entry in the output: an open-addressed table (linear probing,
// Fibonacci hashing) sized once to at least twice the number of distinct
// bins the input can hold, so it never grows and a lookup allocates nothing.
// The table has at least two cells, so the hash shift is at most 63 (one
// cell would make it 64, which a 64-bit shift cannot take); the callers ask
// for at least one bin, and a request for none gets the two cells too.
class BinSlots {
public:
    static constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);

    explicit BinSlots(std::size_t max_distinct_bins)
        : cells(std::bit_ceil(2 * std::max<std::size_t>(max_distinct_bins, 1))),
          shift(64 - std::countr_zero(cells.size())),
          mask(cells.size() - 1) {}

    // The output entry of `bin`, or kNoSlot, to be set by the caller, when
    // the bin is new.
    std::size_t& slot_of(std::int32_t bin) {
        constexpr std::uint64_t kGoldenRatio = 0x9E3779B97F4A7C15u;
        std::size_t h = static_cast<std::size_t>(
            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(bin)) * kGoldenRatio) >>
            shift);
        while (true) {
            Cell& cell = cells[h];
            if (cell.slot == kNoSlot) {
                cell.bin = bin;
                return cell.slot;
            }
            if (cell.bin == bin) return cell.slot;
            h = (h + 1) & mask;
        }
    }

private:
    struct Cell {
        std::int32_t bin = 0;
        std::size_t slot = kNoSlot;
    };
    std::vector<Cell> cells;
    int shift;
    std::size_t mask;
};

}  // namespace

void require_same_coordinate_sizes(const std::vector<double>& x, const std::vector<double>& y,
                                   const std::vector<double>& z) {
    if (y.size() != x.size() || z.size() != x.size()) {
        throw std::invalid_argument("LOLA: Coordinate vectors must have the same size");
    }
}

void require_same_bin_sizes(const std::vector<std::int32_t>& bin_indices,
                            const std::vector<double>& radius_km) {
    if (radius_km.size() != bin_indices.size()) {
        throw std::invalid_argument("LOLA: bin_indices and radius_km must have the same size");
    }
}

CoordinateLists normalize_vectors_bulk(const std::vector<double>& x, const std::vector<double>& y,
                                       const std::vector<double>& z) {
    require_same_coordinate_sizes(x, y, z);
    CoordinateLists out = zeroed_lists(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        const Vec3 p{x[i], y[i], z[i]};
        const double length = p.norm();
        if (length < kZeroLengthKm) continue;
        store(out, i, p / length);
    }
    return out;
}

std::vector<double> dot_product_bulk(const std::vector<double>& x, const std::vector<double>& y,
                                     const std::vector<double>& z, const Vec3& reference) {
    require_same_coordinate_sizes(x, y, z);
    std::vector<double> out(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        out[i] = dot(Vec3{x[i], y[i], z[i]}, reference);
    }
    return out;
}

CoordinateLists cross_product_bulk(const std::vector<double>& x, const std::vector<double>& y,
                                   const std::vector<double>& z, const Vec3& reference) {
    require_same_coordinate_sizes(x, y, z);
    CoordinateLists out = zeroed_lists(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        store(out, i, cross(Vec3{x[i], y[i], z[i]}, reference));
    }
    return out;
}

CoordinateLists project_onto_plane_bulk(const std::vector<double>& x_in,
                                        const std::vector<double>& y_in,
                                        const std::vector<double>& z_in,
                                        const Vec3& plane_normal) {
    require_same_coordinate_sizes(x_in, y_in, z_in);
    CoordinateLists out = zeroed_lists(x_in.size());
    for (std::size_t i = 0; i < x_in.size(); ++i) {
        const Vec3 p{x_in[i], y_in[i], z_in[i]};
        store(out, i, p - plane_normal * dot(p, plane_normal));
    }
    return out;
}

CoordinateLists cartesian_to_spherical_bulk(const std::vector<double>& x,
                                            const std::vector<double>& y,
                                            const std::vector<double>& z) {
    require_same_coordinate_sizes(x, y, z);
    CoordinateLists out = zeroed_lists(x.size());
    cartesian_to_spherical_kernel(x.data(), y.data(), z.data(), out.first.data(),
                                  out.second.data(), out.third.data(), x.size());
    return out;
}

CoordinateLists spherical_to_cartesian_bulk(const std::vector<double>& lon_deg,
                                            const std::vector<double>& lat_deg,
                                            const std::vector<double>& radius_km) {
    require_same_coordinate_sizes(lon_deg, lat_deg, radius_km);
    CoordinateLists out = zeroed_lists(lon_deg.size());
    for (std::size_t i = 0; i < lon_deg.size(); ++i) {
        store(out, i, radec_to_vec3(lon_deg[i], lat_deg[i], radius_km[i]));
    }
    return out;
}

void normalize_longitude_bulk(std::vector<double>& lon_deg) {
    for (double& v : lon_deg) v = fmod_reduce_degrees_below_180(v);
}

std::vector<std::int32_t> bin_by_position_angle(const std::vector<double>& pa_deg,
                                                double target_pa_deg, double bin_width_deg) {
    if (!std::isfinite(bin_width_deg) || bin_width_deg == 0.0) {
        throw std::invalid_argument(
            "LOLA: bin_by_position_angle: bin_width_deg must be finite and nonzero");
    }
    std::vector<std::int32_t> out(pa_deg.size());
    for (std::size_t i = 0; i < pa_deg.size(); ++i) {
        const double d = pa_deg[i] - target_pa_deg;
        if (!std::isfinite(d)) {
            throw std::invalid_argument(
                "LOLA: bin_by_position_angle: pa_deg - target_pa_deg must be finite (element " +
                std::to_string(i) + ")");
        }
        // Whole turns, exactly: a huge difference is reduced by a remainder
        // first and never loops turn by turn.
        const double bin = std::round(wrap_degrees_180(d) / bin_width_deg);
        if (!(bin >= -2147483648.0 && bin <= 2147483647.0)) {
            throw std::invalid_argument("LOLA: bin_by_position_angle: bin of element " +
                                        std::to_string(i) + " is outside the 32-bit range");
        }
        out[i] = static_cast<std::int32_t>(bin);
    }
    return out;
}

MaxPerBin select_max_radius_per_bin(const std::vector<std::int32_t>& bin_indices,
                                    const std::vector<double>& radius_km) {
    require_same_bin_sizes(bin_indices, radius_km);
    MaxPerBin out;
    if (bin_indices.empty()) return out;
    // No more distinct bins than elements, nor than values between the
    // smallest and the largest bin: a few bins over many elements get a small
    // table that stays in cache.
    const auto [lowest, highest] = std::minmax_element(bin_indices.begin(), bin_indices.end());
    const auto bin_span = static_cast<std::uint64_t>(static_cast<std::int64_t>(*highest) -
                                                     static_cast<std::int64_t>(*lowest)) + 1;
    BinSlots slots(static_cast<std::size_t>(
        std::min<std::uint64_t>(bin_indices.size(), bin_span)));
    // The output is filled in the same pass, in the order of first occurrence.
    for (std::size_t i = 0; i < bin_indices.size(); ++i) {
        std::size_t& slot = slots.slot_of(bin_indices[i]);
        if (slot == BinSlots::kNoSlot) {
            slot = out.bins.size();
            out.bins.push_back(bin_indices[i]);
            out.radii_km.push_back(radius_km[i]);
            out.point_indices.push_back(i);
        } else if (radius_km[i] > out.radii_km[slot]) {
            out.radii_km[slot] = radius_km[i];
            out.point_indices[slot] = i;
        }
    }
    return out;
}

std::vector<std::size_t> lexsort_by_bin_and_radius(const std::vector<std::int32_t>& bin_indices,
                                                   const std::vector<double>& radius_km) {
    require_same_bin_sizes(bin_indices, radius_km);
    std::vector<std::size_t> order(bin_indices.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (bin_indices[a] != bin_indices[b]) return bin_indices[a] < bin_indices[b];
        // Every NaN radius after every number of its bin.
        return nan_last_less(radius_km[a], radius_km[b]);
    });
    return order;
}

}  // namespace tavri::native::lola
