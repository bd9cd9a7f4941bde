// The one-letter codes that select a house system or a primary-direction
// method: the first character of the caller's string is the code, the rest is
// ignored. A refused code is named in its error message; the message must stay
// valid UTF-8 so that Python can read it.
//
// Pure function, reentrant.
#pragma once

#include <string>
#include <string_view>

namespace tavri::native {

// The first character of code as message text: its whole UTF-8 sequence (one
// to four bytes) when code begins with a well-formed one, otherwise the first
// byte written as \xNN. An empty code gives an empty text.
std::string first_character_text(std::string_view code);

}  // namespace tavri::native
