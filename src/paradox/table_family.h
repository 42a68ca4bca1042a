#pragma once
// The files that belong to one table (T.DB, T.PX, T.MB, T.Xnn/T.Ynn, T.XGn/T.YGn), found in
// the table's directory without regard to letter case, as the suite may name them in any.

#include <string>
#include <vector>

#include "core/result.h"
#include "platform/file_system.h"

namespace kelmora::paradox {

struct IndexPair {
    std::string x, y;  // y is empty when the tree file is missing
};

struct TableFamily {
    std::string db;
    std::string px;  // empty when missing
    std::string mb;  // empty when missing
    std::vector<IndexPair> secondary;
    // Path a missing family file would get (same case style as the .DB's extension).
    std::string pathFor(const std::string& extension) const;
};

// True for a name whose extension belongs to a table family (.DB, .PX, .MB, .Xnn, .Ynn,
// .XGn, .YGn, any case): the files a backup of a client's tables must hold.
bool isTableFamilyFileName(const std::string& name);
// True for a path whose file name ends in ".DB" (any case): a table's data file.
bool isTableFileName(const std::string& path);

Result<TableFamily> findTableFamily(platform::FileSystem& fs, const std::string& dbPath);

// Finds `name` in `dir` without regard to letter case; empty when absent.
Result<std::string> findFileIgnoringCase(platform::FileSystem& fs, const std::string& dir,
                                         const std::string& name);

}  // namespace kelmora::paradox
