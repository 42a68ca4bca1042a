#pragma once
// The files of a directory with their bytes, to compare a directory before and after.

#include <map>
#include <string>

namespace kelmora::test {

using DirSnapshot = std::map<std::string, std::string>;  // file name -> bytes

// Every plain file of `dir` (not below it), but for the client lock a command leaves there
// ("Kelmora.lock", an empty file that is no table).
DirSnapshot snapshotFiles(const std::string& dir);
// The whole content of one file.
std::string fileBytes(const std::string& path);

}  // namespace kelmora::test
