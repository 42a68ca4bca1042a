#pragma once
// A file system over the real one that remembers what has reached the disk: a file's content
// counts as written only once it is synced, a rename only once its directory is synced. cut()
// then does what a power cut would: every file goes back to its last synced content (or away,
// when it never was), and renames not made durable are undone. Good enough to show whether a
// run that says "finished" had synced what it wrote.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace kelmora::test {

class PowerCutFileSystem final : public platform::FileSystem {
  public:
    Result<std::unique_ptr<platform::File>> open(const std::string& path,
                                                 platform::OpenMode mode) override;
    bool exists(const std::string& path) override;
    Status rename(const std::string& from, const std::string& to) override;
    Status remove(const std::string& path) override;
    Result<std::vector<std::string>> list(const std::string& dir) override;
    Status createDirectories(const std::string& dir) override;
    bool isDirectory(const std::string& path) override;
    Status syncDirectory(const std::string& dir) override;
    // Directories and the questions about files go to the disk as they are.
    Status removeDirectory(const std::string& dir) override;
    Result<std::uint64_t> availableSpace(const std::string& path) override;
    Result<std::int64_t> modifiedTime(const std::string& path) override;
    bool isPresent(const std::string& path) override;

    // Takes away everything not synced.
    void cut();

    // The files' own bookkeeping: called by the files this file system opens.
    void written(const std::string& path);
    void synced(const std::string& path);

  private:
    using Content = std::optional<std::vector<std::uint8_t>>;  // nullopt: no file
    Content current(const std::string& path);
    void track(const std::string& path);
    void put(const std::string& path, const Content& content);

    std::map<std::string, Content> durable_;  // last synced content of each file written
    std::map<std::string, bool> dirty_;       // written since
    struct Rename {
        std::string dir, to;
        Content before;  // what `to` durably held before the rename
    };
    std::vector<Rename> pendingRenames_;
};

}  // namespace kelmora::test
