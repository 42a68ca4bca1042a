/*
 * On Windows, arguments are read again from the wide command line and converted to UTF-8, and the
 * executable's path comes from GetModuleFileNameW. prepareConsole swaps the buffers of std::cout
 * and std::cerr for a ConsoleBuffer where they reach a console. ConsoleBuffer passes its bytes
 * through pieces_.take and converts what that returns to UTF-16 for WriteConsoleW.
 */
#include <windows.h>
// after windows.h
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <streambuf>

#include "platform/console_text.h"
#include "platform/process.h"
#include "platform/utf8_path.h"

namespace kelmora::platform {

namespace {

// A stream buffer that writes to a console window as wide characters.
class ConsoleBuffer final : public std::streambuf {
  public:
    explicit ConsoleBuffer(HANDLE console) : console_(console) {}

  protected:
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) {
            const char ch = traits_type::to_char_type(c);
            // With no put area set up, the stream calls overflow for each single character and
            // xsputn for runs, and both end in write.
            write(std::string(1, ch));
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        write(std::string(s, static_cast<std::size_t>(n)));
        return n;
    }

  private:
    void write(const std::string& bytes) {
        const std::string text = pieces_.take(bytes);
        if (text.empty()) return;
        // The first call, with no output buffer, only measures how many UTF-16 units the text
        // needs. The second fills a string of that length.
        const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(),
                                                 static_cast<int>(text.size()), nullptr, 0);
        std::wstring wide(static_cast<std::size_t>(length), L'\0');
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                              length);
        DWORD written = 0;
        ::WriteConsoleW(console_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    }
    HANDLE console_;
    Utf8Pieces pieces_;
};

bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && ::GetConsoleMode(handle, &mode);
}

}  // namespace

std::vector<std::string> commandLineArguments(int, char**) {
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide) return arguments;
    // Index 0 is the program name, skipped as on POSIX. The array CommandLineToArgvW returns is
    // freed with LocalFree.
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
        // A length equal to the buffer size means the name was cut off. The buffer then doubles
        // from MAX_PATH (260) to 520 and onward until the whole name fits.
        if (length < buffer.size()) {
            buffer.resize(length);
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    return utf8Text(std::filesystem::path(buffer).parent_path());
}

void prepareConsole() {
    // Redirected output: the bytes as written, "\n" stays "\n" (no text-mode translation).
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // A console: wide characters, so that the console's code page does not matter. The
    // buffers live as long as the process.
    if (isConsole(::GetStdHandle(STD_OUTPUT_HANDLE)))
        std::cout.rdbuf(new ConsoleBuffer(::GetStdHandle(STD_OUTPUT_HANDLE)));
    if (isConsole(::GetStdHandle(STD_ERROR_HANDLE)))
        std::cerr.rdbuf(new ConsoleBuffer(::GetStdHandle(STD_ERROR_HANDLE)));
}

void attachToParentConsole() {
    if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return;
    std::FILE* ignored = nullptr;
    // The C streams are reopened on CONOUT$, the console's output device, so writes reach the
    // parent's console. prepareConsole then sets binary mode and the wide buffers on them.
    freopen_s(&ignored, "CONOUT$", "w", stdout);
    freopen_s(&ignored, "CONOUT$", "w", stderr);
    prepareConsole();
}

std::string userTag() {
    return {};  // %TEMP% lies in the user's own profile
}

std::string makePrivate(const std::string&) {
    return {};  // the profile's folders are the user's already
}

std::string commandLineWord(const std::string& path) {
    if (path.find_first_of(" \t&|<>^()%!,;=") == std::string::npos) return path;
    return "\"" + path + "\"";
}

}  // namespace kelmora::platform
