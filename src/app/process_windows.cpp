#include <windows.h>
// after windows.h
#include <shellapi.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/process.h"
#include "core/utf8_path.h"

namespace kelmora::app {

namespace {

// UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD, as the Windows API converts it.
std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                        nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                          nullptr, nullptr);
    return out;
}

UINT consoleCodePageBefore = 0;

void restoreConsole() {
    if (consoleCodePageBefore != 0) ::SetConsoleOutputCP(consoleCodePageBefore);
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
    return utf8(std::filesystem::path(buffer).parent_path().native());
}

std::string absolutePath(const std::string& path) {
    std::error_code ec;
    // An empty path is the current directory.
    const std::filesystem::path absolute =
        std::filesystem::absolute(utf8Path(path.empty() ? std::string(".") : path), ec);
    if (ec) return path;
    std::string text = utf8Text(absolute.lexically_normal());
    // "C:\dir\" keeps no trailing separator, a drive's root ("C:\") and a share keep theirs.
    while (text.size() > 3 && (text.back() == '\\' || text.back() == '/') &&
           text[text.size() - 2] != ':')
        text.pop_back();
    return text;
}

void prepareConsole() {
    // The console window belongs to the caller (a prompt, a batch file): it gets its code page
    // back when the program ends.
    consoleCodePageBefore = ::GetConsoleOutputCP();
    if (consoleCodePageBefore == 0 || consoleCodePageBefore == CP_UTF8) return;
    ::SetConsoleOutputCP(CP_UTF8);
    std::atexit(restoreConsole);
}

}  // namespace kelmora::app
