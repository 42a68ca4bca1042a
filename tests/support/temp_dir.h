#pragma once
// A fresh directory under the system's temporary path, removed with everything in it.

#include <string>

namespace kelmora::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Copies every file of the sample table `relative` (DB, PX, MB, X*, Y*) into this dir and
    // returns the path of the copy of the .DB.
    std::string copySample(const std::string& relative) const;

private:
    std::string path_;
};

std::string samplePath(const std::string& relative);

}  // namespace kelmora::test
