#pragma once
// The consistency checks a writer must keep: header counts against the block chain, the
// primary index against the data blocks, secondary indexes against the table, and every
// blob pointer against the .MB. Used by `kelmora-cli check` and by the tests after writes.

#include <string>
#include <vector>

#include "paradox/table.h"
#include "platform/file_system.h"

namespace kelmora::paradox {

// What is wrong with the table at dbPath; empty when it is sound.
std::vector<std::string> checkTable(platform::FileSystem& fs, const std::string& dbPath,
                                    const OpenOptions& options);
// The same for a table opened and not changed since: its files are read again only for the
// indexes and blobs.
std::vector<std::string> checkTable(platform::FileSystem& fs, const Table& table);

}  // namespace kelmora::paradox
