#include "lola/limb_maxima.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "lola/sky_plane.hpp"
#include "math/angles.hpp"
#include "math/constants.hpp"

namespace tavri::native::lola {

namespace {

constexpr const char* kContext = "project_max_radius_per_pa_bin";
constexpr double kBinCountTolerance = 1e-10;

[[noreturn]] void refuse(const char* text) {
    throw std::invalid_argument(std::string(kContext) + text);
}

// The best point of one bin so far.
struct BinBest {
    double radius_km = 0.0;
    std::size_t point_index = 0;
};

// The validated interval and the number of its bins.
struct BinGrid {
    double lower_deg = 0.0;
    double upper_deg = 0.0;
    double width_deg = 0.0;
    std::size_t count = 0;
};

BinGrid validated_grid(double lower, double upper, double width) {
    if (!std::isfinite(lower) || !std::isfinite(upper) || !std::isfinite(width)) {
        refuse(": PA bounds and bin width must be finite");
    }
    const double span = upper - lower;
    if (!std::isfinite(span) || !(span > 0.0) || !(span <= 360.0)) {
        refuse(": unwrapped PA interval must have width in (0, 360]");
    }
    if (!(width > 0.0) || !(width <= span)) {
        refuse(": bin width must be positive and no wider than the PA interval");
    }
    // Tested on the double quotient, so no out-of-range value is ever
    // converted to an integer; std::round takes halves away from zero.
    const double q = span / width;
    const double n = std::round(q);
    if (!std::isfinite(q) || !(n >= 1.0) || !(std::fabs(q - n) <= kBinCountTolerance) ||
        !(n <= kMaxPositionAngleBins)) {
        refuse(": PA interval must contain an integer number of bins no greater than 262144");
    }
    return BinGrid{lower, upper, width, static_cast<std::size_t>(n)};
}

struct RadialShell {
    double min_km = 0.0;
    double max_km = 0.0;
};

std::optional<RadialShell> validated_shell(std::optional<double> min_km,
                                           std::optional<double> max_km) {
    if (min_km.has_value() != max_km.has_value()) {
        refuse(": raw radial shell requires both minimum and maximum bounds");
    }
    if (!min_km) return std::nullopt;
    if (!std::isfinite(*min_km) || !std::isfinite(*max_km) || !(*min_km >= 0.0) ||
        !(*min_km <= *max_km)) {
        refuse(": raw radial shell must be finite, nonnegative, and ordered");
    }
    return RadialShell{*min_km, *max_km};
}

// One slot per bin, when the bins are not many more than the points: the
// output comes out of one ascending scan, with no hashing and no sort. The
// radii and the indices are kept apart so that the walk, which mostly only
// compares, touches half the memory.
class DenseBins {
public:
    explicit DenseBins(std::size_t bin_count)
        : radius_km(bin_count, kEmpty), point_index(bin_count) {}

    void offer(std::size_t bin, double r_km, std::size_t index) {
        // A radius is finite and at least 0, so the first point of a bin
        // always replaces the empty mark; later ones only when strictly larger.
        if (r_km > radius_km[bin]) {
            radius_km[bin] = r_km;
            point_index[bin] = index;
        }
    }

    template <class Emit>
    void each_ascending(Emit emit) const {
        for (std::size_t k = 0; k < radius_km.size(); ++k) {
            if (radius_km[k] != kEmpty) emit(k, BinBest{radius_km[k], point_index[k]});
        }
    }

private:
    static constexpr double kEmpty = -1.0;
    std::vector<double> radius_km;
    std::vector<std::size_t> point_index;
};

// The admitted points alone, when the bins far outnumber the points: a fine
// binning of a small cloud costs in proportion to the cloud, not the bins.
class SparseBins {
public:
    explicit SparseBins(std::size_t capacity) { offers.reserve(capacity); }

    void offer(std::size_t bin, double r_km, std::size_t index) {
        offers.push_back({bin, BinBest{r_km, index}});
    }

