// The file system seam on POSIX systems: pread/pwrite on descriptors, fdatasync, and
// sync_file_range where Linux offers it.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/file_system.h"

namespace kelmora::platform {
namespace {

// The German words for a failed std::filesystem call; its own texts are English.
std::string germanError(const std::error_code& ec) {
    // Only errors of the generic or system category carry an errno value, so only those go through
    // germanSystemError. Any other category is shown as its bare code number.
    if (ec.category() == std::generic_category() || ec.category() == std::system_category())
        return germanSystemError(ec.value());
    return "Systemfehler " + std::to_string(ec.value());
}

// A File over one descriptor. The destructor closes fd_, so the descriptor handed to the
// constructor belongs to this object from then on.
class PosixFile final : public File {
  public:
    PosixFile(std::string path, int fd) : File(std::move(path)), fd_(fd) {}
    ~PosixFile() override { ::close(fd_); }

    Result<std::uint64_t> size() override {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) {
            // errno is saved at once because building the message below calls functions that may
            // overwrite it.
            const int e = errno;
            return Status::error(path() +
                                 ": Dateigröße nicht ermittelbar: " + germanSystemError(e));
        }
        return static_cast<std::uint64_t>(st.st_size);
    }

    // readAt fills all of out or fails. pread may return fewer bytes than asked, so the loop
    // advances done and asks again for the rest at offset + done. Reading 100 bytes where the
    // first call returns 60 asks next for 40 bytes at offset + 60.
    Status readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        std::size_t done = 0;
        while (done < out.size()) {
            ssize_t n = ::pread(fd_, out.data() + done, out.size() - done,
                                static_cast<off_t>(offset + done));
            if (n < 0) {
                const int e = errno;
                // A signal interrupted the call before any byte moved, so retrying with the same
                // done is correct.
                if (e == EINTR) continue;
                return Status::error(path() + ": Lesen fehlgeschlagen: " + germanSystemError(e));
            }
            // A return of 0 means the file ended before out was full. This is reported as corrupt,
            // naming the position and the missing count: asking for 100 bytes at 0 from a 60-byte
            // file gives position 60 and 40 missing.
            if (n == 0)
                return Status::corrupt(path() + ": die Datei endet bei Position " +
                                       std::to_string(offset + done) + ", es fehlen noch " +
                                       std::to_string(out.size() - done) + " Bytes");
            done += static_cast<std::size_t>(n);
        }
        return Status::ok();
    }

    // Same loop as readAt, because pwrite may also write fewer bytes than given. Writing past the
    // end extends the file.
    Status writeAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
        std::size_t done = 0;
        while (done < data.size()) {
            ssize_t n = ::pwrite(fd_, data.data() + done, data.size() - done,
                                 static_cast<off_t>(offset + done));
            if (n < 0) {
                const int e = errno;
                if (e == EINTR) continue;
                return Status::error(path() +
                                     ": Schreiben fehlgeschlagen: " + germanSystemError(e));
            }
            done += static_cast<std::size_t>(n);
        }
        return Status::ok();
    }

    Status sync() override {
        // fdatasync writes the data and the metadata needed to read it back, but not, for example,
        // access times.
        if (::fdatasync(fd_) != 0) {
            const int e = errno;
            return Status::error(
                path() + ": Schreiben auf den Datenträger fehlgeschlagen: " + germanSystemError(e));
        }
        return Status::ok();
    }

    // Only starts writeback of the whole file (offset 0 with length 0 runs to the end) and does
    // not wait. The result is ignored, and where the flag is undefined nothing happens, so sync
    // stays the call that makes data durable.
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
    // pread and pwrite use no shared file position, so calls at different offsets do not disturb
    // each other through one.
    bool allowsConcurrentUse() const override { return true; }

    Result<std::unique_ptr<File>> open(const std::string& path, OpenMode mode) override {
        // Read opens read-only and ReadWrite needs an existing file. Any other mode creates the
        // file, or truncates an existing one to empty.
        int flags = mode == OpenMode::Read        ? O_RDONLY
                    : mode == OpenMode::ReadWrite ? O_RDWR
                                                  : (O_RDWR | O_CREAT | O_TRUNC);
        // O_CLOEXEC keeps the descriptor out of child processes. 0644 is used only when O_CREAT
        // creates the file, and the umask still applies to it.
        int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
        if (fd < 0) {
            const int e = errno;
            // When creating, ENOENT means a missing parent directory rather than the file itself,
            // so the directory wording is used while the status stays notFound.
            if (e == ENOENT && mode == OpenMode::Create)
                return Status::notFound(path +
                                        ": Anlegen fehlgeschlagen: " + germanDirectoryError(e));
            if (e == ENOENT) return Status::notFound(path + ": " + germanSystemError(e));
            const char* what = mode == OpenMode::Read        ? "Öffnen zum Lesen"
                               : mode == OpenMode::ReadWrite ? "Öffnen zum Schreiben"
                                                             : "Anlegen";
            return Status::error(path + ": " + what + " fehlgeschlagen: " + germanSystemError(e));
        }
        // Ownership of fd passes to the PosixFile, whose destructor closes it.
        return std::unique_ptr<File>(new PosixFile(path, fd));
    }
