#pragma once
// UTF-8 to Windows-1252, one byte per character; a character Windows-1252 cannot hold
// becomes "?".

#include <string>
#include <string_view>

namespace kelmora {

std::string toWindows1252(std::string_view utf8);

}  // namespace kelmora
