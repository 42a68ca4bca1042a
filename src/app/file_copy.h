#pragma once
// Durable file copies with digests, for backups and restores: every copy is synced before it
// counts, and its SHA-256 is taken from the bytes read, so that a manifest can prove later
// that a file holds exactly what was saved.

#include <cstdint>
#include <string>

#include "core/result.h"
#include "platform/file_system.h"

namespace kelmora::app {

struct FileDigest {
    std::uint64_t size = 0;
    std::string sha256;  // lower-case hex
};

// Copies `from` to `to` (created or replaced), reads every chunk back and compares it with
// what was read, and returns the digest of the bytes copied. Not yet synced.
Result<FileDigest> copyFileVerified(platform::FileSystem& fs, const std::string& from,
                                    const std::string& to);
// One copy of copyFilesVerified.
struct CopyJob {
    std::string from;
    std::string to;
    std::uint64_t size = 0;  // expected size, only to schedule the largest copies first
};
// copyFileVerified for every job; the digests come back in the jobs' order. Where the file
// system allows it, two files are copied at a time (largest first), as the digest costs
// about as much as the copy. The first failure (in the jobs' order) is returned with the
// source named; copies already made are left for the caller to remove.
Result<std::vector<FileDigest>> copyFilesVerified(platform::FileSystem& fs,
                                                  const std::vector<CopyJob>& jobs);
// Makes a file's contents durable.
Status syncFile(platform::FileSystem& fs, const std::string& path);
// copyFileVerified, then syncFile.
Result<FileDigest> copyFileDurably(platform::FileSystem& fs, const std::string& from,
                                   const std::string& to);
// The digest of a file's bytes.
Result<FileDigest> digestFile(platform::FileSystem& fs, const std::string& path);
// Replaces `path` by `content` atomically: a temporary file beside it, synced, renamed over
// it, and the directory synced.
Status replaceFileAtomically(platform::FileSystem& fs, const std::string& path,
                             const std::string& content);

}  // namespace kelmora::app
