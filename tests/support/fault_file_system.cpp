/*
 * Wraps the real disk so tests can make a write fail. Every write-like step (a creating open, a
 * file write, a rename, a remove, or creating or removing a directory) passes through allowWrite.
 * allowWrite numbers the step and fails the chosen one, or with Fault::Stop that one and every
 * later one. Files opened here are wrapped so their writes are numbered too, while reads, listings
 * and syncs go straight to the disk.
 */
#include "support/fault_file_system.h"
#include "support/disk.h"

#include <cerrno>

namespace kelmora::test {
namespace {

class FaultFile final : public platform::File {
  public:
    FaultFile(std::unique_ptr<platform::File> inner, FaultFileSystem& fs)
        : platform::File(inner->path()), inner_(std::move(inner)), fs_(fs) {}
    Result<std::uint64_t> size() override { return inner_->size(); }
    Status readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        return inner_->readAt(offset, out);
    }
    Status writeAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
        if (!fs_.allowWrite(path())) return Status::error(fs_.failure(path()));
        return inner_->writeAt(offset, data);
    }
    Status sync() override { return inner_->sync(); }

  private:
    std::unique_ptr<platform::File> inner_;
    FaultFileSystem& fs_;
};

}  // namespace

bool FaultFileSystem::allowWrite(const std::string& path) {
    ++writes_;
    const bool fails =
        failAt_ >= 0 && (fault_ == Fault::Stop ? writes_ >= failAt_ : writes_ == failAt_);
    if (!fails) written_.push_back(path);
    return !fails;
}

std::string FaultFileSystem::failure(const std::string& path) const {
    // Worded as the real file system words a failed write.
    return path + (fault_ == Fault::DiskFull
                       ? ": Schreiben fehlgeschlagen: " + platform::germanSystemError(ENOSPC)
                       : std::string(": Schreiben abgebrochen (Absturz im Test)"));
}

Result<std::unique_ptr<platform::File>> FaultFileSystem::open(const std::string& path,
                                                              platform::OpenMode mode) {
    // Read-only paths are refused before any numbering; they are looked up in native-separator
    // form.
    if (mode != platform::OpenMode::Read && readOnly_.count(platform::nativeSeparators(path)))
        return Status::error(
            path + ": Öffnen zum Schreiben fehlgeschlagen: " + platform::germanSystemError(EACCES));
    // Only creating opens are numbered here; writes made through files opened in other modes are
    // numbered later in writeAt.
    if (mode == platform::OpenMode::Create && !allowWrite(path))
        return Status::error(failure(path));
    KELMORA_ASSIGN_OR_RETURN(auto inner, test::disk().open(path, mode));
    return std::unique_ptr<platform::File>(new FaultFile(std::move(inner), *this));
}

bool FaultFileSystem::exists(const std::string& path) {
    return test::disk().exists(path);
}

Status FaultFileSystem::rename(const std::string& from, const std::string& to) {
    // A rename is numbered and recorded under its destination path.
    if (!allowWrite(to)) return Status::error(failure(to));
    return test::disk().rename(from, to);
}

Status FaultFileSystem::remove(const std::string& path) {
    if (!allowWrite(path)) return Status::error(failure(path));
    return test::disk().remove(path);
}

Result<std::vector<std::string>> FaultFileSystem::list(const std::string& dir) {
    return test::disk().list(dir);
}

Status FaultFileSystem::createDirectories(const std::string& dir) {
    // An existing directory takes no number, so only a real creation counts as a step.
    if (test::disk().isDirectory(dir)) return Status::ok();
    if (!allowWrite(dir)) return Status::error(failure(dir));
    return test::disk().createDirectories(dir);
}

bool FaultFileSystem::isDirectory(const std::string& path) {
    return test::disk().isDirectory(path);
}

Status FaultFileSystem::syncDirectory(const std::string& dir) {
    return test::disk().syncDirectory(dir);
}

Status FaultFileSystem::removeDirectory(const std::string& dir) {
    if (!allowWrite(dir)) return Status::error(failure(dir));
    return test::disk().removeDirectory(dir);
}

}  // namespace kelmora::test
