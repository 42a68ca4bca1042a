#pragma once
// A file system over another (the real disk, or one in memory) that fails writes on purpose,
// for the tests and the fuzz targets alike. Stop: the write with the given
// number and every later one fail without touching the disk, as if the process had died
// there. DiskFull: only that write fails ("kein Platz mehr auf dem Datenträger"); later ones
// go through. Reads keep working. Every write is counted (creating a file, renaming, removing
// and making a directory count as writes) and the paths written are recorded in order.

#include <set>

#include "platform/file_system.h"
#include "platform/path.h"

namespace kelmora::platform {

class FaultFileSystem final : public FileSystem {
  public:
    enum class Fault { Stop, DiskFull };
    // `inner` holds the files; it must outlive this one.
    FaultFileSystem(FileSystem& inner, long failAt, Fault fault = Fault::Stop)
        : inner_(inner), failAt_(failAt), fault_(fault) {}
    Result<std::unique_ptr<File>> open(const std::string& path, OpenMode mode) override;
    bool exists(const std::string& path) override;
    Status rename(const std::string& from, const std::string& to) override;
    Status remove(const std::string& path) override;
    Result<std::vector<std::string>> list(const std::string& dir) override;
    Status createDirectories(const std::string& dir) override;
    bool isDirectory(const std::string& path) override;
    Status syncDirectory(const std::string& dir) override;
    // Removing a directory counts as a write; the questions go to the disk.
    Status removeDirectory(const std::string& dir) override;
    Result<std::uint64_t> fileSize(const std::string& path) override {
        return inner_.fileSize(path);
    }
    Result<std::uint64_t> availableSpace(const std::string& path) override {
        return inner_.availableSpace(path);
    }
    Result<std::int64_t> modifiedTime(const std::string& path) override {
        return inner_.modifiedTime(path);
    }
    bool isPresent(const std::string& path) override { return inner_.isPresent(path); }
    void closeFilesIn(const std::string& dir) override { inner_.closeFilesIn(dir); }

    long writes() const { return writes_; }
    // Arms the fault anew: the write `more` writes from now (0: the next one) fails, as the
    // fault says; disarm() lets every write through again.
    void failAfter(long more, Fault fault) {
        failAt_ = writes_ + more + 1;
        fault_ = fault;
    }
    void disarm() { failAt_ = -1; }
    bool tripped() const { return failAt_ >= 0 && writes_ >= failAt_; }
    // Counts one write to `path`; false when it must not happen.
    bool allowWrite(const std::string& path = {});
    // The paths of the writes carried out, in order.
    const std::vector<std::string>& written() const { return written_; }
    // The message of a failed write.
    std::string failure(const std::string& path) const;
    // Opening this file for writing fails with "keine Berechtigung", as for a read-only file
    // (the tests may run as root, for whom file modes do not count).
    void makeReadOnly(const std::string& path) { readOnly_.insert(nativeSeparators(path)); }

  private:
    FileSystem& inner_;
    long failAt_;  // -1: never fail
    Fault fault_;
    long writes_ = 0;
    std::vector<std::string> written_;
    std::set<std::string> readOnly_;
};

}  // namespace kelmora::platform
