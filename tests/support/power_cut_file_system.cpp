/*
 * Wraps the disk file system so a test can simulate a power cut at any point. Every file it opens
 * comes back as a TrackedFile, which reports each write and each successful sync to the file
 * system. For each path, the file system keeps the content last known to be synced (durable_) and
 * whether the file has been written since (dirty_). Each rename is held as pending until
 * syncDirectory is called on the target's parent. cut() rewrites the real disk from this state and
 * then forgets it, so it belongs after the code under test has run.
 */
#include "support/power_cut_file_system.h"
#include "support/disk.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace kelmora::test {
namespace {

platform::FileSystem& real() {
    return test::disk();
}

// Takes everything before the last '/', or "." when there is none: "a/b/c.DB" gives "a/b". Only
// '/' counts as a separator here.
std::string parentOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

class TrackedFile final : public platform::File {
  public:
    TrackedFile(std::unique_ptr<platform::File> inner, PowerCutFileSystem& fs)
        : platform::File(inner->path()), inner_(std::move(inner)), fs_(fs) {}
    Result<std::uint64_t> size() override { return inner_->size(); }
    Status readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        return inner_->readAt(offset, out);
    }
    // The file is marked dirty before the write is attempted, so even a write that fails counts as
    // unsynced.
    Status writeAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
        fs_.written(path());
        return inner_->writeAt(offset, data);
    }
    // The file is recorded as synced only after the inner sync succeeds. A failing sync leaves the
    // file dirty, so cut() restores it.
    Status sync() override {
        KELMORA_RETURN_IF_ERROR(inner_->sync());
        fs_.synced(path());
        return Status::ok();
    }

  private:
    std::unique_ptr<platform::File> inner_;
    PowerCutFileSystem& fs_;
};

}  // namespace

// Reads the whole file from the disk. A missing or unreadable file gives nullopt, which cut()
// treats as "no file".
PowerCutFileSystem::Content PowerCutFileSystem::current(const std::string& path) {
    if (!real().exists(path)) return std::nullopt;
    auto bytes = real().readAll(path);
    return bytes.isOk() ? Content(bytes.value()) : std::nullopt;
}

// Only the first sight of a path is recorded. Later calls keep that content, so durable_ holds the
// state from before the first unsynced change.
void PowerCutFileSystem::track(const std::string& path) {
    if (!durable_.count(path)) durable_[path] = current(path);
}

void PowerCutFileSystem::written(const std::string& path) {
    track(path);
    dirty_[path] = true;
}

void PowerCutFileSystem::synced(const std::string& path) {
    durable_[path] = current(path);
    dirty_[path] = false;
}

// nullopt deletes the file and ignores any error. Otherwise the file is truncated and the bytes
// are written in full.
void PowerCutFileSystem::put(const std::string& path, const Content& content) {
    std::error_code ec;
    if (!content) {
        std::filesystem::remove(path, ec);
        return;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(content->data()),
              static_cast<std::streamsize>(content->size()));
}

Result<std::unique_ptr<platform::File>> PowerCutFileSystem::open(const std::string& path,
                                                                 platform::OpenMode mode) {
    // A Create open counts as a change even without any write. For a file that did not exist
    // before, durable_ is nullopt, so cut() deletes the file unless it is synced.
    if (mode != platform::OpenMode::Read) {
        track(path);
        if (mode == platform::OpenMode::Create) dirty_[path] = true;
    }
    KELMORA_ASSIGN_OR_RETURN(auto inner, real().open(path, mode));
    return std::unique_ptr<platform::File>(new TrackedFile(std::move(inner), *this));
}

bool PowerCutFileSystem::exists(const std::string& path) {
    return real().exists(path);
}

// Both names are captured before the real rename, while `to` still holds its earlier content for
// `before`.
Status PowerCutFileSystem::rename(const std::string& from, const std::string& to) {
    track(to);
    track(from);
    Rename r{parentOf(to), to, durable_[to]};
    KELMORA_RETURN_IF_ERROR(real().rename(from, to));
    // The content moves with the name; whether the new name holds is up to the directory.
    durable_[to] = dirty_[from] ? std::nullopt : durable_[from];
    dirty_[to] = dirty_[from];
    // `from` is gone from the disk, so its entries are dropped and cut() no longer touches that
    // name.
    durable_.erase(from);
    dirty_.erase(from);
    pendingRenames_.push_back(std::move(r));
    return Status::ok();
}

Status PowerCutFileSystem::remove(const std::string& path) {
    return real().remove(path);
}

Result<std::vector<std::string>> PowerCutFileSystem::list(const std::string& dir) {
    return real().list(dir);
}

Status PowerCutFileSystem::createDirectories(const std::string& dir) {
    return real().createDirectories(dir);
}

Status PowerCutFileSystem::removeDirectory(const std::string& dir) {
    return real().removeDirectory(dir);
}

Result<std::uint64_t> PowerCutFileSystem::availableSpace(const std::string& path) {
    return real().availableSpace(path);
}

Result<std::int64_t> PowerCutFileSystem::modifiedTime(const std::string& path) {
    return real().modifiedTime(path);
}

bool PowerCutFileSystem::isPresent(const std::string& path) {
    return real().isPresent(path);
}

bool PowerCutFileSystem::isDirectory(const std::string& path) {
    return real().isDirectory(path);
}

// Only renames whose parent string equals `dir` exactly are made durable, and only after the real
// sync succeeds.
Status PowerCutFileSystem::syncDirectory(const std::string& dir) {
    KELMORA_RETURN_IF_ERROR(real().syncDirectory(dir));
    std::erase_if(pendingRenames_, [&](const Rename& r) { return r.dir == dir; });
    return Status::ok();
}

// Dirty files go back first, then renames are undone newest first. If `final` was renamed onto
// twice without a directory sync, the last put writes the first rename's `before`, which is the
// original content.
void PowerCutFileSystem::cut() {
    for (const auto& [path, dirty] : dirty_)
        if (dirty) put(path, durable_[path]);
    for (auto it = pendingRenames_.rbegin(); it != pendingRenames_.rend(); ++it)
        put(it->to, it->before);
    // After a cut, tracking starts again from whatever is on the disk.
    durable_.clear();
    dirty_.clear();
    pendingRenames_.clear();
}

}  // namespace kelmora::test