#ifdef __linux__
    // The kernel copies without the bytes passing through this process (and shares the
    // blocks where the file system can). Where it cannot copy between these files, the
    // portable copy does it.
    Status copyFile(const std::string& from, const std::string& to) override {
        // Each early failure falls back to the portable copy, which opens the files again and
        // reports its own error.
        const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) return FileSystem::copyFile(from, to);  // its message names the file
        struct stat st {};
        if (::fstat(in, &st) != 0) {
            ::close(in);
            return FileSystem::copyFile(from, to);
        }
        const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out < 0) {
            ::close(in);
            return FileSystem::copyFile(from, to);
        }
        // Copies exactly the size seen at the start. With null offsets, copy_file_range advances
        // both descriptors' positions, so each call continues where the last one stopped.
        auto left = static_cast<std::uint64_t>(st.st_size);
        int failure = 0;
        while (left > 0) {
            const ssize_t n =
                ::copy_file_range(in, nullptr, out, nullptr, static_cast<std::size_t>(left), 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // A return of 0 before left reaches 0 is recorded as EIO, so the checks below
                // treat it like an error.
                failure = n < 0 ? errno : EIO;
                break;
            }
            left -= static_cast<std::uint64_t>(n);
        }
        // Falling back is allowed only when not a single byte was copied, because the portable
        // copy starts over. After a partial copy, the error is reported instead.
        const bool copiedNothing = left == static_cast<std::uint64_t>(st.st_size);
        ::close(in);
        // close can report a write error that was deferred, so its errno is kept and checked after
        // any copy failure.
        const int closed = ::close(out) == 0 ? 0 : errno;
        // Some file systems (FUSE, network shares) copy nothing and say so only by returning
        // 0 or an error of these kinds: then the portable copy does it.
        if (failure != 0 && copiedNothing &&
            (failure == EIO || failure == EXDEV || failure == ENOSYS || failure == EOPNOTSUPP ||
             failure == EINVAL))
            return FileSystem::copyFile(from, to);
        if (failure != 0)
            return Status::error(to + ": Schreiben fehlgeschlagen: " + germanSystemError(failure));
        if (closed != 0)
            return Status::error(to + ": Schreiben fehlgeschlagen: " + germanSystemError(closed));
        return Status::ok();
    }
