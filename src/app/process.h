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
// What sets this user's scratch space apart in a temporary directory other users share
// ("-1000" on POSIX); empty where the temporary directory is the user's own (Windows).
std::string userTag();
// Makes `dir` (which this process created, or found) the user's alone: on POSIX it must be
// a real directory owned by the user, and gets the mode 0700 (residents' data lie there).
// A German message naming the directory when it cannot be.
std::string makePrivate(const std::string& dir);

}  // namespace kelmora::app
