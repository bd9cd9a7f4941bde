// Test driver for the native kernels that no Python function reaches directly
// (the ascending Chebyshev kernels, the AVX2 entry points, compensated_dot).
// Reads one request per line from stdin, writes one result line per request,
// numbers in C99 hexadecimal so that Python reads them back bit for bit.
//
// Every input array ends exactly at a page that is mapped without access, and
// so does every output array: a kernel that reads past a record or writes past
// its output stops the probe with a segmentation fault.
//
//   cheb <kernel> <n> <components> <stride> <x> <len> <c...>
//       -> values then derivatives; outputs start as the sentinel 0x1.5p+3
//          (10.5) so that slots a kernel leaves alone show it
//   dot <n> <a...> <b...>  -> compensated_dot(a, b)
//   avx2                   -> cached_runtime_avx2_available() as 0 or 1
//   enclosure <env>        -> "ok" or the message of quorvel_chebyshev_enclosure
//                             run in the floating-point environment <env>:
//                             nearest, upward, ftz (flush-to-zero) or ftz_daz
//                             (flush-to-zero and denormals-are-zero)
#include <sys/mman.h>
#include <xmmintrin.h>
#include <unistd.h>

#include <cfenv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "numerics/chebyshev.hpp"
#include "numerics/interpolation.hpp"
#include "numerics/interval_enclosure.hpp"

namespace {

constexpr double kSentinel = 10.5;

// count doubles that end where an inaccessible page begins.
class GuardedArray {
public:
    explicit GuardedArray(std::size_t count) {
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t bytes = count * sizeof(double);
        const std::size_t data_pages = (bytes + page - 1) / page + 1;
        size_ = (data_pages + 1) * page;
        void* base = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED) {
            std::perror("mmap");
            std::exit(2);
        }
        base_ = static_cast<char*>(base);
        if (mprotect(base_ + data_pages * page, page, PROT_NONE) != 0) {
            std::perror("mprotect");
            std::exit(2);
        }
        data_ = reinterpret_cast<double*>(base_ + data_pages * page - bytes);
    }
    ~GuardedArray() { munmap(base_, size_); }
    GuardedArray(const GuardedArray&) = delete;
    GuardedArray& operator=(const GuardedArray&) = delete;
    double* data() { return data_; }

private:
    char* base_ = nullptr;
    std::size_t size_ = 0;
    double* data_ = nullptr;
};

double read_double(std::istringstream& in) {
    std::string token;
    in >> token;
    return std::strtod(token.c_str(), nullptr);
}

void print_values(const double* v, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        std::printf(" %a", v[i]);
    }
}

void run_cheb(std::istringstream& in) {
    std::string kernel;
    std::uint64_t n = 0, components = 0, stride = 0, len = 0;
    in >> kernel >> n >> components >> stride;
    const double x = read_double(in);
    in >> len;
    GuardedArray coefficients(len);
    for (std::uint64_t i = 0; i < len; ++i) {
        coefficients.data()[i] = read_double(in);
    }
    const bool vector_kernel = kernel.rfind("avx2_", 0) == 0;
    const std::size_t outputs = vector_kernel ? 3 : components;
    GuardedArray values(outputs);
    GuardedArray derivatives(outputs);
    for (std::size_t i = 0; i < outputs; ++i) {
        values.data()[i] = kSentinel;
        derivatives.data()[i] = kSentinel;
    }
    const double* c = coefficients.data();
    double* v = values.data();
    double* d = derivatives.data();
    using namespace tavri::native;
    if (kernel == "desc") {
        chebyshev_clenshaw_descending(c, n, components, x, v, stride);
    } else if (kernel == "asc") {
        chebyshev_clenshaw_ascending(c, n, components, x, v, stride);
    } else if (kernel == "desc_d") {
        chebyshev_clenshaw_descending_with_derivative(c, n, components, x, v, d, stride);
    } else if (kernel == "asc_d") {
        chebyshev_clenshaw_ascending_with_derivative(c, n, components, x, v, d, stride);
    } else if (kernel == "avx2_desc") {
        chebyshev3_avx2_descending(c, n, x, v, stride);
    } else if (kernel == "avx2_asc") {
        chebyshev3_avx2_ascending(c, n, x, v, stride);
    } else if (kernel == "avx2_desc_d") {
        chebyshev3_avx2_descending_with_derivative(c, n, x, v, d, stride);
    } else if (kernel == "avx2_asc_d") {
        chebyshev3_avx2_ascending_with_derivative(c, n, x, v, d, stride);
    } else {
        std::fprintf(stderr, "unknown kernel %s\n", kernel.c_str());
        std::exit(2);
    }
    print_values(v, outputs);
    std::printf(" |");
    print_values(d, outputs);
    std::printf("\n");
}

void run_dot(std::istringstream& in) {
    std::size_t n = 0;
    in >> n;
    std::vector<double> a(n), b(n);
    for (auto& value : a) value = read_double(in);
    for (auto& value : b) value = read_double(in);
    std::printf("%a\n", tavri::native::compensated_dot(a, b));
}

void run_enclosure(std::istringstream& in) {
    std::string env;
    in >> env;
    const unsigned saved_csr = _mm_getcsr();
    constexpr unsigned kFlushToZero = 1u << 15;
    constexpr unsigned kDenormalsAreZero = 1u << 6;
    if (env == "upward") {
        std::fesetround(FE_UPWARD);
    } else if (env == "ftz") {
        _mm_setcsr(saved_csr | kFlushToZero);
    } else if (env == "ftz_daz") {
        _mm_setcsr(saved_csr | kFlushToZero | kDenormalsAreZero);
    }
    std::string outcome = "ok";
    try {
        tavri::native::quorvel_chebyshev_enclosure({1.0, 2.0, 3.0},
                                                   {0.5, 0.5, 1.0, 1.0, 0.5, 0.5, 0.0}, true);
    } catch (const std::exception& e) {
        outcome = e.what();
    }
    std::fesetround(FE_TONEAREST);
    _mm_setcsr(saved_csr);
    std::printf("%s\n", outcome.c_str());
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string command;
        in >> command;
        if (command == "cheb") {
            run_cheb(in);
        } else if (command == "dot") {
            run_dot(in);
        } else if (command == "enclosure") {
            run_enclosure(in);
        } else if (command == "avx2") {
            std::printf("%d\n", tavri::native::cached_runtime_avx2_available() ? 1 : 0);
        } else {
            std::fprintf(stderr, "unknown command %s\n", command.c_str());
            return 2;
        }
        std::fflush(stdout);
    }
    return 0;
}
