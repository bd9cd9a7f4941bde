// Times the native three-component Chebyshev kernels, ns per record
// evaluation, median of repeated runs. Built by CMake beside the module
// (option TAVRI_NATIVE_BUILD_PROBES), with its flags and against its native
// library, and run by bench_chebyshev.py; prints "<n> <kernel> <ns>" lines.
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "driver_timing.hpp"
#include "numerics/chebyshev.hpp"

namespace {

using namespace tavri::native;

constexpr int kRepeats = 9;
constexpr std::size_t kEvaluations = 1 << 20;
constexpr std::size_t kPoints = 1024;

// ns per call of kernel over kEvaluations points cycling through xs.
template <typename Kernel>
double median_ns(const std::vector<double>& xs, Kernel kernel) {
    return tavri::bench::median_ns_per_item(kRepeats, kEvaluations, [&] {
        double acc = 0.0;
        for (std::size_t i = 0; i < kEvaluations; ++i) {
            acc += kernel(xs[i & (kPoints - 1)]);
        }
        return acc;
    });
}

}  // namespace

int main() {
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> xs(kPoints);
    for (double& x : xs) x = uniform(rng);
    const bool avx2 = cached_runtime_avx2_available();

    for (std::uint64_t n = 11; n <= 15; ++n) {
        std::vector<double> record(3 * n);
        for (double& c : record) c = uniform(rng) * 1e8;
        const double* c = record.data();
        double v[3];
        double d[3];
        const auto report = [&](const char* name, double ns) {
            std::printf("%llu %s %.3f\n", static_cast<unsigned long long>(n), name, ns);
        };
        report("scalar_values", median_ns(xs, [&](double x) {
                   chebyshev_clenshaw_descending(c, n, 3, x, v, n);
                   return v[0] + v[1] + v[2];
               }));
        // The dispatching derivative kernels take the vector path for three
        // components, so the scalar form runs them one component at a time.
        report("scalar_values_derivatives", median_ns(xs, [&](double x) {
                   for (int j = 0; j < 3; ++j) {
                       chebyshev_clenshaw_descending_with_derivative(c + j * n, n, 1, x, v + j,
                                                                     d + j, n);
                   }
                   return v[0] + v[1] + v[2] + d[0] + d[1] + d[2];
               }));
        if (!avx2) continue;
        report("avx2_values", median_ns(xs, [&](double x) {
                   chebyshev3_avx2_descending(c, n, x, v, n);
                   return v[0] + v[1] + v[2];
               }));
        report("avx2_values_derivatives", median_ns(xs, [&](double x) {
                   chebyshev3_avx2_descending_with_derivative(c, n, x, v, d, n);
                   return v[0] + v[1] + v[2] + d[0] + d[1] + d[2];
               }));
        report("dispatch_values_derivatives", median_ns(xs, [&](double x) {
                   chebyshev_clenshaw_descending_with_derivative(c, n, 3, x, v, d, n);
                   return v[0] + v[1] + v[2] + d[0] + d[1] + d[2];
               }));
    }
    // One fresh processor test (CPUID and XGETBV), for comparison.
    constexpr int kTests = 2000;
    const double test_ns = tavri::bench::median_ns_per_item(kRepeats, kTests, [] {
        int count = 0;
        for (int i = 0; i < kTests; ++i) count += _runtime_avx2_available() ? 1 : 0;
        return static_cast<double>(count);
    });
    std::printf("0 processor_test %.3f\n", test_ns);
    return 0;
}
