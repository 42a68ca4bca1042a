#pragma once
// Paths as text: the program's paths are UTF-8 strings in the platform's form, and every
// splitting and joining of them goes through here (on Windows "\\" and "/" both separate;
// elsewhere only "/"). Nothing here touches the disk.

#include <string>
#include <string_view>

namespace kelmora::platform {

// The separator of the platform's paths ('\\' on Windows, '/' elsewhere): every path the
// program forms and shows uses it, so that messages and the log never mix the two.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
inline constexpr const char* kPathSeparators = "/\\";
#else
inline constexpr char kPathSeparator = '/';
inline constexpr const char* kPathSeparators = "/";
#endif

// The position of the last separator of `path`, or npos.
std::size_t lastSeparator(std::string_view path);
// The file-name part of a path (all of it when it has no separator).
std::string baseName(std::string_view path);
// The directory part of a path, "." when there is none.
std::string parentDirectory(std::string_view path);
// The path without the extension of its file-name part ("A/B.DB" -> "A/B").
std::string withoutExtension(std::string_view path);

// `dir` and `name` joined by the platform's separator (`dir` may end with a separator).
std::string joinPath(std::string_view dir, std::string_view name);
// The same, but `name` alone where `dir` is "." (the current directory, as parentDirectory
// gives it for a bare file name), so that messages show the path as the user typed it.
std::string pathIn(std::string_view dir, std::string_view name);
// A path written with "/" (a backup's manifest stores its relative paths so) in the
// platform's form.
std::string nativeSeparators(std::string path);
// A Windows share path, "\\server\share\..." or "//server/share/..." (not "\\?\...").
bool isSharePath(std::string_view path);

}  // namespace kelmora::platform
