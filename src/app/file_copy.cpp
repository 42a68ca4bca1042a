#include "app/file_copy.h"

#include <vector>

#include "core/sha256.h"

namespace kelmora::app {
namespace {

constexpr std::uint64_t kChunk = 1 << 20;

}  // namespace

std::string parentDirectory(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

Result<FileDigest> copyFileDurably(paradox::FileSystem& fs, const std::string& from,
                                   const std::string& to) {
    KELMORA_ASSIGN_OR_RETURN(auto in, fs.open(from, paradox::OpenMode::Read));
    KELMORA_ASSIGN_OR_RETURN(const std::uint64_t size, in->size());
    KELMORA_ASSIGN_OR_RETURN(auto out, fs.open(to, paradox::OpenMode::Create));
    Sha256 hash;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min(size, kChunk)));
    for (std::uint64_t offset = 0; offset < size; offset += kChunk) {
        const std::span<std::uint8_t> part(
            buffer.data(), static_cast<std::size_t>(std::min(kChunk, size - offset)));
        KELMORA_RETURN_IF_ERROR(in->readAt(offset, part));
        hash.update(part);
        KELMORA_RETURN_IF_ERROR(out->writeAt(offset, part));
    }
    KELMORA_RETURN_IF_ERROR(out->sync());
    return FileDigest{size, hash.finishHex()};
}

Result<FileDigest> digestFile(paradox::FileSystem& fs, const std::string& path) {
    KELMORA_ASSIGN_OR_RETURN(auto in, fs.open(path, paradox::OpenMode::Read));
    KELMORA_ASSIGN_OR_RETURN(const std::uint64_t size, in->size());
    Sha256 hash;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min(size, kChunk)));
    for (std::uint64_t offset = 0; offset < size; offset += kChunk) {
        const std::span<std::uint8_t> part(
            buffer.data(), static_cast<std::size_t>(std::min(kChunk, size - offset)));
        KELMORA_RETURN_IF_ERROR(in->readAt(offset, part));
        hash.update(part);
    }
    return FileDigest{size, hash.finishHex()};
}

Status replaceFileAtomically(paradox::FileSystem& fs, const std::string& path,
                             const std::string& content) {
    const std::string tmp = path + ".kelmora-neu";
    {
        KELMORA_ASSIGN_OR_RETURN(auto out, fs.open(tmp, paradox::OpenMode::Create));
        KELMORA_RETURN_IF_ERROR(out->writeAt(
            0, std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size())));
        KELMORA_RETURN_IF_ERROR(out->sync());
    }
    KELMORA_RETURN_IF_ERROR(fs.rename(tmp, path));
    return fs.syncDirectory(parentDirectory(path));
}

}  // namespace kelmora::app
