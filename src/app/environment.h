#pragma once
// Where the program runs and what it may do there: the program directory, the private
// temporary directory, the version text, the program areas the installed suite offers, and
// the test that a client number names a client directory.

#include <string>
#include <vector>

#include "platform/file_system.h"

namespace kelmora::app {

// The directory with a trailing separator.
std::string withSeparator(const std::string& dir);
// The platform's temporary path followed by "KELMORA" (no trailing separator).
std::string privateTempDir();
// "major.minor.release Build n".
std::string versionText();
// "KMV.Kelmora (Version ... BDE) - Umstellung von Pflegestufen auf Pflegegrade - ...".
std::string windowCaption();

struct ProgramArea {
    enum class Kind { CareLevels, Billing };
    Kind kind;
    std::string text;
};
// The areas offered, in order, from CURO.EXE, VELBO.EXE and KelmoraTool.DLL in the program
// directory (names matched without regard to letter case).
std::vector<ProgramArea> programAreas(platform::FileSystem& fs, const std::string& programDir);

// The client directory for a client number, or empty when the number cannot name one (empty,
// ".", "..", path separators, a drive colon, control characters) or the directory is missing.
std::string clientDirectory(platform::FileSystem& fs, const std::string& programDir,
                            const std::string& clientNumber);
// "Mandant <number> nicht gefunden!"
std::string clientNotFoundMessage(const std::string& clientNumber);
// The clients of a program directory: its subdirectories that hold the residents table, in
// name order.
std::vector<std::string> clientsIn(platform::FileSystem& fs, const std::string& programDir);
// What follows "Mandant … nicht gefunden!": where it was looked for and which clients are
// there ("Gesucht in /prog; vorhandene Mandanten: 0001, 9999."), with a hint when the
// directory ends in the quote a Windows command line left there.
std::string clientNotFoundDetail(platform::FileSystem& fs, const std::string& programDir);

}  // namespace kelmora::app
