/*
 * Runs the consistency checks on one table and gathers every finding as a message instead of
 * stopping at the first. The data file's own problems come first. Keyed tables then have their .PX
 * loaded and, under a binary collation, their record order verified. Each secondary index pair is
 * loaded and checked against the data, and every blob field of every record is read so that a
 * broken .MB reference shows up.
 */
#include "paradox/table_checker.h"

#include "paradox/field_codec.h"
#include "paradox/index_tree.h"
#include "paradox/secondary_index.h"

namespace kelmora::paradox {

std::vector<std::string> checkTable(platform::FileSystem& fs, const std::string& dbPath,
                                    const OpenOptions& options) {
    // Without an open table no check can run, so the open's message becomes the only problem.
    auto opened = Table::open(fs, dbPath, options);
    if (!opened.isOk()) return {opened.status().message()};
    return checkTable(fs, *opened.value());
}

std::vector<std::string> checkTable(platform::FileSystem& fs, const Table& t) {
    std::vector<std::string> problems;
    const DataFile& data = t.data();
    for (const auto& p : data.problems()) problems.push_back(p);

    if (t.keyed()) {
        if (t.family().px.empty()) {
            problems.push_back(t.displayName() +
                               ": Tabelle mit Primärschlüssel, aber ohne Primärindex (.PX)");
        } else {
            auto px = IndexTree::load(fs, t.family().px, data);
            if (!px.isOk()) problems.push_back(px.status().message());
        }
        const Collation& collation =
            Collation::forDriver(t.header().sortName, t.header().sortCode, nullptr, false);
        // Adjacent records are compared only under a binary collation. The reported numbers are
        // 1-based: at i = 1, rows 0 and 1 are compared and named as records 1 and 2. The first
        // pair out of order ends the scan.
        if (collation.binary()) {
            const KeyOrder order(t.header().fields, t.header().keyFields, collation);
            for (std::size_t i = 1; i < data.recordCount(); ++i)
                if (order.compare(data.record(i - 1), data.record(i)) >= 0) {
                    problems.push_back(t.displayName() + ": die Sätze " + std::to_string(i) +
                                       " und " + std::to_string(i + 1) +
                                       " stehen nicht in Schlüsselreihenfolge");
                    break;
                }
        }
    }
    for (const auto& pair : t.family().secondary) {
        auto si = SecondaryIndex::load(
            fs, pair.x, pair.y, data, std::shared_ptr<const CodePage>(&t.codePage(), [](auto*) {}));
        if (!si.isOk()) {
            problems.push_back(si.status().message());
            continue;
        }
        Status s = si.value()->check(data);
        if (!s.isOk()) problems.push_back(s.message());
    }
    // Every blob reference must lead to its data.
    for (std::size_t row = 0; row < data.recordCount(); ++row) {
        for (std::size_t f = 0; f < t.fields().size(); ++f) {
            if (!isBlobType(t.fields()[f].type)) continue;
            auto v = t.value(row, static_cast<int>(f));
            if (!v.isOk()) {
                problems.push_back(v.status().message());
                // The limit counts every problem gathered so far, so once more than 20 exist, the
                // blob scan stops at its next failure.
                if (problems.size() > 20) return problems;
            }
        }
    }
    return problems;
}

}  // namespace kelmora::paradox
