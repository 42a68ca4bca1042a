#include <windows.h>
// after windows.h
#include <shellapi.h>

#include <filesystem>
#include <system_error>

#include "app/process.h"
#include "core/utf8_path.h"

namespace kelmora::app {

namespace {

std::string utf8(const wchar_t* text) {
    return utf8Text(std::filesystem::path(text));
}

}  // namespace

std::vector<std::string> commandLineArguments(int, char**) {
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide) return arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(utf8(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

std::string executableDirectory() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return std::string();
        if (length < buffer.size()) {
            buffer.resize(length);
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    return utf8Text(std::filesystem::path(buffer).parent_path());
}

std::string absolutePath(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(utf8Path(path), ec);
    if (ec) return path;
    std::string text = utf8Text(absolute.lexically_normal());
    // "C:\dir\" keeps no trailing separator, a drive's root ("C:\") and a share keep theirs.
    while (text.size() > 3 && (text.back() == '\\' || text.back() == '/') &&
           text[text.size() - 2] != ':')
        text.pop_back();
    return text;
}

void prepareConsole() {
    ::SetConsoleOutputCP(CP_UTF8);
}

}  // namespace kelmora::app
