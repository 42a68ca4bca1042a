#include <windows.h>
// after windows.h
#include <shellapi.h>

#include <cstdlib>
#include <filesystem>

#include "app/process.h"
#include "core/utf8_path.h"

namespace kelmora::app {

namespace {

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
    for (int i = 1; i < count; ++i) arguments.push_back(utf8FromWide(wide[i]));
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

void prepareConsole() {
    // The console window belongs to the caller (a prompt, a batch file): it gets its code page
    // back when the program ends.
    consoleCodePageBefore = ::GetConsoleOutputCP();
    if (consoleCodePageBefore == 0 || consoleCodePageBefore == CP_UTF8) return;
    ::SetConsoleOutputCP(CP_UTF8);
    std::atexit(restoreConsole);
}

std::string userTag() {
    return {};  // %TEMP% lies in the user's own profile
}

std::string makePrivate(const std::string&) {
    return {};  // the profile's folders are the user's already
}

}  // namespace kelmora::app
