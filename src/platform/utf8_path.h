#pragma once
// Inside the platform layer only: paths are UTF-8 text everywhere in the program. std::filesystem
// reads a narrow string in the system's code page on Windows (the ANSI one, which cannot hold every
// name), so every conversion between the two goes through these, which say UTF-8 explicitly. On
// Windows a path too long for the old limit of 260 characters is made absolute and marked "\\?\",
// the form in which Windows takes long paths; the text made back from it drops the mark again.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/path.h"

namespace kelmora::platform {

std::filesystem::path utf8Path(std::string_view text);

std::string utf8Text(const std::filesystem::path& path);

#ifdef _WIN32
// UTF-16 from the Windows API as UTF-8; an unpaired surrogate becomes U+FFFD (as the API
// converts it) rather than failing.
std::string utf8FromWide(std::wstring_view text);
#endif

}  // namespace kelmora::platform
