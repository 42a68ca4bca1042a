#pragma once
// A file system in memory, for the fuzz targets and tests: no disk I/O, every run starts empty.
// Files behave like POSIX inodes: an open file keeps its bytes when another file is renamed over
// its name, as the engine's rebuilds (write a temporary file, rename it over the old one) expect.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace kelmora::platform {

class MemoryFileSystem final : public FileSystem {
  public:
    using Bytes = std::vector<std::uint8_t>;

    Result<std::unique_ptr<File>> open(const std::string& path, OpenMode mode) override;
    bool exists(const std::string& path) override;
    Status rename(const std::string& from, const std::string& to) override;
    Status remove(const std::string& path) override;
    Result<std::vector<std::string>> list(const std::string& dir) override;
    Status createDirectories(const std::string& dir) override;
    bool isDirectory(const std::string& path) override;
    Status syncDirectory(const std::string& dir) override;

    // Puts a file in place (its directory need not be created first).
    void put(const std::string& path, Bytes bytes);
    // The bytes of a file; empty when it does not exist.
    Bytes get(const std::string& path) const;
    // Every file, by path.
    std::map<std::string, Bytes> snapshot() const;

  private:
    std::map<std::string, std::shared_ptr<Bytes>> files_;
    std::map<std::string, bool> dirs_;
};

}  // namespace kelmora::platform
