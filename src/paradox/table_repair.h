#pragma once
// Mending what a process that died between two writes (of this engine or of another writer)
// leaves in a table, where the right state follows from the table itself: the header's
// record count, blocks in use, last block and total blocks from the block chain; blocks that
// are not in the chain on the free list; the previous-block pointers; the auto-increment
// counter from the highest stored value; the .PX and stale secondary indexes rebuilt from the
// records. What could only be mended by guessing (a broken chain, records out of key order,
// unreadable memos and blobs, a table that does not open) is named and left alone.
//
// Before the first write, every file of the table's family is copied into
// <table dir>/Kelmora-Reparatur/<TABLE>-<YYYYMMDD-HHMMSS>/, synced and compared with the
// original; when that fails, nothing is written. The .DB is mended first (blocks outside the
// chain, then the header, then synced), the indexes after it, each written to a temporary
// file and renamed: a repair that dies half-way leaves a readable table, and running it
// again finishes the work.

#include <string>
#include <vector>

#include "core/result.h"
#include "paradox/table.h"
#include "platform/file_system.h"

namespace kelmora::paradox {

struct RepairReport {
    // What was mended (for planRepair: what would be), one German sentence each.
    std::vector<std::string> changes;
    // What is wrong and stays as it is, with the reason.
    std::vector<std::string> unmendable;
    // Faults among the changes that reading tolerates and checkTable does not name (blocks
    // the header does not count, a wrong free list, an auto-increment counter below a stored
    // value), as German descriptions of what is wrong.
    std::vector<std::string> unreportedFaults;
    // The backup of the family; empty when nothing was written.
    std::string backupDir;

    bool inOrder() const { return changes.empty() && unmendable.empty(); }
};

// What repairTable would change and leave alone, without writing anything (memos and blobs
// are not read).
Result<RepairReport> planRepair(platform::FileSystem& fs, const std::string& dbPath,
                                const OpenOptions& options);
// The same for a table opened from its files and not changed since.
Result<RepairReport> planRepair(platform::FileSystem& fs, const Table& table);

// Mends the table at dbPath. A failed status means the repair itself failed: either the
// backup could not be written (then nothing changed), or a write after it failed (then the
// backup holds the family as it was, the table still reads, and the repair can run again).
// The messages are German and name the table.
Result<RepairReport> repairTable(platform::FileSystem& fs, const std::string& dbPath,
                                 const OpenOptions& options);

// Name of the directory beside a table that holds the backups repairs write.
inline constexpr const char* kRepairBackupDir = "Kelmora-Reparatur";

}  // namespace kelmora::paradox
