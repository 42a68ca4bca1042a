// The file system seam on Windows: the Windows API with UTF-16 paths (the program speaks
// UTF-8), reads and writes at offsets, FlushFileBuffers for durability, and share modes that
// let others read but not write while a file is open for writing here.

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <set>

#include "core/text_case.h"
#include "platform/file_system.h"
#include "platform/utf8_path.h"
#include "platform/windows_names.h"

namespace kelmora::platform {
namespace {

// The path as Windows takes it: UTF-16, marked as long where it passes the old limit.
std::wstring wide(const std::string& utf8) {
    return utf8Path(utf8).native();
}

// A device name or a name Windows would cut short is refused before Windows sees it.
Status checkName(const std::string& path) {
    // windowsPathProblem gives an empty string for an acceptable path, otherwise the reason. The
    // reason becomes an invalidArgument status with the path in front.
    const std::string why = windowsPathProblem(path);
    return why.empty() ? Status::ok() : Status::invalidArgument(path + ": " + why);
}

// The kind of a Windows error code.
SystemError systemErrorOfWindows(DWORD code) {
    // Maps Windows codes onto the same kinds of error the errno messages use. Several codes share
    // a kind: a sharing violation and a lock violation both mean the file is in use. Any unlisted
    // code becomes Other.
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
            return SystemError::FileNotFound;
        case ERROR_PATH_NOT_FOUND:
            return SystemError::DirectoryNotFound;
        case ERROR_ACCESS_DENIED:
            return SystemError::NoPermission;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return SystemError::InUse;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return SystemError::DiskFull;
        case ERROR_WRITE_PROTECT:
            return SystemError::WriteProtected;
        case ERROR_DIR_NOT_EMPTY:
            return SystemError::DirectoryNotEmpty;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return SystemError::AlreadyExists;
        case ERROR_NOT_SAME_DEVICE:
            return SystemError::OtherDrive;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_DIRECTORY:
            return SystemError::NameNotPossible;
        case ERROR_FILENAME_EXCED_RANGE:
            return SystemError::NameTooLong;
        case ERROR_BAD_NETPATH:
            return SystemError::NetworkPathNotFound;
        case ERROR_BAD_NET_NAME:
            return SystemError::ShareNotFound;
        case ERROR_NOT_READY:
            return SystemError::DriveNotReady;
        case ERROR_SHARING_PAUSED:
        case ERROR_NETNAME_DELETED:
        case ERROR_UNEXP_NET_ERR:
            return SystemError::NetworkInterrupted;
        default:
            return SystemError::Other;
    }
}

// What a Windows error code means, in the words of the same kind of errno value.
std::string germanWindowsError(DWORD code) {
    const SystemError kind = systemErrorOfWindows(code);
    // Other has no text of its own, so the raw code number is shown instead.
    if (kind == SystemError::Other) return "Systemfehler " + std::to_string(code);
    return germanText(kind);
}

// Needed because OpenFiles holds pointers to WindowsFile and closeIn calls close, which is defined
// only after the class; closeIn is therefore defined further down.
class WindowsFile;

// The files open now, so that those in a directory can be closed under their holders (see
// FileSystem::closeFilesIn). Never destroyed: a file may outlive static destruction.
class OpenFiles {
  public:
    void add(WindowsFile* file) {
        // The file system allows concurrent use, so add, drop and closeIn may run at the same time
        // on different threads; each takes the lock.
        std::lock_guard lock(mutex_);
        files_.insert(file);
    }
    void drop(WindowsFile* file) {
        std::lock_guard lock(mutex_);
        files_.erase(file);
    }
    void closeIn(const std::string& dir);

