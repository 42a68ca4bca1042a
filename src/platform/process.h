#pragma once
// What a front end learns from the process it runs in, the same on every platform: its
// arguments as UTF-8 (Windows hands a program's main() its arguments in the ANSI code page,
// which loses every character outside it), the directory of its executable, and a console
// that shows UTF-8.

#include <string>
#include <vector>

namespace kelmora::platform {

// The arguments after the program name, as UTF-8.
std::vector<std::string> commandLineArguments(int argc, char** argv);
// The directory of the running executable (no trailing separator); empty when unknown.
std::string executableDirectory();
// The path made absolute against the current directory, without "." and ".." parts.
std::string absolutePath(const std::string& path);
// Sets the standard output and error up so that the program's UTF-8 text reaches the user
// whole: on Windows, written to a console it goes through the console's wide-character
// interface (umlauts appear whatever the console's code page), redirected it stays UTF-8
// bytes without any line-end translation (the same bytes as on Linux).
void prepareConsole();
// A program without a console of its own (the Windows wizard) writes into the console it
// was started from, if any; then as prepareConsole. Nothing to do on POSIX.
void attachToParentConsole();
// The system's directory for temporary files (no trailing separator); empty when unknown.
std::string temporaryDirectory();
// What sets this user's scratch space apart in a temporary directory other users share
// ("-1000" on POSIX); empty where the temporary directory is the user's own (Windows).
std::string userTag();
// Makes `dir` (which this process created, or found) the user's alone: on POSIX it must be
// a real directory owned by the user, and gets the mode 0700 (residents' data lie there).
// A German message naming the directory when it cannot be.
std::string makePrivate(const std::string& dir);
// A path as one word of a command line for the user to copy: for the Windows command prompt in
// double quotes where it holds a blank or a sign the prompt reads, for a POSIX shell in single
// quotes where it holds a blank or a sign the shell reads.
std::string commandLineWord(const std::string& path);

}  // namespace kelmora::platform
