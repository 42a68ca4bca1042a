#pragma once
// Paths are UTF-8 text everywhere in the program. std::filesystem reads a narrow string in
// the system's code page on Windows (the ANSI one, which cannot hold every name), so every
// conversion between the two goes through these, which say UTF-8 explicitly. On Windows a
// path too long for the old limit of 260 characters is made absolute and marked "\\?\", the
// form in which Windows takes long paths; the text made back from it drops the mark again.

#include <filesystem>
#include <string>
#include <string_view>

namespace kelmora {

std::filesystem::path utf8Path(std::string_view text);

// The separator of the platform's paths ('\\' on Windows, '/' elsewhere): every path the
// program forms and shows uses it, so that messages and the log never mix the two.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif
// `dir` and `name` joined by the platform's separator (`dir` may end with a separator).
std::string joinPath(std::string_view dir, std::string_view name);
// A path written with "/" (a backup's manifest stores its relative paths so) in the
// platform's form.
std::string nativeSeparators(std::string path);
// A Windows share path, "\\server\share\..." or "//server/share/..." (not "\\?\...").
bool isSharePath(std::string_view path);
std::string utf8Text(const std::filesystem::path& path);

#ifdef _WIN32
// UTF-16 from the Windows API as UTF-8; an unpaired surrogate becomes U+FFFD (as the API
// converts it) rather than failing.
std::string utf8FromWide(std::wstring_view text);
#endif

}  // namespace kelmora
