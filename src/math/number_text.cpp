#include "math/number_text.hpp"

#include <charconv>

namespace tavri::native {

std::string shortest_text(double value) {
    // The longest shortest form of a double, "-2.2250738585072014e-308", has 24 characters.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}

}  // namespace tavri::native
