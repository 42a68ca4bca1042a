/*
 * Implements the file and file-system interfaces on POSIX calls. PosixFileSystem opens paths into
 * PosixFile objects, which own their descriptor and use positioned reads and writes, so callers
 * never share a file offset. Errors become Status values carrying the path and the strerror text;
 * a missing file is reported as not found and a short read as corruption. realFileSystem hands out
 * one process-wide instance, and readAll builds on open, size and readAt.
 */
#include "paradox/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace kelmora::paradox {
namespace {

// Reads errno, so it must run before any other call that could overwrite it.
std::string errnoText() {
    return std::strerror(errno);
}

class PosixFile final : public File {
  public:
    PosixFile(std::string path, int fd) : File(std::move(path)), fd_(fd) {}
    // The descriptor is owned by this object and closed here exactly once; the result of close is
    // ignored.
    ~PosixFile() override { ::close(fd_); }

    Result<std::uint64_t> size() override {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return Status::error(path() + ": " + errnoText());
        return static_cast<std::uint64_t>(st.st_size);
    }

    // Loops because pread may return fewer bytes than asked, and an interrupted call is retried. A
    // zero return means the file ended before the span was filled: reading 512 bytes at offset
    // 1000 of a 1200-byte file gets 200, then fails at offset 1200 with 312 bytes still expected.
    Status readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        std::size_t done = 0;
        while (done < out.size()) {
            ssize_t n = ::pread(fd_, out.data() + done, out.size() - done,
                                static_cast<off_t>(offset + done));
            if (n < 0) {
                if (errno == EINTR) continue;
                return Status::error(path() + ": read failed: " + errnoText());
            }
            if (n == 0)
                return Status::corrupt(path() + ": file ends at offset " +
                                       std::to_string(offset + done) + ", expected " +
                                       std::to_string(out.size() - done) + " more bytes");
            done += static_cast<std::size_t>(n);
        }
        return Status::ok();
    }

    // Uses the same retry loop as readAt for partial or interrupted writes.
    Status writeAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
        std::size_t done = 0;
        while (done < data.size()) {
            ssize_t n = ::pwrite(fd_, data.data() + done, data.size() - done,
                                 static_cast<off_t>(offset + done));
            if (n < 0) {
                if (errno == EINTR) continue;
                return Status::error(path() + ": write failed: " + errnoText());
            }
            done += static_cast<std::size_t>(n);
        }
        return Status::ok();
    }

    Status sync() override {
        if (::fdatasync(fd_) != 0) return Status::error(path() + ": sync failed: " + errnoText());
        return Status::ok();
    }

    // Asks the kernel to begin writeback of the whole file without waiting. Where
    // SYNC_FILE_RANGE_WRITE is not defined this does nothing, and the call's result is ignored
    // either way.
    void startSync() override {
#ifdef SYNC_FILE_RANGE_WRITE
        (void)::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    }

  private:
    int fd_;
};

class PosixFileSystem final : public FileSystem {
  public:
    // Create truncates an existing file; the 0644 mode only matters when the file is newly
    // created.
    Result<std::unique_ptr<File>> open(const std::string& path, OpenMode mode) override {
        int flags = mode == OpenMode::Read        ? O_RDONLY
                    : mode == OpenMode::ReadWrite ? O_RDWR
                                                  : (O_RDWR | O_CREAT | O_TRUNC);
        int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == ENOENT) return Status::notFound(path + ": file not found");
            return Status::error(path + ": cannot open: " + errnoText());
        }
        return std::unique_ptr<File>(new PosixFile(path, fd));
    }
    // Only regular files count; a directory or any stat error yields false.
    bool exists(const std::string& path) override {
        std::error_code ec;
        return std::filesystem::is_regular_file(path, ec);
    }
    Status rename(const std::string& from, const std::string& to) override {
        if (::rename(from.c_str(), to.c_str()) != 0)
            return Status::error("cannot rename " + from + " to " + to + ": " + errnoText());
        return Status::ok();
    }
    // A file that is already gone counts as removed.
    Status remove(const std::string& path) override {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            return Status::error("cannot remove " + path + ": " + errnoText());
        return Status::ok();
    }
    // On an iteration error the loop ends and the error is returned instead of a partial list. The
    // returned names carry no directory part.
    Result<std::vector<std::string>> list(const std::string& dir) override {
        std::error_code ec;
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
            names.push_back(entry.path().filename().string());
        if (ec) return Status::error(dir + ": cannot list directory: " + ec.message());
        return names;
    }
    Status createDirectories(const std::string& dir) override {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec) return Status::error(dir + ": cannot create directory: " + ec.message());
        return Status::ok();
    }
    bool isDirectory(const std::string& path) override {
        std::error_code ec;
        return std::filesystem::is_directory(path, ec);
    }
    // Fsyncing the directory itself makes entries created or renamed in it durable. errno is
    // captured before close can change it.
    Status syncDirectory(const std::string& dir) override {
        const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return Status::error(dir + ": cannot open directory: " + errnoText());
        const bool ok = ::fsync(fd) == 0;
        const std::string why = ok ? std::string() : errnoText();
        ::close(fd);
        if (!ok) return Status::error(dir + ": sync failed: " + why);
        return Status::ok();
    }
};

}  // namespace

// Sizes the buffer from fstat, so an empty file yields an empty vector. A file that shrinks in
// between fails in readAt as corrupt.
Result<std::vector<std::uint8_t>> FileSystem::readAll(const std::string& path) {
    KELMORA_ASSIGN_OR_RETURN(auto file, open(path, OpenMode::Read));
    KELMORA_ASSIGN_OR_RETURN(auto size, file->size());
    std::vector<std::uint8_t> bytes(size);
    KELMORA_RETURN_IF_ERROR(file->readAt(0, bytes));
    return bytes;
}

// A function-local static gives one instance, initialised on first use.
FileSystem& realFileSystem() {
    static PosixFileSystem fs;
    return fs;
}

}  // namespace kelmora::paradox
