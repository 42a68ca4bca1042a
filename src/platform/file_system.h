#pragma once
// The engine's only door to the disk. Tests put a fault-injecting file system in its place to
// prove that a process dying between any two writes leaves every table readable.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"
#include "platform/system_error.h"

namespace kelmora::platform {

class File {
  public:
    virtual ~File() = default;
    virtual Result<std::uint64_t> size() = 0;
    // Reads exactly out.size() bytes at offset; a short read is an error.
    virtual Status readAt(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
    virtual Status writeAt(std::uint64_t offset, std::span<const std::uint8_t> data) = 0;
    virtual Status sync() = 0;
    // Asks the system to start writing the file's changed pages to disk without waiting, so
    // that a later sync() has less left to do. May do nothing.
    virtual void startSync() {}
    const std::string& path() const { return path_; }

  protected:
    explicit File(std::string path) : path_(std::move(path)) {}

  private:
    std::string path_;
};

enum class OpenMode { Read, ReadWrite, Create };

class FileSystem {
  public:
    virtual ~FileSystem() = default;
    virtual Result<std::unique_ptr<File>> open(const std::string& path, OpenMode mode) = 0;
    virtual bool exists(const std::string& path) = 0;
    // Replaces `to` by `from` atomically (POSIX rename).
    virtual Status rename(const std::string& from, const std::string& to) = 0;
    virtual Status remove(const std::string& path) = 0;
    // Names (not paths) of the entries of a directory.
    virtual Result<std::vector<std::string>> list(const std::string& dir) = 0;
    // Creates a directory and its missing parents; an existing directory is fine.
    virtual Status createDirectories(const std::string& dir) = 0;
    virtual bool isDirectory(const std::string& path) = 0;
    // Makes the directory's entries (files created, renamed or removed in it) durable.
    virtual Status syncDirectory(const std::string& dir) = 0;
    // Whether different files may be opened and used from several threads at once. The real
    // disk may; test doubles that count or fail operations in order may not.
    virtual bool allowsConcurrentUse() const { return false; }
    // Closes every file opened through this file system that lies in `dir`, while its holders
    // live on: their reads and writes fail from then on. Windows does not replace a file that
    // is open, so a rollback closes what a failed run still holds before it puts the files
    // back. Where open files can be replaced (POSIX), this is not needed and does nothing.
    virtual void closeFilesIn(const std::string& dir) { (void)dir; }
    // Whether a file is write-protected: the read-only attribute on Windows (which refuses to
    // replace or delete such a file), no write permission for its owner on POSIX. False for a
    // file that is not there, and where a file system has no such notion.
    virtual bool isReadOnly(const std::string& path) {
        (void)path;
        return false;
    }
    // Sets or takes off that protection.
    virtual Status setReadOnly(const std::string& path, bool readOnly) {
        (void)path;
        (void)readOnly;
        return Status::ok();
    }

    // The size of a file in bytes.
    virtual Result<std::uint64_t> fileSize(const std::string& path);
    // The bytes this user may still write on the volume that holds `path`; an error where
    // that cannot be told (callers then go on without the check).
    virtual Result<std::uint64_t> availableSpace(const std::string& path) {
        return Status::error(path + ": der freie Speicher ist nicht feststellbar");
    }
    // When a file was last written, in seconds since 1970.
    virtual Result<std::int64_t> modifiedTime(const std::string& path) {
        return Status::error(path + ": die Zeit der letzten Änderung ist nicht feststellbar");
    }
    // Whether anything is there by that name: a file, a directory or something else (a
    // device), which exists() and isDirectory() do not tell.
    virtual bool isPresent(const std::string& path) { return exists(path) || isDirectory(path); }
    // Removes an empty directory; a missing one is fine.
    virtual Status removeDirectory(const std::string& dir) {
        return Status::error(dir + ": Entfernen des Verzeichnisses fehlgeschlagen");
    }

    // Copies the bytes of `from` into a new file `to` (replaced if there), not durably: the
    // caller syncs what must survive a power cut. Here through open(), a MiB at a time; the
    // real disk may let the kernel copy.
    virtual Status copyFile(const std::string& from, const std::string& to);

    // Reads a whole file.
    Result<std::vector<std::uint8_t>> readAll(const std::string& path);
    // Removes a directory with everything in it; a missing one is fine. Stops at the first
    // failure.
    Status removeAll(const std::string& dir);
};

// The disk of the machine the program runs on. A front end makes one when it starts and hands
// it to everything that reads or writes files; tests hand in their doubles instead.
std::unique_ptr<FileSystem> makeLocalFileSystem();

// Makes a file's writes durable: through `open` when the writer still holds it (Windows lets
// no second writer open a file that one holds), else through a handle opened for it.
Status syncFile(FileSystem& fs, File* open, const std::string& path);

}  // namespace kelmora::platform
