// Numbers as they appear in messages: the shortest text that reads back as
// the same double (std::to_chars), such as 1e-17, -0.1, 1e+300, inf or nan.
//
// Pure function, reentrant.
#pragma once

#include <string>

namespace tavri::native {

std::string shortest_text(double value);

}  // namespace tavri::native
