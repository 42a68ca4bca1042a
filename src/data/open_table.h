#pragma once
// One suite table opened in the session, shared by every cursor on the same file. It keeps
// the lookups that make filters and locates cost what their matches cost: per field, a map
// from value to rows, and per order field, the rows sorted by it. Both are built on first
// use and kept current on append and edit; a version number tells cursors that rows moved.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/result.h"
#include "paradox/table.h"

namespace kelmora::data {

class OpenTable {
  public:
    explicit OpenTable(std::unique_ptr<paradox::Table> table) : table_(std::move(table)) {}

    paradox::Table& table() { return *table_; }
    const paradox::Table& table() const { return *table_; }
    std::uint64_t version() const { return version_; }
    std::size_t rowCount() const { return table_->recordCount(); }

    // Rows whose field holds the value with this lookup key, ascending.
    const std::vector<int>& rowsWithKey(int field, const std::string& key);
    // Rows in the order of `field` (-1: key order, which is the physical order).
    const std::vector<int>& order(int field);
    // Position of each row in order(field).
    const std::vector<int>& orderPositions(int field);

    // Record reading that never fails the caller's walk: an unreadable value (a damaged
    // memo) reads as blank, and the first such failure is kept for the step to report.
    paradox::Value value(int row, int field);

    // Rows changed or appended since a version, for cursors that keep their view current
    // without re-filtering the whole table; empty optional when rows moved since (then the
    // view must be rebuilt).
    std::optional<std::vector<int>> changedSince(std::uint64_t version) const;

    // Views of filters that must walk the whole table ("not GESPERRT"), shared by the cursors
    // of this table: steps open the same filtered view again and again.
    struct CachedView {
        std::uint64_t version = 0;
        std::vector<int> rows;
    };
    CachedView& cachedView(const std::string& filter, int orderField) {
        return views_[filter + '\x1F' + std::to_string(orderField)];
    }

    Result<int> append(const std::vector<paradox::Value>& values);
    Status update(int row, const std::map<int, paradox::Value>& changes);

    // The session's count of changes, so that tables whose writes wait can be flushed in the
    // order they were first changed: the records a step creates first (a service type, its
    // billing positions) then reach the disk before the records that refer to them.
    void setChangeClock(std::uint64_t* clock) { changeClock_ = clock; }
    // When the first change since the last flush was made (0: none).
    std::uint64_t firstUnflushedChange() const { return firstUnflushedChange_; }
    void markFlushed() { firstUnflushedChange_ = 0; }

  private:
    struct FieldMap {
        std::unordered_map<std::string, std::vector<int>> rows;
    };
    void invalidate();
    void sortOrder(int field, std::vector<int>& rows);
    void noteChange() {
        if (changeClock_ && firstUnflushedChange_ == 0) firstUnflushedChange_ = ++*changeClock_;
    }

    std::unique_ptr<paradox::Table> table_;
    std::uint64_t version_ = 1;
    std::uint64_t resetVersion_ = 1;  // rows last moved (inserted in the middle)
    // Version of a change, row: every change after version journalFrom_. Cut to its newer
    // half when it grows long (a run changes millions of rows); a cursor that fell further
    // behind rebuilds its view.
    std::vector<std::pair<std::uint64_t, int>> journal_;
    std::uint64_t journalFrom_ = 0;
    void noteInJournal(int row);
    std::map<int, FieldMap> maps_;
    std::map<int, std::vector<int>> orders_;
    std::map<int, std::vector<int>> positions_;
    std::map<std::string, CachedView> views_;
    std::vector<int> physical_;
    std::uint64_t* changeClock_ = nullptr;
    std::uint64_t firstUnflushedChange_ = 0;
    static const std::vector<int> kEmpty;
};

}  // namespace kelmora::data
