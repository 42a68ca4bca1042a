#include "platform/utf8_path.h"

#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace kelmora::platform {

#ifdef _WIN32
namespace {

// Directories must leave room for an 8.3 name below the old limit of 260.
constexpr std::size_t kShortPathLimit = 248;
const std::wstring kLongMark = L"\\\\?\\";
const std::wstring kLongShareMark = L"\\\\?\\UNC\\";

}  // namespace
#endif

std::filesystem::path utf8Path(std::string_view text) {
#ifdef _WIN32
    // A share, "\\server\share\...": the library's paths know no server name and would take
    // it for a directory of the current drive. As written, or marked "\\?\UNC\" when long.
    if (isSharePath(text)) {
        const std::string share = nativeSeparators(std::string(text));
        std::filesystem::path path(std::u8string(share.begin(), share.end()));
        if (path.native().size() < kShortPathLimit) return path;
        return std::filesystem::path(kLongShareMark + path.native().substr(2));
    }
#endif
    std::filesystem::path path(std::u8string(text.begin(), text.end()));
#ifdef _WIN32
    const std::wstring& native = path.native();
    if (native.starts_with(kLongMark)) return path;
    // A relative path counts with the directory Windows puts in front of it.
    std::error_code ec;
    if (native.size() < kShortPathLimit && path.is_absolute()) return path;
    // The marked form takes no "/", "." or "..": the full path, as Windows itself forms it.
    const std::filesystem::path full = std::filesystem::absolute(path, ec).lexically_normal();
    if (ec || full.native().size() < kShortPathLimit) return path;
    const std::wstring& f = full.native();
    if (f.starts_with(L"\\\\")) return std::filesystem::path(kLongShareMark + f.substr(2));
    return std::filesystem::path(kLongMark + f);
#else
    return path;
#endif
}

std::string utf8Text(const std::filesystem::path& path) {
#ifdef _WIN32
    const std::wstring& native = path.native();
    if (native.starts_with(kLongShareMark))
        return "\\\\" + utf8FromWide(std::wstring_view(native).substr(kLongShareMark.size()));
    if (native.starts_with(kLongMark))
        return utf8FromWide(std::wstring_view(native).substr(kLongMark.size()));
    return utf8FromWide(native);
#else
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
#endif
}

#ifdef _WIN32
std::string utf8FromWide(std::wstring_view text) {
    if (text.empty()) return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                        nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                          nullptr, nullptr);
    return out;
}
#endif

}  // namespace kelmora::platform