  private:
    std::mutex mutex_;
    // Raw pointers, not owners. Each WindowsFile adds itself on construction and drops itself on
    // destruction.
    std::set<WindowsFile*> files_;
};

OpenFiles& openFiles() {
    // Initialization of a function-local static runs once, even when first calls race on several
    // threads.
    static OpenFiles* files = new OpenFiles;
    return *files;
}

// A path compared as Windows compares names: "/" and "\\" alike, letter case ignored.
std::string comparable(const std::string& path) {
    // Lowering case first and then unifying separators turns "C:\Data\A.DB" and "c:/data/a.db"
    // into the same string.
    std::string out = lowerCase(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

class WindowsFile final : public File {
  public:
    WindowsFile(std::string path, HANDLE handle) : File(std::move(path)), handle_(handle) {
        // Registering here makes the file reachable by closeFilesIn from the moment it exists.
        openFiles().add(this);
    }
    ~WindowsFile() override {
        // drop takes the same lock as closeIn, so once it returns, closeIn can no longer reach
        // this object.
        openFiles().drop(this);
        close();
    }
    // closeIn may call this while the object is still alive. Afterwards handle_ is
    // INVALID_HANDLE_VALUE and every operation returns closedError instead of using the old
    // handle. A second call does nothing.
    void close() {
        if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

    Result<std::uint64_t> size() override {
        if (handle_ == INVALID_HANDLE_VALUE) return closedError();
        LARGE_INTEGER size{};
        if (!::GetFileSizeEx(handle_, &size))
            return Status::error(
                path() + ": Dateigröße nicht ermittelbar: " + germanWindowsError(::GetLastError()));
        return static_cast<std::uint64_t>(size.QuadPart);
    }

    Status readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        if (handle_ == INVALID_HANDLE_VALUE) return closedError();
        std::size_t done = 0;
        while (done < out.size()) {
            // Each ReadFile carries its own position in an OVERLAPPED, so reads do not depend on a
            // shared file pointer. Short reads loop as with pread.
            OVERLAPPED at = place(offset + done);
            DWORD n = 0;
            // ReadFile takes a DWORD count, so chunk caps each call at 1 GiB; a 3 GiB buffer needs
            // at least three calls.
            const DWORD want = chunk(out.size() - done);
            if (!::ReadFile(handle_, out.data() + done, want, &n, &at)) {
                const DWORD e = ::GetLastError();
                // ERROR_HANDLE_EOF is handled as a zero-byte read, so a read at or past the end
                // gives the same corrupt status as on POSIX.
                if (e != ERROR_HANDLE_EOF)
                    return Status::error(path() +
                                         ": Lesen fehlgeschlagen: " + germanWindowsError(e));
                n = 0;
            }
            if (n == 0)
                return Status::corrupt(path() + ": die Datei endet bei Position " +
                                       std::to_string(offset + done) + ", es fehlen noch " +
                                       std::to_string(out.size() - done) + " Bytes");
            done += n;
        }
        return Status::ok();
    }

    Status writeAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
        if (handle_ == INVALID_HANDLE_VALUE) return closedError();
        std::size_t done = 0;
        while (done < data.size()) {
            // Positioned like readAt. The first failing WriteFile ends the loop with its error.
            OVERLAPPED at = place(offset + done);
            DWORD n = 0;
            if (!::WriteFile(handle_, data.data() + done, chunk(data.size() - done), &n, &at))
                return Status::error(
                    path() + ": Schreiben fehlgeschlagen: " + germanWindowsError(::GetLastError()));
            done += n;
        }
        return Status::ok();
    }

    Status sync() override {
        if (handle_ == INVALID_HANDLE_VALUE) return closedError();
        if (!::FlushFileBuffers(handle_))
            return Status::error(path() + ": Schreiben auf den Datenträger fehlgeschlagen: " +
                                 germanWindowsError(::GetLastError()));
        return Status::ok();
    }

  private:
    // Returned once closeFilesIn has closed the handle.
    Status closedError() const {
        return Status::error(path() +
                             ": die Datei ist geschlossen, ihre Tabellen wurden aus der Sicherung "
                             "zurückgespielt");
    }
    // Splits the 64-bit offset into two 32-bit halves: 0x100000010 gives Offset 0x10 and
    // OffsetHigh 1.
    static OVERLAPPED place(std::uint64_t offset) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        return at;
    }
    static DWORD chunk(std::size_t left) {
        return static_cast<DWORD>(std::min<std::size_t>(left, 1u << 30));
    }
    HANDLE handle_;
};

void OpenFiles::closeIn(const std::string& dir) {
    if (dir.empty()) return;  // no directory named: nothing to close
    std::string prefix = comparable(dir);
    // The trailing "/" keeps closing "C:\db" from also closing files under "C:\db2": "c:/db/"
    // matches "C:\DB\t.dat" but not "C:\db2\t.dat".
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    std::lock_guard lock(mutex_);
    for (WindowsFile* file : files_)
        if (comparable(file->path()).starts_with(prefix)) file->close();
}

class WindowsFileSystem final : public FileSystem {
  public:
    bool allowsConcurrentUse() const override { return true; }
    void closeFilesIn(const std::string& dir) override { openFiles().closeIn(dir); }

