#pragma once
// A file system over the real one that stops carrying out writes after a given number: the
// write with that number and every later one fail without touching the disk, as if the
// process had died there. Reads keep working.

#include "paradox/file_system.h"

namespace kelmora::test {

class FaultFileSystem final : public paradox::FileSystem {
public:
    explicit FaultFileSystem(long failAt) : failAt_(failAt) {}
    Result<std::unique_ptr<paradox::File>> open(const std::string& path,
                                                paradox::OpenMode mode) override;
    bool exists(const std::string& path) override;
    Status rename(const std::string& from, const std::string& to) override;
    Status remove(const std::string& path) override;
    Result<std::vector<std::string>> list(const std::string& dir) override;

    long writes() const { return writes_; }
    bool tripped() const { return failAt_ >= 0 && writes_ >= failAt_; }
    // Counts one write; false when it must not happen.
    bool allowWrite();

private:
    long failAt_;  // -1: never fail
    long writes_ = 0;
};

}  // namespace kelmora::test
