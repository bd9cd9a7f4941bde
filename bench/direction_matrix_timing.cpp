// Times the native cores of the direction matrices, under_pole_arcs_matrix
// (Regiomontanus pole) and placidian_arcs_matrix, without any Python object:
// seconds per call, median of repeated runs, for each N given on the command
// line. Built by CMake beside the module (option TAVRI_NATIVE_BUILD_PROBES),
// with its flags and against its native library, and run by
// bench_direction_matrices.py once per OMP_NUM_THREADS; prints
// "<n> <core> <seconds>".
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "astrology/direction_matrices.hpp"
#include "driver_timing.hpp"

namespace {

using namespace tavri::native;

constexpr double kGeoLatDeg = 51.0;

// A chart-like speculum at latitude kGeoLatDeg: declinations within the
// ecliptic's range, hour angles from one ARMC, semi-arcs and fractions to
// match (a fixed linear congruential sequence, so every run sees the same
// points).
std::vector<NativeSpeculumPoint> speculum(std::size_t n) {
    unsigned long long state = 12345;
    const auto uniform = [&state](double lo, double hi) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return lo + (hi - lo) * static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    const double d2r = 0.017453292519943295;
    const double armc = uniform(0.0, 360.0);
    std::vector<NativeSpeculumPoint> points(n);
    for (auto& p : points) {
        p.ra = uniform(0.0, 360.0);
        p.dec = uniform(-25.0, 25.0);
        p.ha = std::remainder(armc - p.ra, 360.0);
        p.dsa = std::acos(-std::tan(kGeoLatDeg * d2r) * std::tan(p.dec * d2r)) / d2r;
        p.nsa = 180.0 - p.dsa;
        p.upper = std::fabs(p.ha) < p.dsa;
        p.f = p.upper ? p.ha / p.dsa : std::copysign(1.0 + (std::fabs(p.ha) - p.dsa) / p.nsa, p.ha);
        p.is_eastern = p.ha < 0.0;
    }
    return points;
}

// Median seconds of one core call over `repeats` runs.
template <typename Core>
double median_seconds(int repeats, Core core) {
    const auto middle_arc = [](const DirectionArcMatrix& m) {
        return m.pairs[m.size * m.size / 2].direct;
    };
    return 1e-9 * tavri::bench::median_ns_per_item(repeats, 1, core, middle_arc);
}

}  // namespace

int main(int argc, char** argv) {
    for (int a = 1; a < argc; ++a) {
        const auto n = static_cast<std::size_t>(std::strtoull(argv[a], nullptr, 10));
        const std::vector<NativeSpeculumPoint> points = speculum(n);
        const int repeats = n >= 1024 ? 5 : 15;
        std::printf("%zu under_pole %.9g\n", n, median_seconds(repeats, [&] {
                        return under_pole_arcs_matrix(points, kGeoLatDeg, 'R');
                    }));
        std::printf("%zu placidian %.9g\n", n, median_seconds(repeats, [&] {
                        return placidian_arcs_matrix(points, 'T');
                    }));
    }
    return 0;
}
