/*
 * Copies files chunk by chunk through the platform file system, writing each chunk, reading it
 * back from the destination and comparing it before it is hashed, and returns the size with the
 * SHA-256 in hex. copyFilesVerified runs such copies on at most two threads, which take jobs
 * largest first from a shared counter and stop taking new ones after the first failure.
 * copyFileDurably adds a full sync after a verified copy, digestFile hashes without copying, and
 * replaceFileAtomically writes a synced temporary file beside the target, renames it over the
 * target and syncs the directory.
 */
#include "app/file_copy.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <numeric>
#include <optional>
#include <thread>
#include <vector>

#include "core/sha256.h"
#include "platform/path.h"

namespace kelmora::app {
namespace {

// 1 << 20 = 1048576 bytes per read, write and read-back. Buffers are sized min(size, kChunk), so a
// 300-byte file uses 300-byte buffers and an empty file none.
constexpr std::uint64_t kChunk = 1 << 20;
// A write-back is started after chunk indices 3, 7, 11, …, that is after every 4 MiB copied.
constexpr std::uint64_t kChunksPerWriteBack = 4;

}  // namespace

Result<FileDigest> copyFileVerified(platform::FileSystem& fs, const std::string& from,
                                    const std::string& to) {
    KELMORA_ASSIGN_OR_RETURN(auto in, fs.open(from, platform::OpenMode::Read));
    KELMORA_ASSIGN_OR_RETURN(const std::uint64_t size, in->size());
    KELMORA_ASSIGN_OR_RETURN(auto out, fs.open(to, platform::OpenMode::Create));
    Sha256 hash;
    // The size is taken once, before copying, and the loop copies exactly that many bytes.
    const std::size_t bufferSize = static_cast<std::size_t>(std::min(size, kChunk));
    std::vector<std::uint8_t> buffer(bufferSize);
    std::vector<std::uint8_t> readBack(bufferSize);
    for (std::uint64_t offset = 0; offset < size; offset += kChunk) {
        const std::size_t n = static_cast<std::size_t>(std::min(kChunk, size - offset));
        const std::span<std::uint8_t> part(buffer.data(), n);
        KELMORA_RETURN_IF_ERROR(in->readAt(offset, part));
        KELMORA_RETURN_IF_ERROR(out->writeAt(offset, part));
        // The read-back goes into its own buffer so that `part` still holds the source bytes to
        // compare against.
        KELMORA_RETURN_IF_ERROR(out->readAt(offset, std::span(readBack.data(), n)));
        if (std::memcmp(readBack.data(), part.data(), n) != 0)
            return Status::corrupt(to + ": die geschriebenen Bytes ab Position " +
                                   std::to_string(offset) + " weichen beim Zurücklesen ab");
        // Hashed only after the read-back matched, so the digest describes bytes confirmed in the
        // destination.
        hash.update(part);
        // The disk writes what is copied while the copy goes on, so that little is left
        // for the sync at the end.
        if ((offset / kChunk) % kChunksPerWriteBack == kChunksPerWriteBack - 1) out->startSync();
    }
    // The disk may start writing this copy while the next one is made.
    out->startSync();
    // For an empty source the loop never runs: the destination is created empty and the digest is
    // that of zero bytes.
    return FileDigest{size, hash.finishHex()};
}

Result<std::vector<FileDigest>> copyFilesVerified(platform::FileSystem& fs,
                                                  const std::vector<CopyJob>& jobs) {
    // `order` holds job indices, and results stay indexed by job.
    std::vector<std::size_t> order(jobs.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Descending by expected size; the stable sort keeps equal sizes in job order, so sizes {5, 9,
    // 5} give the order {1, 0, 2}.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return jobs[a].size > jobs[b].size; });
    std::vector<std::optional<Result<FileDigest>>> results(jobs.size());  // unset: not copied
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    auto work = [&] {
        // Each worker claims the next position atomically. Once `failed` is set no new copy
        // starts, but copies already running finish.
        for (std::size_t i; !failed && (i = next++) < order.size();) {
            const CopyJob& job = jobs[order[i]];
            results[order[i]] = copyFileVerified(fs, job.from, job.to);
            if (!results[order[i]]->isOk()) failed = true;
        }
    };
    // hardware_concurrency may report 0, hence max(1, …): 0 or 1 gives one worker, 2 or more gives
    // two.
    const unsigned workers = fs.allowsConcurrentUse()
                                 ? std::min(2u, std::max(1u, std::thread::hardware_concurrency()))
                                 : 1u;
    {
        // The jthreads join when this block ends, so every result is written before it is read
        // below.
        std::vector<std::jthread> helpers;
        for (unsigned w = 1; w < workers && jobs.size() > 1; ++w) helpers.emplace_back(work);
        work();
    }
    // The first failure is looked for in job order, not in the order the failures happened.
    for (std::size_t i = 0; i < jobs.size(); ++i)
        if (results[i] && !results[i]->isOk())
            return Status::error(jobs[i].from + " konnte nicht nach " + jobs[i].to +
                                 " gesichert werden: " + results[i]->status().message());
    std::vector<FileDigest> digests;
    digests.reserve(jobs.size());
    // Without a failure every job was claimed and finished, so each optional is set here; no jobs
    // give an empty vector.
    for (auto& result : results) digests.push_back(std::move(*result).value());
    return digests;
}

Status syncFile(platform::FileSystem& fs, const std::string& path) {
    // The file is opened for writing so that sync can act on it.
    KELMORA_ASSIGN_OR_RETURN(auto file, fs.open(path, platform::OpenMode::ReadWrite));
    return file->sync();
}

Result<FileDigest> copyFileDurably(platform::FileSystem& fs, const std::string& from,
                                   const std::string& to) {
    KELMORA_ASSIGN_OR_RETURN(auto digest, copyFileVerified(fs, from, to));
    // Synced only after verification passed, so a mismatching copy is never made durable.
    KELMORA_RETURN_IF_ERROR(syncFile(fs, to));
    return digest;
}

Result<FileDigest> digestFile(platform::FileSystem& fs, const std::string& path) {
    KELMORA_ASSIGN_OR_RETURN(auto in, fs.open(path, platform::OpenMode::Read));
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

Status replaceFileAtomically(platform::FileSystem& fs, const std::string& path,
                             const std::string& content) {
    // The temporary sits in the same directory, so the rename replaces the target without moving
    // the file to another directory.
    const std::string tmp = path + ".kelmora-neu";
    {
        // This block ends before the rename, so the handle on the temporary is released first.
        KELMORA_ASSIGN_OR_RETURN(auto out, fs.open(tmp, platform::OpenMode::Create));
        KELMORA_RETURN_IF_ERROR(out->writeAt(
            0, std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size())));
        KELMORA_RETURN_IF_ERROR(out->sync());
    }
    KELMORA_RETURN_IF_ERROR(fs.rename(tmp, path));
    // Syncing the parent directory makes the rename itself durable, not just the new content.
    return fs.syncDirectory(platform::parentDirectory(path));
}

}  // namespace kelmora::app
