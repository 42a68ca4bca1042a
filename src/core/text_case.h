#pragma once
// Letter case of names (fields, files, drivers, filter words): folded byte by byte with the C
// library's tolower, as the suite's names are plain ASCII.

#include <string>
#include <string_view>

namespace kelmora {

std::string lowerCase(std::string_view text);
bool equalsIgnoringCase(std::string_view a, std::string_view b);
// Characters (code points, not bytes) of a UTF-8 text: what a user counts when typing.
int characterCount(std::string_view utf8);

}  // namespace kelmora
