#pragma once
// A table object of the conversions: a cursor over one suite table with an order, an
// optional filter, navigation, field access by name or position, locate, bookmarks and
// Append/Edit/Post. Posts reach the table at once (and its files at once, or at the session's
// next flush while it combines writes). Several cursors may share one open table;
// a cursor notices changes made through another and keeps its place.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "data/filter.h"
#include "data/open_table.h"

namespace kelmora::data {

class Cursor {
  public:
    explicit Cursor(std::shared_ptr<OpenTable> table);
    // A cursor in the order of `orderField` with `filter` switched on (both may be empty),
    // on its first visible record.
    static Result<std::unique_ptr<Cursor>> create(std::shared_ptr<OpenTable> table,
                                                  const std::string& orderField,
                                                  const std::string& filter);

    const std::string& fileName() const { return table_->table().displayName(); }
    // The engine's table behind the cursor, shared with the session's other cursors.
    const paradox::Table& table() const { return table_->table(); }
    const std::vector<paradox::FieldDef>& fieldDefs() const { return table_->table().fields(); }
    int fieldIndex(const std::string& name) const { return table_->table().fieldIndex(name); }
    const CodePage& codePage() const { return table_->table().codePage(); }
    // See paradox::Table::checkWritable.
    Status checkWritable() const { return table_->table().checkWritable(); }
    // Whether the table has a secondary index of its own on the field.
    bool hasIndexOn(const std::string& field) const {
        return table_->table().rowsInIndexOrder(field).isOk();
    }

    // --- order and filter ---
    // Orders by one field ("" = key order). The current record stays current.
    Status setOrder(const std::string& fieldName);
    // Sets the filter text; when filtering is on the cursor moves to the first visible record.
    Status setFilter(const std::string& text);
    void setFiltered(bool on);
    bool filtered() const { return filtered_; }

    // --- navigation over the visible records in the current order ---
    void first();
    void next();
    void last();
    bool eof() const;
    bool isEmpty() const;
    std::size_t recordCount() const;

    // --- fields of the current record (or of the edit buffer while editing) ---
    Result<paradox::Value> value(const std::string& field) const;
    Result<paradox::Value> valueAt(int field) const;
    Result<std::string> text(const std::string& field) const;
    Result<std::int64_t> integer(const std::string& field) const;
    Result<bool> logical(const std::string& field) const;
    Result<double> number(const std::string& field) const;
    // All values of the current record, by position (for copying records).
    Result<std::vector<paradox::Value>> values() const;

    // Fails with a message naming table and field when `text` does not fit the Alpha field.
    Status checkFits(const std::string& field, const std::string& text) const;

    // --- locate: first visible record in the current order whose field equals value ---
    Result<bool> locate(const std::string& field, const paradox::Value& value);

    // The table's rows in the order of its own index on this field (see
    // paradox::Table::rowsInIndexOrder); each is a bookmark's row.
    Result<std::vector<int>> rowsInIndexOrder(const std::string& fieldName) const;

    // --- bookmarks ---
    struct Bookmark {
        int row = -1;
    };
    Bookmark bookmark() const { return {current_}; }
    void gotoBookmark(const Bookmark& b);

    // --- changes ---
    void append();
    Status edit();
    Status set(const std::string& field, const paradox::Value& value);
    Status setAt(int field, const paradox::Value& value);
    Status setText(const std::string& field, const std::string& text);
    Status post();
    void cancel();
    bool editing() const { return mode_ != Mode::Browse; }

  private:
    Cursor() = default;
    enum class Mode { Browse, Append, Edit };
    void refresh() const;
    void computeVisible() const;
    void placeAt(int row) const;
    const std::vector<int>& view() const;
    bool rowVisible(int row) const;
    Result<int> field(const std::string& name) const;

    std::shared_ptr<OpenTable> table_;
    int orderField_ = -1;
    std::optional<Filter> filter_;
    bool filtered_ = false;
    mutable std::vector<int> visible_;
    mutable bool allVisible_ = true;  // visible_ unused: the order itself is the view
    mutable bool viewStale_ = true;   // filter or filtering changed since the view was made
    mutable std::uint64_t seenVersion_ = 0;
    mutable std::size_t pos_ = 0;
    mutable int current_ = -1;
    mutable bool currentVisible_ = false;  // false after posting a record the filter hides
    Mode mode_ = Mode::Browse;
    std::vector<paradox::Value> buffer_;     // the record being appended
    std::map<int, paradox::Value> changed_;  // the fields set since edit
};

}  // namespace kelmora::data
