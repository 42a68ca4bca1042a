/*
 * Reads every regular file directly inside a directory, in binary mode, into a map from file name
 * to bytes, leaving out the client lock file. Two snapshots can then be compared with ==.
 */
#include "support/dir_snapshot.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kelmora::test {

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

DirSnapshot snapshotFiles(const std::string& dir) {
    DirSnapshot out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.is_regular_file() && e.path().filename() != "Kelmora.lock")
            out[e.path().filename().string()] = fileBytes(e.path().string());
    return out;
}

}  // namespace kelmora::test
