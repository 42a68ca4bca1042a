/*
 * Injects write faults by routing every counted write through allowWrite. FaultFile wraps each
 * opened file, passes size, reads and sync straight through, and asks allowWrite before each
 * writeAt. Creating files, renaming, removing and making or removing directories also ask
 * allowWrite first, while queries go straight to the inner file system. allowWrite numbers each
 * write, decides from failAt_ and fault_ whether it fails, and records the paths of the writes
 * that go through.
 */
#include "platform/fault_file_system.h"

#include <cerrno>

namespace kelmora::platform {
namespace {

class FaultFile final : public File {
  public:
    FaultFile(std::unique_ptr<File> inner, FaultFileSystem& fs)
        : File(inner->path()), inner_(std::move(inner)), fs_(fs) {}
    Result<std::uint64_t> size() override { return inner_->size(); }
    Status readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        return inner_->readAt(offset, out);
    }
    Status writeAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
        // A refused write never reaches the inner file, so the disk keeps the bytes it had before.
        if (!fs_.allowWrite(path())) return Status::error(fs_.failure(path()));
        return inner_->writeAt(offset, data);
    }
    Status sync() override { return inner_->sync(); }

  private:
    std::unique_ptr<File> inner_;
    FaultFileSystem& fs_;
};

}  // namespace

bool FaultFileSystem::allowWrite(const std::string& path) {
    // The count is taken before the check, so failAt_ is one-based. With failAt_ 3, Stop fails the
    // third write and every later one, while DiskFull fails only the third.
    ++writes_;
    const bool fails =
        failAt_ >= 0 && (fault_ == Fault::Stop ? writes_ >= failAt_ : writes_ == failAt_);
    // Only writes that are carried out are recorded.
    if (!fails) written_.push_back(path);
    return !fails;
}

std::string FaultFileSystem::failure(const std::string& path) const {
    // Worded as the real file system words a failed write.
    return path + (fault_ == Fault::DiskFull
                       ? ": Schreiben fehlgeschlagen: " + germanSystemError(ENOSPC)
                       : std::string(": Schreiben abgebrochen (Absturz im Test)"));
}

Result<std::unique_ptr<File>> FaultFileSystem::open(const std::string& path, OpenMode mode) {
    // The read-only check comes before counting, so a refused open uses up no write number. The
    // path is normalized the same way makeReadOnly stores it, so both match.
    if (mode != OpenMode::Read && readOnly_.count(nativeSeparators(path)))
        return Status::error(path +
                             ": Öffnen zum Schreiben fehlgeschlagen: " + germanSystemError(EACCES));
    // Only creating a file counts at open. A ReadWrite open is counted at each later writeAt.
    if (mode == OpenMode::Create && !allowWrite(path)) return Status::error(failure(path));
    KELMORA_ASSIGN_OR_RETURN(auto inner, inner_.open(path, mode));
    return std::unique_ptr<File>(new FaultFile(std::move(inner), *this));
}

bool FaultFileSystem::exists(const std::string& path) {
    return inner_.exists(path);
}

Status FaultFileSystem::rename(const std::string& from, const std::string& to) {
    // A rename is counted and reported under its destination path.
    if (!allowWrite(to)) return Status::error(failure(to));
    return inner_.rename(from, to);
}

Status FaultFileSystem::remove(const std::string& path) {
    if (!allowWrite(path)) return Status::error(failure(path));
    return inner_.remove(path);
}

Result<std::vector<std::string>> FaultFileSystem::list(const std::string& dir) {
    return inner_.list(dir);
}

Status FaultFileSystem::createDirectories(const std::string& dir) {
    // An existing directory needs no write, so it is neither counted nor able to fail.
    if (inner_.isDirectory(dir)) return Status::ok();
    if (!allowWrite(dir)) return Status::error(failure(dir));
    return inner_.createDirectories(dir);
}

bool FaultFileSystem::isDirectory(const std::string& path) {
    return inner_.isDirectory(path);
}

Status FaultFileSystem::syncDirectory(const std::string& dir) {
    return inner_.syncDirectory(dir);
}

Status FaultFileSystem::removeDirectory(const std::string& dir) {
    if (!allowWrite(dir)) return Status::error(failure(dir));
    return inner_.removeDirectory(dir);
}

}  // namespace kelmora::platform
