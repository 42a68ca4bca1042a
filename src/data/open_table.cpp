/*
 * Serves lookups over one opened table's rows, each built on first use: per field, a map from
 * lookup key to rows; per field, the rows sorted by value; and each row's position in such an
 * order. append and update patch these caches in place and record the row in a version journal
 * that changedSince reads. An append that lands anywhere but after the last row instead drops
 * every cache and the journal, so cursors holding older versions must rebuild.
 */
#include "data/open_table.h"

#include <algorithm>
#include <numeric>

#include "data/field_text.h"
#include "data/value_order.h"

namespace kelmora::data {

const std::vector<int> OpenTable::kEmpty;

paradox::Value OpenTable::value(int row, int field) {
    auto v = table_->value(static_cast<std::size_t>(row), field);
    return v.isOk() ? std::move(v).value() : paradox::Value();
}

const std::vector<int>& OpenTable::rowsWithKey(int field, const std::string& key) {
    auto it = maps_.find(field);
    if (it == maps_.end()) {
        FieldMap map;
        const int n = static_cast<int>(rowCount());
        // Rows are visited upward, so each key's list comes out ascending; appends keep that by
        // pushing the new, highest row number last.
        for (int r = 0; r < n; ++r) map.rows[lookupKey(value(r, field))].push_back(r);
        it = maps_.emplace(field, std::move(map)).first;
    }
    auto found = it->second.rows.find(key);
    return found == it->second.rows.end() ? kEmpty : found->second;
}

void OpenTable::sortOrder(int field, std::vector<int>& rows) {
    // Indexed by row number and filled once per row, so no value is read again on every
    // comparison.
    std::vector<paradox::Value> keys(rowCount());
    for (int r : rows) keys[static_cast<std::size_t>(r)] = value(r, field);
    // Stable, so equal values stay in row-number order: values B, A, B, A on rows 0 to 3 give 1,
    // 3, 0, 2.
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        return compareForOrder(keys[static_cast<std::size_t>(a)],
                               keys[static_cast<std::size_t>(b)]) < 0;
    });
}

const std::vector<int>& OpenTable::order(int field) {
    if (field < 0) {
        // Rows only ever join at the end between resets: extend, do not rebuild.
        while (physical_.size() < rowCount())
            physical_.push_back(static_cast<int>(physical_.size()));
        return physical_;
    }
    auto it = orders_.find(field);
    if (it == orders_.end()) {
        std::vector<int> rows(rowCount());
        std::iota(rows.begin(), rows.end(), 0);
        sortOrder(field, rows);
        it = orders_.emplace(field, std::move(rows)).first;
    }
    return it->second;
}

const std::vector<int>& OpenTable::orderPositions(int field) {
    // In the physical order each row is at its own number: the order is its own positions.
    if (field < 0) return order(field);
    auto it = positions_.find(field);
    if (it == positions_.end() || it->second.size() != rowCount()) {
        const auto& rows = order(field);
        std::vector<int> pos(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            pos[static_cast<std::size_t>(rows[i])] = static_cast<int>(i);
        it = positions_.insert_or_assign(field, std::move(pos)).first;
    }
    return it->second;
}

void OpenTable::invalidate() {
    maps_.clear();
    orders_.clear();
    positions_.clear();
    physical_.clear();
    journal_.clear();
    // Every version a cursor took before now lies below resetVersion_, so changedSince answers it
    // with no list.
    resetVersion_ = ++version_;
}

void OpenTable::noteInJournal(int row) {
    constexpr std::size_t kJournalLimit = std::size_t{1} << 16;
    // At 65536 entries the older 32768 go, and journalFrom_ takes the version of the last one
    // dropped; a cursor at that version or later still gets every later change.
    if (journal_.size() >= kJournalLimit) {
        const std::size_t dropped = journal_.size() / 2;
        journalFrom_ = journal_[dropped - 1].first;
        journal_.erase(journal_.begin(), journal_.begin() + static_cast<std::ptrdiff_t>(dropped));
    }
    journal_.emplace_back(++version_, row);
}

std::optional<std::vector<int>> OpenTable::changedSince(std::uint64_t version) const {
    if (version < resetVersion_ || version < journalFrom_) return std::nullopt;
    // Pairs compare by version first, so this finds the first change newer than the caller's
    // version; a row changed twice is listed twice.
    auto it =
        std::upper_bound(journal_.begin(), journal_.end(), std::make_pair(version, INT32_MAX));
    std::vector<int> rows;
    for (; it != journal_.end(); ++it) rows.push_back(it->second);
    return rows;
}

Result<int> OpenTable::append(const std::vector<paradox::Value>& values) {
    const std::size_t before = rowCount();
    KELMORA_ASSIGN_OR_RETURN(std::size_t row, table_->append(values));
    noteChange();
    const int r = static_cast<int>(row);
    // The record went in before the end, so the numbers of the later rows shifted and no cache can
    // be patched.
    if (row != before) {
        // Inserted in the middle of the key order: every later row moved.
        invalidate();
        return r;
    }
    noteInJournal(r);
    for (auto& [field, map] : maps_) map.rows[lookupKey(value(r, field))].push_back(r);
    for (auto& [field, rows] : orders_) {
        const paradox::Value v = value(r, field);
        // Goes after every row with an equal value, which is where the stable sort puts the
        // highest row number.
        auto at = std::upper_bound(rows.begin(), rows.end(), r, [&](int, int other) {
            return compareForOrder(v, value(other, field)) < 0;
        });
        rows.insert(at, r);
    }
    positions_.clear();
    return r;
}

Status OpenTable::update(int row, const std::map<int, paradox::Value>& changes) {
    std::map<int, paradox::Value> before;
    // Old values are read before the write so that their map entries can be found; a failed write
    // leaves every cache untouched.
    for (const auto& [field, v] : changes) before[field] = value(row, field);
    KELMORA_RETURN_IF_ERROR(table_->update(static_cast<std::size_t>(row), changes));
    noteChange();
    noteInJournal(row);
    for (const auto& [field, old] : before) {
        if (auto m = maps_.find(field); m != maps_.end()) {
            auto& oldRows = m->second.rows[lookupKey(old)];
            oldRows.erase(std::remove(oldRows.begin(), oldRows.end(), row), oldRows.end());
            auto& newRows = m->second.rows[lookupKey(value(row, field))];
            newRows.insert(std::lower_bound(newRows.begin(), newRows.end(), row), row);
        }
        if (auto o = orders_.find(field); o != orders_.end()) {
            auto& rows = o->second;
            rows.erase(std::find(rows.begin(), rows.end(), row));
            const paradox::Value v = value(row, field);
            // Ties go by row number, as in the stable sort, so among equal values the row returns
            // to its numbered place.
            auto at = std::upper_bound(rows.begin(), rows.end(), row, [&](int self, int other) {
                const int d = compareForOrder(v, value(other, field));
                return d < 0 || (d == 0 && self < other);
            });
            rows.insert(at, row);
            positions_.erase(field);
        }
    }
    return Status::ok();
}

}  // namespace kelmora::data
