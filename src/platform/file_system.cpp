/*
 * Provides FileSystem helpers built only on the virtual primitives, so a double that overrides
 * open, list, isDirectory, remove and removeDirectory gets them too. Each file is created and
 * written through the overridden open and File, so a double that counts or fails writes sees every
 * step.
 */
#include "platform/file_system.h"

#include <algorithm>

#include "platform/utf8_path.h"

namespace kelmora::platform {

Result<std::vector<std::uint8_t>> FileSystem::readAll(const std::string& path) {
    KELMORA_ASSIGN_OR_RETURN(auto file, open(path, OpenMode::Read));
    KELMORA_ASSIGN_OR_RETURN(auto size, file->size());
    std::vector<std::uint8_t> bytes(size);
    KELMORA_RETURN_IF_ERROR(file->readAt(0, bytes));
    return bytes;
}

Status FileSystem::copyFile(const std::string& from, const std::string& to) {
    // Copies 1 MiB at a time: a 2.5 MiB file takes three reads and writes, the last of 0.5 MiB. An
    // empty source still creates an empty target.
    constexpr std::uint64_t kChunk = std::uint64_t{1} << 20;
    KELMORA_ASSIGN_OR_RETURN(auto in, open(from, OpenMode::Read));
    KELMORA_ASSIGN_OR_RETURN(const std::uint64_t size, in->size());
    KELMORA_ASSIGN_OR_RETURN(auto out, open(to, OpenMode::Create));
    std::vector<std::uint8_t> chunk;
    for (std::uint64_t at = 0; at < size; at += kChunk) {
        chunk.resize(static_cast<std::size_t>(std::min(kChunk, size - at)));
        KELMORA_RETURN_IF_ERROR(in->readAt(at, chunk).withContext(from));
        KELMORA_RETURN_IF_ERROR(out->writeAt(at, chunk).withContext(to));
    }
    return Status::ok();
}

Result<std::uint64_t> FileSystem::fileSize(const std::string& path) {
    KELMORA_ASSIGN_OR_RETURN(auto file, open(path, OpenMode::Read));
    return file->size();
}

Status FileSystem::removeAll(const std::string& dir) {
    // A path that is not a directory is removed if it exists, and a missing path is fine.
    if (!isDirectory(dir)) return exists(dir) ? remove(dir) : Status::ok();
    KELMORA_ASSIGN_OR_RETURN(const auto names, list(dir));
    for (const auto& name : names) {
        const std::string path = joinPath(dir, name);
        // Subdirectories are emptied and removed first, so the final removeDirectory finds this
        // directory empty.
        KELMORA_RETURN_IF_ERROR(isDirectory(path) ? removeAll(path) : remove(path));
    }
    return removeDirectory(dir);
}

Status syncFile(FileSystem& fs, File* open, const std::string& path) {
    // Without a held handle, the file is opened ReadWrite only to sync, and that handle is
    // released when this function returns.
    if (open) return open->sync();
    KELMORA_ASSIGN_OR_RETURN(auto file, fs.open(path, OpenMode::ReadWrite));
    return file->sync();
}

}  // namespace kelmora::platform