    // Sorted by bin, then by radius descending, then by index ascending: the
    // first offer of each bin is the one that a walk in index order keeping
    // only strictly larger radii would keep.
    template <class Emit>
    void each_ascending(Emit emit) {
        std::sort(offers.begin(), offers.end(), [](const Offer& a, const Offer& b) {
            if (a.bin != b.bin) return a.bin < b.bin;
            if (a.best.radius_km != b.best.radius_km) return a.best.radius_km > b.best.radius_km;
            return a.best.point_index < b.best.point_index;
        });
        for (std::size_t j = 0; j < offers.size(); ++j) {
            if (j == 0 || offers[j].bin != offers[j - 1].bin) emit(offers[j].bin, offers[j].best);
        }
    }

private:
    struct Offer {
        std::size_t bin;
        BinBest best;
    };
    std::vector<Offer> offers;
};

// Below this many bins per point a table of every bin is cheaper than
// sorting the offers.
constexpr std::size_t kDenseBinsPerPoint = 16;

}  // namespace

SkyPlanePaBinMaxima LolaPointCloud::project_max_radius_per_pa_bin(
    const Vec3& observer_dir, const Vec3& sky_east, const Vec3& sky_north,
    double pa_lower_unwrapped_deg, double pa_upper_unwrapped_deg, double bin_width_deg,
    double observer_distance_km, std::optional<double> raw_radius_min_km,
    std::optional<double> raw_radius_max_km) const {
    validate_sky_basis(observer_dir, sky_east, sky_north, kContext);
    validate_observer_distance(observer_distance_km, kContext);
    const BinGrid grid = validated_grid(pa_lower_unwrapped_deg, pa_upper_unwrapped_deg,
                                        bin_width_deg);
    const std::optional<RadialShell> shell = validated_shell(raw_radius_min_km, raw_radius_max_km);

    SkyPlanePaBinMaxima out;
    out.bin_count = grid.count;
    const double lower_wrapped_deg = normalize_pa_deg(grid.lower_deg);

    auto walk = [&](auto& bins) {
        for (std::size_t i = 0; i < point_count_; ++i) {
            const Vec3 p{x_[i], y_[i], z_[i]};
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
                refuse(": point coordinates must be finite");
            }
            // Every point must lie in the shell, whether or not it lands in a bin.
            if (shell) {
                const double raw_radius_km = std::hypot(std::hypot(p.x, p.y), p.z);
                if (raw_radius_km < shell->min_km || raw_radius_km > shell->max_km) {
                    throw std::domain_error(std::string(kContext) +
                                            ": point lies outside the admitted raw radial shell");
                }
            }
            const double east = dot(p, sky_east);
            const double north = dot(p, sky_north);
            const double m = std::hypot(east, north);
            if (m == 0.0) continue;
            const double pa = normalize_pa_deg(std::atan2(east, north) * kRadToDeg);
            const double u =
                add_turn_if_negative_closed_degrees(pa - lower_wrapped_deg) + grid.lower_deg;
            if (!(grid.lower_deg <= u && u < grid.upper_deg)) continue;
            // u >= lower, so the quotient is at least 0 and at most about the
            // bin count: the conversion is exact and in range.
            const auto k =
                static_cast<std::size_t>(std::floor((u - grid.lower_deg) / grid.width_deg));
            // A sliver past the last whole bin belongs to no bin.
            if (k >= grid.count) continue;
            const double r = perspective_equivalent_radius(m, dot(p, observer_dir),
                                                           observer_distance_km, kContext);
            ++out.admitted_source_point_count;
            bins.offer(k, r, i);
        }
        bins.each_ascending([&](std::size_t k, const BinBest& b) {
            out.bin_indices.push_back(k);
            const double centre_deg = (static_cast<double>(k) + 0.5) * grid.width_deg;
            out.bin_centers_unwrapped_deg.push_back(centre_deg + grid.lower_deg);
            out.radii_km.push_back(b.radius_km);
            out.point_indices.push_back(b.point_index);
        });
    };

    if (grid.count <= kDenseBinsPerPoint * point_count_) {
        DenseBins bins(grid.count);
        walk(bins);
    } else {
        SparseBins bins(point_count_);
        walk(bins);
    }
    return out;
}

}  // namespace tavri::native::lola