    Result<std::unique_ptr<File>> open(const std::string& path, OpenMode mode) override {
        KELMORA_RETURN_IF_ERROR(checkName(path));
        // ReadWrite and Create both get read and write access.
        const DWORD access = mode == OpenMode::Read ? GENERIC_READ : (GENERIC_READ | GENERIC_WRITE);
        // Readers let everyone in; a writer lets others read only, so that no second writer
        // gets in while a table is being changed.
        const DWORD share = mode == OpenMode::Read
                                ? (FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)
                                : (FILE_SHARE_READ | FILE_SHARE_DELETE);
        // CREATE_ALWAYS creates the file or truncates an existing one to empty. The other modes
        // need the file to exist already.
        const DWORD disposition = mode == OpenMode::Create ? CREATE_ALWAYS : OPEN_EXISTING;
        HANDLE h = ::CreateFileW(wide(path).c_str(), access, share, nullptr, disposition,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            // Saved before isDirectory, which makes further Windows calls.
            const DWORD e = ::GetLastError();
            // Windows refuses a directory at the door; say what POSIX says when reading one.
            if (isDirectory(path))
                return Status::error(path +
                                     ": Lesen fehlgeschlagen: ist ein Verzeichnis, keine "
                                     "Datei");
            if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) {
                // As on POSIX, Create failing for want of a path means the parent is missing, so
                // the path-not-found text is used whichever of the two codes came back.
                if (mode == OpenMode::Create)
                    return Status::notFound(path + ": Anlegen fehlgeschlagen: " +
                                            germanWindowsError(ERROR_PATH_NOT_FOUND));
                return Status::notFound(path + ": " + germanWindowsError(e));
            }
            const char* what = mode == OpenMode::Read        ? "Öffnen zum Lesen"
                               : mode == OpenMode::ReadWrite ? "Öffnen zum Schreiben"
                                                             : "Anlegen";
            return Status::error(path + ": " + what + " fehlgeschlagen: " + germanWindowsError(e));
        }
        // Ownership of h passes to the WindowsFile, whose destructor closes it.
        return std::unique_ptr<File>(new WindowsFile(path, h));
    }
    bool exists(const std::string& path) override {
        const DWORD a = ::GetFileAttributesW(wide(path).c_str());
        // True only for something that exists and is not a directory.
        return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
    }
    Status rename(const std::string& from, const std::string& to) override {
        // Only the target is checked, because only that name is being created.
        KELMORA_RETURN_IF_ERROR(checkName(to));
        // MOVEFILE_REPLACE_EXISTING overwrites an existing target, as POSIX rename does.
        // MOVEFILE_WRITE_THROUGH returns only after the move has been flushed to disk.
        if (!::MoveFileExW(wide(from).c_str(), wide(to).c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return Status::error(from + ": Umbenennen in " + to +
                                 " fehlgeschlagen: " + germanWindowsError(::GetLastError()));
        return Status::ok();
    }
    Status remove(const std::string& path) override {
        if (!::DeleteFileW(wide(path).c_str())) {
            const DWORD e = ::GetLastError();
            // A missing file counts as removed, as on POSIX.
            if (e == ERROR_FILE_NOT_FOUND) return Status::ok();
            return Status::error(path + ": Löschen fehlgeschlagen: " + germanWindowsError(e));
        }
        return Status::ok();
    }
    Result<std::vector<std::string>> list(const std::string& dir) override {
        std::vector<std::string> names;
        WIN32_FIND_DATAW found{};
        // FindFirstFileW on "dir\*" already returns the first entry, so the do-while handles it
        // before asking for more. The loop ends at the first failing FindNextFileW.
        HANDLE h = ::FindFirstFileW((utf8Path(dir) / L"*").native().c_str(), &found);
        if (h == INVALID_HANDLE_VALUE)
            return Status::error(
                dir + ": Verzeichnis nicht lesbar: " + germanWindowsError(::GetLastError()));
        do {
            const std::wstring name = found.cFileName;
            // "." and ".." are skipped so the result matches the POSIX listing.
            if (name != L"." && name != L"..") names.push_back(utf8FromWide(name));
        } while (::FindNextFileW(h, &found));
        ::FindClose(h);
        return names;
    }
    // Through the Windows API, parent by parent: it takes marked long paths and gives
    // Windows error codes.
    Status createDirectories(const std::string& dir) override {
        KELMORA_RETURN_IF_ERROR(checkName(dir));
        const std::wstring path = wide(dir);
        // Where the path's own directories begin: after "\\?\C:\", "\\?\UNC\server\share\",
        // "C:\" or "\\server\share\"; nothing above that is created here.
        std::size_t from = 0;
        // Recognizes the marked prefix "\\?\", the marked share prefix "\\?\UNC\" and the plain
        // share prefix "\\".
        const bool marked = path.starts_with(L"\\\\?\\");
        const bool share = marked ? path.starts_with(L"\\\\?\\UNC\\") : path.starts_with(L"\\\\");
        if (share) {
            // For a share, the search starts past the leading marks (8 or 2 characters) to find
            // the separator after the server, then the one after the share name. For
            // "\\srv\sh\a\b", from lands on the separator before "a".
            from = path.find_first_of(L"\\/", marked ? 8 : 2);  // after the server
            if (from != std::wstring::npos) from = path.find_first_of(L"\\/", from + 1);
        } else if (marked || (path.size() >= 2 && path[1] == L':')) {
            // For a drive, the first separator after "C:" is the root one; a marked path is
            // searched from past "\\?\". For "C:\x\y", from is 2.
            from = path.find_first_of(L"\\/", marked ? 4 : 0);  // after the drive
        }
        // Each step moves to the next separator and creates the prefix up to it. On the last step
        // at becomes npos and substr takes the whole path: "C:\x\y" creates "C:\x" and then
        // "C:\x\y".
        for (std::size_t at = from; at != std::wstring::npos && at < path.size();) {
            at = path.find_first_of(L"\\/", at + 1);
            const std::wstring part = path.substr(0, at);
            // Empty parts and parts ending in a separator, from doubled separators, are skipped.
            if (part.empty() || part.back() == L'\\' || part.back() == L'/') continue;
            if (::CreateDirectoryW(part.c_str(), nullptr)) continue;
            const DWORD e = ::GetLastError();
            // A level that already exists as a directory is passed over. Anything else at that
            // name stops the walk with an error.
            if (e == ERROR_ALREADY_EXISTS && isDirectory(utf8Text(std::filesystem::path(part))))
                continue;
            return Status::error(
                dir + ": Anlegen des Verzeichnisses fehlgeschlagen: " +
                germanWindowsError(e == ERROR_ALREADY_EXISTS ? ERROR_FILE_EXISTS : e));
        }
        return Status::ok();
    }
    bool isDirectory(const std::string& path) override {
        const DWORD a = ::GetFileAttributesW(wide(path).c_str());
        return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
    }
    bool isReadOnly(const std::string& path) override {
        const DWORD a = ::GetFileAttributesW(wide(path).c_str());
        // As on POSIX, only files count; a read-only attribute on a directory gives false.
        return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY) &&
               (a & FILE_ATTRIBUTE_READONLY);
    }
    Status setReadOnly(const std::string& path, bool readOnly) override {
        const std::wstring w = wide(path);
        const DWORD a = ::GetFileAttributesW(w.c_str());
        if (a == INVALID_FILE_ATTRIBUTES)
            return Status::error(path + ": " + germanWindowsError(::GetLastError()));
        const DWORD wanted =
            readOnly ? (a | FILE_ATTRIBUTE_READONLY) : (a & ~FILE_ATTRIBUTE_READONLY);
        // Skips the call when the attribute already has the wanted value.
        if (wanted != a && !::SetFileAttributesW(w.c_str(), wanted))
            return Status::error(
                path + ": Schreibschutz nicht änderbar: " + germanWindowsError(::GetLastError()));
        return Status::ok();
    }
    Result<std::uint64_t> fileSize(const std::string& path) override {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!::GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data))
            return Status::error(path + ": " + germanWindowsError(::GetLastError()));
        // The size comes as two 32-bit halves, joined here into one 64-bit value.
        return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }
    Result<std::uint64_t> availableSpace(const std::string& path) override {
        // The API wants a directory: the path's own, or its parent's for a file.
        std::wstring where = wide(path);
        if (!isDirectory(path)) {
            // For a file, the path is cut after its last separator, keeping that separator:
            // "C:\db\t.dat" becomes "C:\db\". A path without any separator is used unchanged.
            const auto cut = where.find_last_of(L"\\/");
            if (cut != std::wstring::npos) where.resize(cut + 1);
        }
        ULARGE_INTEGER available{};
        if (!::GetDiskFreeSpaceExW(where.c_str(), &available, nullptr, nullptr))
            return Status::error(path + ": " + germanWindowsError(::GetLastError()));
        // This is the space free to the calling user, which quotas can make smaller than the total
        // free space.
        return static_cast<std::uint64_t>(available.QuadPart);
    }
    Result<std::int64_t> modifiedTime(const std::string& path) override {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!::GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data))
            return Status::error(path + ": " + germanWindowsError(::GetLastError()));
        // FILETIME holds the tick count as two 32-bit halves.
        const std::uint64_t ticks =
            (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
            data.ftLastWriteTime.dwLowDateTime;
        // 100-ns steps since 1601 to seconds since 1970.
        return static_cast<std::int64_t>(ticks / 10000000ULL) - 11644473600LL;
    }
    bool isPresent(const std::string& path) override {
        // Unlike exists, directories count too.
        return ::GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    Status removeDirectory(const std::string& dir) override {
        if (!::RemoveDirectoryW(wide(dir).c_str())) {
            const DWORD e = ::GetLastError();
            // A missing directory counts as removed, as on POSIX. A directory that still has
            // entries fails.
            if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return Status::ok();
            return Status::error(
                dir + ": Entfernen des Verzeichnisses fehlgeschlagen: " + germanWindowsError(e));
        }
        return Status::ok();
    }
    // NTFS writes its directory entries through its own journal; a directory cannot be
    // flushed like a file.
    Status syncDirectory(const std::string& dir) override {
        // Only checks that the directory exists, so a missing one fails with an open error as it
        // does on POSIX.
        if (!isDirectory(dir))
            return Status::error(dir + ": Öffnen des Verzeichnisses fehlgeschlagen: " +
                                 germanWindowsError(ERROR_PATH_NOT_FOUND));
        return Status::ok();
    }
};

}  // namespace

std::unique_ptr<FileSystem> makeLocalFileSystem() {
    // Each call returns a new, independent object.
    return std::make_unique<WindowsFileSystem>();
}

}  // namespace kelmora::platform
