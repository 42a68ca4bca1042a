#pragma once
// What a conversion run needs of the suite's tables, checked before it writes anything: each
// table is there, holds every field the run reads or writes by name, and, when the run writes
// it, every file of its family can be opened for writing. A run that passes cannot stop
// half-way for a missing table, field or read-only file.

#include <string>
#include <vector>

#include "core/result.h"
#include "data/session.h"

namespace kelmora::data {

struct TableNeed {
    std::string file;
    std::vector<std::string> fields;
    bool written = false;
    // A table the run can do without (it then skips what it would do with it); checked only
    // when it is there.
    bool optional = false;
};

// The first problem found, as a German message naming the file or the field; ok when none.
// A table the run writes must also be sound as `kelmora-cli check` and `repair` see it
// (counts, block chain, indexes, the secondary indexes the suite needs): a run never starts
// on a damaged table, the message names the table, the fault and `kelmora-cli repair`.
Status checkTableNeeds(Session& session, const std::string& dir,
                       const std::vector<TableNeed>& needs);
// The soundness check alone, for one table of `dir` (a missing table is no fault here).
// `justLoaded`: the session read the table for this check, so that it is checked as it lies
// in memory; otherwise it is read again from its files.
Status checkSound(Session& session, const std::string& dir, const std::string& file,
                  bool justLoaded = false);

}  // namespace kelmora::data
