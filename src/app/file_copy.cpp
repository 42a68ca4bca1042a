#include "app/file_copy.h"

#include <cstring>
#include <future>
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

Result<FileDigest> copyFileVerified(paradox::FileSystem& fs, const std::string& from,
                                    const std::string& to) {
    KELMORA_ASSIGN_OR_RETURN(auto in, fs.open(from, paradox::OpenMode::Read));
    KELMORA_ASSIGN_OR_RETURN(const std::uint64_t size, in->size());
    KELMORA_ASSIGN_OR_RETURN(auto out, fs.open(to, paradox::OpenMode::Create));
    Sha256 hash;
    // Two buffers take turns: the digest of one chunk is computed on a second thread while
    // the next chunk is read, written and read back.
    const std::size_t bufferSize = static_cast<std::size_t>(std::min(size, kChunk));
    std::vector<std::uint8_t> buffers[2] = {std::vector<std::uint8_t>(bufferSize),
                                            std::vector<std::uint8_t>(bufferSize)};
    std::vector<std::uint8_t> readBack(bufferSize);
    std::future<void> hashing;
    Status failed;
    int turn = 0;
    for (std::uint64_t offset = 0; offset < size && failed.isOk(); offset += kChunk, turn ^= 1) {
        const std::size_t n = static_cast<std::size_t>(std::min(kChunk, size - offset));
        const std::span<std::uint8_t> part(buffers[turn].data(), n);
        failed = in->readAt(offset, part);
        if (failed.isOk()) failed = out->writeAt(offset, part);
        if (failed.isOk()) failed = out->readAt(offset, std::span(readBack.data(), n));
        if (failed.isOk() && std::memcmp(readBack.data(), part.data(), n) != 0)
            failed = Status::corrupt(to + ": die geschriebenen Bytes ab Position " +
                                     std::to_string(offset) + " weichen beim Zurücklesen ab");
        if (hashing.valid()) hashing.get();
        if (failed.isOk())
            hashing = std::async(std::launch::async, [&hash, part] { hash.update(part); });
    }
    if (hashing.valid()) hashing.get();
    if (!failed.isOk()) return failed;
    out->startSync();
    return FileDigest{size, hash.finishHex()};
}

Status syncFile(paradox::FileSystem& fs, const std::string& path) {
    KELMORA_ASSIGN_OR_RETURN(auto file, fs.open(path, paradox::OpenMode::ReadWrite));
    return file->sync();
}

Result<FileDigest> copyFileDurably(paradox::FileSystem& fs, const std::string& from,
                                   const std::string& to) {
    KELMORA_ASSIGN_OR_RETURN(auto digest, copyFileVerified(fs, from, to));
    KELMORA_RETURN_IF_ERROR(syncFile(fs, to));
    return digest;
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
