// Text from a caller or a file as an error message quotes it.
//
// Python decodes an exception's message as UTF-8 up to its first NUL byte, and
// a message it cannot decode arrives empty. So each byte that is not part of a
// well-formed UTF-8 sequence (as Python's strict decoder accepts them: no
// overlong forms, no surrogates, nothing above U+10FFFF), and NUL, is written
// as \xNN with lower-case hex digits, as Python's backslashreplace writes it;
// the rest is kept as it stands.
//
// Pure functions, reentrant.
#pragma once

#include <string>
#include <string_view>

namespace tavri::native {

// The whole text, quoted.
std::string quoted_text(std::string_view text);

// The first character of text, quoted: its whole UTF-8 sequence (one to four
// bytes) when text begins with a well-formed one other than NUL, otherwise
// the first byte as \xNN. An empty text gives an empty text.
std::string quoted_first_character(std::string_view text);

}  // namespace tavri::native