#endif

    // True only for a regular file, following symlinks. A directory or any error gives false.
    bool exists(const std::string& path) override {
        std::error_code ec;
        return std::filesystem::is_regular_file(path, ec);
    }
    Status rename(const std::string& from, const std::string& to) override {
        if (::rename(from.c_str(), to.c_str()) != 0) {
            const int e = errno;
            return Status::error(from + ": Umbenennen in " + to +
                                 " fehlgeschlagen: " + germanSystemError(e));
        }
        return Status::ok();
    }
    Status remove(const std::string& path) override {
        // A file that is already gone counts as removed, so removing the same path twice succeeds.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            const int e = errno;
            return Status::error(path + ": Löschen fehlgeschlagen: " + germanSystemError(e));
        }
        return Status::ok();
    }
    Result<std::vector<std::string>> list(const std::string& dir) override {
        std::error_code ec;
        std::vector<std::string> names;
        // Collects bare names without the directory part, in the iterator's unspecified order.
        // directory_iterator never yields "." or "..".
        for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
            names.push_back(entry.path().filename().string());
        // On failure the iterator constructor sets ec and yields an end iterator, so the loop is
        // skipped and the error lands here. A missing directory gets the directory wording.
        if (ec) {
            const std::string why =
                ec.value() == ENOENT ? germanDirectoryError(ENOENT) : germanError(ec);
            return Status::error(dir + ": Verzeichnis nicht lesbar: " + why);
        }
        return names;
    }
    Status createDirectories(const std::string& dir) override {
        std::error_code ec;
        // Levels that already exist as directories are not an error; only a failure to create a
        // missing level sets ec.
        std::filesystem::create_directories(dir, ec);
        if (ec)
            return Status::error(dir +
                                 ": Anlegen des Verzeichnisses fehlgeschlagen: " + germanError(ec));
        return Status::ok();
    }
    bool isDirectory(const std::string& path) override {
        std::error_code ec;
        return std::filesystem::is_directory(path, ec);
    }
    // The owner's write bit, not access(): a process of root may write anyway, the suite's
    // users may not.
    bool isReadOnly(const std::string& path) override {
        struct stat st {};
        // Only a regular file with the owner's write bit clear counts. Directories and missing
        // paths give false.
        return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR);
    }
    Status setReadOnly(const std::string& path, bool readOnly) override {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0)
            return Status::error(path + ": " + germanSystemError(errno));
        // Making a file read-only clears the write bits of owner, group and others. Making it
        // writable restores only the owner's bit, plus the group's if the group may read; it never
        // restores write for others. 0444 becomes 0664, and 0400 becomes 0600.
        const mode_t write = S_IWUSR | (st.st_mode & S_IRGRP ? S_IWGRP : 0);
        const mode_t mode =
            readOnly ? (st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) : (st.st_mode | write);
        // chmod takes only the permission, setuid, setgid and sticky bits, so the file-type bits
        // of st_mode are masked away.
        if (::chmod(path.c_str(), mode & 07777) != 0)
            return Status::error(path +
                                 ": Schreibschutz nicht änderbar: " + germanSystemError(errno));
        return Status::ok();
    }
    Result<std::uint64_t> fileSize(const std::string& path) override {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0)
            return Status::error(path + ": " + germanSystemError(errno));
        return static_cast<std::uint64_t>(st.st_size);
    }
    Result<std::uint64_t> availableSpace(const std::string& path) override {
        struct statvfs vfs {};
        if (::statvfs(path.c_str(), &vfs) != 0)
            return Status::error(path + ": " + germanSystemError(errno));
        // f_bavail counts blocks available to unprivileged users, in units of f_frsize; 1000
        // blocks of 4096 bytes give 4096000.
        return static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    }
    Result<std::int64_t> modifiedTime(const std::string& path) override {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0)
            return Status::error(path + ": " + germanSystemError(errno));
        // Whole seconds since 1970; any fraction of a second is dropped.
        return static_cast<std::int64_t>(st.st_mtime);
    }
    bool isPresent(const std::string& path) override {
        struct stat st {};
        // lstat does not follow a final symlink, so a dangling link counts as present, unlike with
        // exists and isDirectory.
        return ::lstat(path.c_str(), &st) == 0;
    }
    Status removeDirectory(const std::string& dir) override {
        // A missing directory counts as removed. A directory that still has entries fails.
        if (::rmdir(dir.c_str()) != 0 && errno != ENOENT) {
            const int e = errno;
            return Status::error(
                dir + ": Entfernen des Verzeichnisses fehlgeschlagen: " + germanSystemError(e));
        }
        return Status::ok();
    }
    // fsync on the directory itself makes created, renamed or removed entries durable; an fsync on
    // a file does not cover its directory entry.
    Status syncDirectory(const std::string& dir) override {
        const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            const int e = errno;
            return Status::error(
                dir + ": Öffnen des Verzeichnisses fehlgeschlagen: " + germanDirectoryError(e));
        }
        const bool ok = ::fsync(fd) == 0;
        // errno is captured before close, which could change it.
        const int e = ok ? 0 : errno;
        ::close(fd);
        if (!ok)
            return Status::error(dir + ": Schreiben des Verzeichnisses auf den Datenträger " +
                                 "fehlgeschlagen: " + germanSystemError(e));
        return Status::ok();
    }
};

}  // namespace

std::unique_ptr<FileSystem> makeLocalFileSystem() {
    // Each call returns a new, independent object.
    return std::make_unique<PosixFileSystem>();
}

}  // namespace kelmora::platform
