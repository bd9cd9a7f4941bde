#include "astrology/code_letters.hpp"

#include <cstddef>
#include <cstdio>

namespace tavri::native {

namespace {

// Length of the UTF-8 sequence that lead begins, or 0 for a byte that cannot
// begin one (a continuation byte, an overlong lead C0/C1, or F5 and above).
std::size_t utf8_sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Whether the second byte is allowed after this lead: it excludes overlong
// forms, UTF-16 surrogates and code points beyond U+10FFFF.
bool second_byte_allowed(unsigned char lead, unsigned char second) {
    switch (lead) {
        case 0xE0: return second >= 0xA0;
        case 0xED: return second <= 0x9F;
        case 0xF0: return second >= 0x90;
        case 0xF4: return second <= 0x8F;
        default: return true;
    }
}

}  // namespace

std::string first_character_text(std::string_view code) {
    if (code.empty()) {
        return {};
    }
    const auto lead = static_cast<unsigned char>(code[0]);
    const std::size_t length = utf8_sequence_length(lead);
    bool well_formed = length != 0 && length <= code.size();
    for (std::size_t i = 1; well_formed && i < length; ++i) {
        const auto byte = static_cast<unsigned char>(code[i]);
        well_formed = is_continuation(byte) && (i != 1 || second_byte_allowed(lead, byte));
    }
    if (well_formed) {
        return std::string(code.substr(0, length));
    }
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", lead);
    return escaped;
}

}  // namespace tavri::native
