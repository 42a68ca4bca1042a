/*
 * Keeps each file as a byte vector shared between a path-to-bytes map and the MemFile handles
 * opened on it. Create and rename replace the map's pointer, not the vector, so a handle opened
 * earlier keeps the bytes it was opened on while later lookups of the path see the new ones.
 * Directories are only names recorded by createDirectories or put, besides "." and "/", and are
 * checked only when a file is created.
 */
#include "platform/memory_file_system.h"

#include <algorithm>
#include <cstring>

namespace kelmora::platform {
namespace {

// Only '/' separates here, and the result is in the form isDirectory and list compare against:
// "a/b/c" gives "a/b", "/x" gives "/", a bare name gives ".".
std::string parentOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

class MemFile final : public File {
  public:
    MemFile(std::string path, std::shared_ptr<MemoryFileSystem::Bytes> bytes, bool writable)
        : File(std::move(path)), bytes_(std::move(bytes)), writable_(writable) {}

    Result<std::uint64_t> size() override { return static_cast<std::uint64_t>(bytes_->size()); }

    Status readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        // Written so nothing wraps: with 10 bytes, offset 8 and 4 wanted fails on 4 > 10 - 8, and
        // offset 12 is refused before the subtraction.
        if (offset > bytes_->size() || out.size() > bytes_->size() - offset)
            return Status::corrupt(
                path() + ": file ends at offset " + std::to_string(bytes_->size()) + ", expected " +
                std::to_string(out.size()) + " bytes at offset " + std::to_string(offset));
        if (!out.empty()) std::memcpy(out.data(), bytes_->data() + offset, out.size());
        return Status::ok();
    }

    Status writeAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
        if (!writable_) return Status::error(path() + ": opened for reading only");
        // Offsets come from header fields a fuzzer controls: refuse absurd file sizes rather
        // than allocating them (a real disk would say "file too large" or fill up).
        constexpr std::uint64_t kLimit = 64u << 20;
        // The same overflow-free test against 64 MiB: offset 60 MiB with 8 MiB of data is refused.
        if (offset > kLimit || data.size() > kLimit - offset)
            return Status::error(path() + ": write past the in-memory limit");
        const std::size_t end = static_cast<std::size_t>(offset) + data.size();
        // A write past the end grows the file and zero-fills the gap: 2 bytes at offset 10 of a
        // 4-byte file leave bytes 4 to 9 zero and a size of 12.
        if (bytes_->size() < end) bytes_->resize(end, 0);
        if (!data.empty()) std::memcpy(bytes_->data() + offset, data.data(), data.size());
        return Status::ok();
    }

    Status sync() override { return Status::ok(); }

  private:
    std::shared_ptr<MemoryFileSystem::Bytes> bytes_;
    bool writable_;
};

}  // namespace

Result<std::unique_ptr<File>> MemoryFileSystem::open(const std::string& path, OpenMode mode) {
    auto it = files_.find(path);
    if (mode == OpenMode::Create) {
        if (!isDirectory(parentOf(path))) return Status::notFound(path + ": directory not found");
        auto bytes = std::make_shared<Bytes>();
        files_[path] = bytes;  // a new inode: files still open on the old one keep theirs
        return std::unique_ptr<File>(new MemFile(path, bytes, true));
    }
    if (it == files_.end()) return Status::notFound(path + ": file not found");
    return std::unique_ptr<File>(new MemFile(path, it->second, mode == OpenMode::ReadWrite));
}

bool MemoryFileSystem::exists(const std::string& path) {
    return files_.count(path) != 0;
}

Status MemoryFileSystem::rename(const std::string& from, const std::string& to) {
    auto it = files_.find(from);
    if (it == files_.end()) return Status::notFound("cannot rename " + from + ": file not found");
    auto bytes = it->second;
    files_.erase(it);
    // Renaming onto an existing path drops the map's pointer to its old bytes, but handles still
    // open on them keep them.
    files_[to] = std::move(bytes);
    return Status::ok();
}

Status MemoryFileSystem::remove(const std::string& path) {
    files_.erase(path);
    return Status::ok();
}

Result<std::vector<std::string>> MemoryFileSystem::list(const std::string& dir) {
    if (!isDirectory(dir)) return Status::error(dir + ": cannot list directory");
    std::vector<std::string> names;
    for (const auto& [path, bytes] : files_)
        if (parentOf(path) == dir) names.push_back(path.substr(path.find_last_of('/') + 1));
    return names;
}

Status MemoryFileSystem::createDirectories(const std::string& dir) {
    // Records every ancestor short of "." or "/": "a/b/c" records "a/b/c", "a/b" and "a".
    for (std::string d = dir; !d.empty() && d != "." && d != "/"; d = parentOf(d)) dirs_[d] = true;
    return Status::ok();
}

bool MemoryFileSystem::isDirectory(const std::string& path) {
    return path == "." || path == "/" || dirs_.count(path) != 0;
}

Status MemoryFileSystem::syncDirectory(const std::string&) {
    return Status::ok();
}

void MemoryFileSystem::put(const std::string& path, Bytes bytes) {
    (void)createDirectories(parentOf(path));
    files_[path] = std::make_shared<Bytes>(std::move(bytes));
}

MemoryFileSystem::Bytes MemoryFileSystem::get(const std::string& path) const {
    auto it = files_.find(path);
    return it == files_.end() ? Bytes() : *it->second;
}

std::map<std::string, MemoryFileSystem::Bytes> MemoryFileSystem::snapshot() const {
    std::map<std::string, Bytes> out;
    for (const auto& [path, bytes] : files_) out[path] = *bytes;
    return out;
}

}  // namespace kelmora::platform
