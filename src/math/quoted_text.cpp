#include "math/quoted_text.hpp"

#include <cstddef>

namespace tavri::native {

namespace {

// Length of the well-formed UTF-8 sequence at the start of a non-empty text,
// or 0 when the first byte does not start one, or is NUL.
std::size_t quotable_sequence_length(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead == 0x00) {
        return 0;
    }
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char second_low = 0x80;
    unsigned char second_high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) {
            second_low = 0xA0;  // overlong below U+0800
        } else if (lead == 0xED) {
            second_high = 0x9F;  // surrogates U+D800 .. U+DFFF
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) {
            second_low = 0x90;  // overlong below U+10000
        } else if (lead == 0xF4) {
            second_high = 0x8F;  // beyond U+10FFFF
        }
    } else {
        return 0;  // a continuation byte, an overlong lead C0/C1, or F5 and above
    }
    if (text.size() < length || byte(1) < second_low || byte(1) > second_high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

void append_escaped_byte(std::string& out, char byte) {
    static constexpr char kHex[] = "0123456789abcdef";
    const auto value = static_cast<unsigned char>(byte);
    out += "\\x";
    out += kHex[value >> 4];
    out += kHex[value & 0xF];
}

}  // namespace

std::string quoted_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = quotable_sequence_length(text);
        if (length == 0) {
            append_escaped_byte(out, text.front());
            text.remove_prefix(1);
        } else {
            out += text.substr(0, length);
            text.remove_prefix(length);
        }
    }
    return out;
}

std::string quoted_first_character(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const std::size_t length = quotable_sequence_length(text);
    return quoted_text(text.substr(0, length == 0 ? 1 : length));
}

}  // namespace tavri::native
