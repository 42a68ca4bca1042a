#pragma once
// What a front end learns from the process it runs in, the same on every platform: its
// arguments as UTF-8 (Windows hands a program's main() its arguments in the ANSI code page,
// which loses every character outside it), the directory of its executable, and a console
// that shows UTF-8.

#include <string>
#include <vector>

namespace kelmora::app {

// The arguments after the program name, as UTF-8.
std::vector<std::string> commandLineArguments(int argc, char** argv);
// The directory of the running executable (no trailing separator); empty when unknown.
std::string executableDirectory();
// The path made absolute against the current directory, without "." and ".." parts.
std::string absolutePath(const std::string& path);
// Sets the console up for UTF-8 output where that is not the default (Windows).
void prepareConsole();

}  // namespace kelmora::app
