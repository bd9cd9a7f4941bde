// Sizes of results and nested arguments, checked before anything is
// allocated for them.
//
// Pure functions, reentrant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace tavri::native {

// The number of items a * b (rows times columns, samples times harmonics),
// taken in 64 bits; std::bad_alloc (MemoryError "std::bad_alloc", the failed
// allocation it stands for) when the product overflows or exceeds max_items,
// the most a container of the items can hold.
inline std::size_t checked_size_product(std::size_t a, std::size_t b,
                                        std::size_t max_items = SIZE_MAX) {
    std::uint64_t product = 0;
    if (__builtin_mul_overflow(static_cast<std::uint64_t>(a), static_cast<std::uint64_t>(b),
                               &product) ||
        product > max_items) {
        throw std::bad_alloc();
    }
    return static_cast<std::size_t>(product);
}

}  // namespace tavri::native
