/*
 * Gives a navigable, filterable and editable view over an OpenTable's rows, in the table's order
 * for orderField_ (-1 when none is set). Either every row is visible (allVisible_, with the
 * table's order list as the view) or the cursor keeps its own row list, visible_, together with
 * the table version it reflects. Each navigation or query first calls refresh(), which patches or
 * rebuilds that list when the version has moved on. Edits are buffered per field, and post()
 * writes them through the table and then places the cursor on the written row.
 */
#include "data/cursor.h"

#include <algorithm>

#include "data/field_text.h"

namespace kelmora::data {

using paradox::Value;

namespace {

// A filter's message names the table it was meant for.
Result<Filter> withFileName(Result<Filter> parsed, const std::string& fileName) {
    if (parsed.isOk()) return parsed;
    return parsed.status().withContext(fileName);
}

}  // namespace

Cursor::Cursor(std::shared_ptr<OpenTable> table) : table_(std::move(table)) {
    first();
}

Result<std::unique_ptr<Cursor>> Cursor::create(std::shared_ptr<OpenTable> table,
                                               const std::string& orderField,
                                               const std::string& filter) {
    // With neither an order nor a filter, the constructor's first() gives the unfiltered view.
    if (orderField.empty() && filter.empty()) return std::make_unique<Cursor>(std::move(table));
    // Order and filter are set before the first view is computed, so that it is computed once;
    // a view the same filter gave on the unchanged table is taken over.
    std::unique_ptr<Cursor> c(new Cursor());
    c->table_ = std::move(table);
    if (!orderField.empty()) {
        KELMORA_ASSIGN_OR_RETURN(c->orderField_, c->field(orderField));
    }
    if (filter.empty()) {
        c->first();
        return c;
    }
    KELMORA_ASSIGN_OR_RETURN(Filter parsed,
                             withFileName(parseFilter(filter, c->fieldDefs()), c->fileName()));
    c->filter_ = std::move(parsed);
    c->filtered_ = true;
    // Filters driven by an equality cost what their matches cost; only the others are kept.
    bool driven = false;
    for (const auto& cond : c->filter_->conditions)
        driven = driven || (cond.kind == FilterCondition::Kind::Compare &&
                            cond.op == FilterCondition::Op::Eq && !cond.literal.isNull());
    if (driven || c->filter_->conditions.empty()) {
        c->first();
        return c;
    }
    // The entry for this filter text and order field counts only if its version equals the table's
    // current one; its rows are then copied instead of walking the table.
    auto& cached = c->table_->cachedView(filter, c->orderField_);
    if (cached.version == c->table_->version()) {
        c->allVisible_ = false;
        c->viewStale_ = false;
        c->visible_ = cached.rows;
        c->seenVersion_ = cached.version;
        c->pos_ = 0;
        c->current_ = c->visible_.empty() ? -1 : c->visible_[0];
        c->currentVisible_ = !c->visible_.empty();
        return c;
    }
    c->first();
    // The fresh rows and their version are stored back for later cursors; an all-visible result
    // leaves visible_ empty and is not stored.
    if (!c->allVisible_) cached = {c->table_->version(), c->visible_};
    return c;
}

Result<int> Cursor::field(const std::string& name) const {
    const int f = fieldIndex(name);
    if (f < 0) return Status::notFound(fileName() + ": Feld \"" + name + "\" nicht gefunden");
    return f;
}

const std::vector<int>& Cursor::view() const {
    return allVisible_ ? table_->order(orderField_) : visible_;
}

bool Cursor::rowVisible(int row) const {
    if (allVisible_) return true;
    for (const auto& c : filter_->conditions)
        if (!conditionHolds(c, table_->value(row, c.field))) return false;
    return true;
}

// Rebuilds visible_ from scratch and records the version it reflects; every row is visible when
// filtering is off, no filter was parsed, or the filter has no conditions.
void Cursor::computeVisible() const {
    viewStale_ = false;
    seenVersion_ = table_->version();
    allVisible_ = !filtered_ || !filter_ || filter_->conditions.empty();
    if (allVisible_) {
        visible_.clear();
        return;
    }
    // The first equality drives the candidates through the table's value map.
    const FilterCondition* driver = nullptr;
    for (const auto& c : filter_->conditions)
        if (c.kind == FilterCondition::Kind::Compare && c.op == FilterCondition::Op::Eq &&
            !c.literal.isNull()) {
            driver = &c;
            break;
        }
    // Without a driver, every row in the order for orderField_ is tested, so visible_ comes out
    // already in that order.
    const std::vector<int>& candidates =
        driver ? table_->rowsWithKey(driver->field, lookupKey(driver->literal))
               : table_->order(orderField_);
    visible_.clear();
    for (int r : candidates)
        if (rowVisible(r)) visible_.push_back(r);
    // Rows from rowsWithKey are re-sorted by their order positions; with no order field they keep
    // the order rowsWithKey gave.
    if (driver && orderField_ >= 0) {
        const auto& pos = table_->orderPositions(orderField_);
        std::sort(visible_.begin(), visible_.end(), [&](int a, int b) {
            return pos[static_cast<std::size_t>(a)] < pos[static_cast<std::size_t>(b)];
        });
    }
}

// Uses a binary search over order positions, so the view must be sorted by them. For view
// positions [2,5,9] and a filtered-out row at position 7, pos_ becomes 2 and currentVisible_
// false. A negative row puts pos_ at the end.
void Cursor::placeAt(int row) const {
    const auto& v = view();
    current_ = row;
    if (row < 0) {
        pos_ = v.size();
        currentVisible_ = false;
        return;
    }
    const auto& positions = table_->orderPositions(orderField_);
    const int target = positions[static_cast<std::size_t>(row)];
    auto it = std::lower_bound(v.begin(), v.end(), target, [&](int r, int t) {
        return positions[static_cast<std::size_t>(r)] < t;
    });
    pos_ = static_cast<std::size_t>(it - v.begin());
    currentVisible_ = it != v.end() && *it == row;
}

void Cursor::refresh() const {
    if (seenVersion_ == table_->version()) return;
    // A seenVersion_ of 0 never counts as being at the end.
    const bool atEnd = pos_ >= view().size() && seenVersion_ != 0;
    // A filtered view in key order follows single changes without a new walk of the table.
    auto changed =
        !allVisible_ && orderField_ < 0 ? table_->changedSince(seenVersion_) : std::nullopt;
    if (changed) {
        // Each changed row is tested again: removed if it no longer passes, inserted at its place
        // if it now does.
        for (int row : *changed) {
            auto it = std::lower_bound(visible_.begin(), visible_.end(), row);
            const bool listed = it != visible_.end() && *it == row;
            const bool wanted = rowVisible(row);
            if (listed && !wanted) visible_.erase(it);
            if (!listed && wanted) visible_.insert(it, row);
        }
        seenVersion_ = table_->version();
    } else {
        computeVisible();
    }
    // A current row past the table's end becomes no row, which placeAt puts at the end.
    if (current_ >= static_cast<int>(table_->rowCount())) current_ = -1;
    // A cursor that was past the end stays there, even if rows were added.
    if (atEnd && currentVisible_) {
        pos_ = view().size();
        return;
    }
    placeAt(current_);
}

Status Cursor::setOrder(const std::string& fieldName) {
    int f = -1;
    if (!fieldName.empty()) {
        KELMORA_ASSIGN_OR_RETURN(f, field(fieldName));
    }
    // The view is rebuilt for the new order, and the current record keeps its place in it.
    orderField_ = f;
    computeVisible();
    placeAt(current_);
    return Status::ok();
}

Status Cursor::setFilter(const std::string& text) {
    KELMORA_ASSIGN_OR_RETURN(Filter parsed,
                             withFileName(parseFilter(text, fieldDefs()), fileName()));
    filter_ = std::move(parsed);
    viewStale_ = true;
    // While filtering is off, the new filter only marks the view stale; it applies once
    // setFiltered(true) is called.
    if (filtered_) first();
    return Status::ok();
}

void Cursor::setFiltered(bool on) {
    filtered_ = on;
    viewStale_ = true;
    first();
}

// A stale view is rebuilt without checking the version; either way the cursor moves to the first
// visible row, or to -1 with pos_ 0 when there is none.
void Cursor::first() {
    if (viewStale_)
        computeVisible();
    else
        refresh();
    const auto& v = view();
    pos_ = 0;
    current_ = v.empty() ? -1 : v[0];
    currentVisible_ = !v.empty();
}

void Cursor::next() {
    refresh();
    const auto& v = view();
    // pos_ advances only from a visible record; when placeAt left it on the next later row, that
    // row becomes current without being skipped.
    if (currentVisible_ && pos_ < v.size()) ++pos_;
    if (pos_ < v.size()) {
        current_ = v[pos_];
        currentVisible_ = true;
    } else {
        currentVisible_ = true;  // at the end; the last record stays current
    }
}

void Cursor::last() {
    refresh();
    const auto& v = view();
    if (v.empty()) {
        pos_ = 0;
        current_ = -1;
        return;
    }
    pos_ = v.size() - 1;
    current_ = v[pos_];
    currentVisible_ = true;
}

// These are const yet call refresh(), which updates the cursor's view members.
bool Cursor::eof() const {
    refresh();
    return pos_ >= view().size();
}

bool Cursor::isEmpty() const {
    refresh();
    return view().empty();
}

std::size_t Cursor::recordCount() const {
    refresh();
    return view().size();
}

Result<Value> Cursor::valueAt(int f) const {
    if (f < 0 || f >= static_cast<int>(fieldDefs().size()))
        return Status::invalidArgument(fileName() + ": Feld " + std::to_string(f + 1) +
                                       " gibt es nicht");
    // Append reads only the new record's buffer, with unset fields as null Values.
    if (mode_ == Mode::Append) return buffer_[static_cast<std::size_t>(f)];
    if (mode_ == Mode::Edit) {
        // The record being edited: its changed fields, the others as stored.
        if (auto it = changed_.find(f); it != changed_.end()) return it->second;
        // Edit reads the stored row without refresh(), so it stays the row edit() started on.
        return table_->table().value(static_cast<std::size_t>(current_), f);
    }
    refresh();
    // No current record reads as a null Value, not as an error.
    if (current_ < 0) return Value();
    return table_->table().value(static_cast<std::size_t>(current_), f);
}

Result<Value> Cursor::value(const std::string& name) const {
    KELMORA_ASSIGN_OR_RETURN(int f, field(name));
    return valueAt(f);
}

Result<std::string> Cursor::text(const std::string& name) const {
    KELMORA_ASSIGN_OR_RETURN(Value v, value(name));
    return valueAsText(v);
}

Result<std::int64_t> Cursor::integer(const std::string& name) const {
    KELMORA_ASSIGN_OR_RETURN(Value v, value(name));
    return valueAsInteger(v);
}

Result<bool> Cursor::logical(const std::string& name) const {
    KELMORA_ASSIGN_OR_RETURN(Value v, value(name));
    return valueAsBool(v);
}

Result<double> Cursor::number(const std::string& name) const {
    KELMORA_ASSIGN_OR_RETURN(Value v, value(name));
    return valueAsFloat(v);
}

// Stops at the first failing field and returns its error instead of a partial list.
Result<std::vector<Value>> Cursor::values() const {
    std::vector<Value> out;
    for (int f = 0; f < static_cast<int>(fieldDefs().size()); ++f) {
        KELMORA_ASSIGN_OR_RETURN(Value v, valueAt(f));
        out.push_back(std::move(v));
    }
    return out;
}

Result<bool> Cursor::locate(const std::string& name, const Value& wanted) {
    KELMORA_ASSIGN_OR_RETURN(int f, field(name));
    const auto& def = fieldDefs()[static_cast<std::size_t>(f)];
    auto coerced = coerceValue(def.type, wanted);
    if (!coerced.isOk())
        return coerced.status().withContext(fileName() + ": Feld \"" + def.name + "\"");
    const Value v = std::move(coerced).value();
    refresh();
    const auto& positions = table_->orderPositions(orderField_);
    int best = -1;
    // Among the visible rows with that key, the one earliest in the current order becomes current;
    // no match leaves the cursor in place and returns false.
    for (int r : table_->rowsWithKey(f, lookupKey(v))) {
        if (!rowVisible(r)) continue;
        if (best < 0 ||
            positions[static_cast<std::size_t>(r)] < positions[static_cast<std::size_t>(best)])
            best = r;
    }
    if (best < 0) return false;
    placeAt(best);
    return true;
}

Status Cursor::checkFits(const std::string& name, const std::string& t) const {
    KELMORA_ASSIGN_OR_RETURN(int f, field(name));
    const auto& def = fieldDefs()[static_cast<std::size_t>(f)];
    // Only Alpha fields are checked, by their length in the table's code page bytes.
    if (def.type != paradox::FieldType::Alpha) return Status::ok();
    auto bytes = table_->table().codePage().encode(t);
    if (!bytes.isOk())
        return Status::invalidArgument("Das Feld " + def.name + " in " + fileName() + " kann \"" +
                                       t + "\" nicht aufnehmen");
    if (bytes.value().size() > static_cast<std::size_t>(def.size))
        return Status::invalidArgument("Das Feld " + def.name + " in " + fileName() +
                                       " fasst nur " + std::to_string(def.size) + " Zeichen, \"" +
                                       t + "\" hat " + std::to_string(bytes.value().size()));
    return Status::ok();
}

void Cursor::gotoBookmark(const Bookmark& b) {
    refresh();
    // A bookmark row at or beyond the current row count places the cursor at the end.
    placeAt(b.row < static_cast<int>(table_->rowCount()) ? b.row : -1);
}

void Cursor::append() {
    mode_ = Mode::Append;
    buffer_.assign(fieldDefs().size(), Value());
    changed_.clear();
}

Status Cursor::edit() {
    refresh();
    // Fails when there is no current record, as on an empty view.
    if (current_ < 0)
        return Status::invalidArgument(fileName() + ": kein Datensatz zum Bearbeiten");
    mode_ = Mode::Edit;
    changed_.clear();
    return Status::ok();
}

Status Cursor::setAt(int f, const Value& v) {
    if (mode_ == Mode::Browse)
        return Status::invalidArgument(fileName() + ": Datensatz ist nicht im Bearbeitungsmodus");
    if (f < 0 || f >= static_cast<int>(fieldDefs().size()))
        return Status::invalidArgument(fileName() + ": Feld " + std::to_string(f + 1) +
                                       " gibt es nicht");
    const auto& def = fieldDefs()[static_cast<std::size_t>(f)];
    auto coerced = coerceValue(def.type, v);
    if (!coerced.isOk())
        return coerced.status().withContext(fileName() + ": Feld \"" + def.name + "\"");
    // Setting the same field twice keeps the last value.
    if (mode_ == Mode::Append)
        buffer_[static_cast<std::size_t>(f)] = std::move(coerced).value();
    else
        changed_[f] = std::move(coerced).value();
    return Status::ok();
}

Status Cursor::set(const std::string& name, const Value& v) {
    KELMORA_ASSIGN_OR_RETURN(int f, field(name));
    return setAt(f, v);
}

Status Cursor::setText(const std::string& name, const std::string& t) {
    return set(name, Value(t));
}

Status Cursor::post() {
    if (mode_ == Mode::Browse) return Status::ok();
    const Mode mode = mode_;
    // The mode returns to Browse before writing, so a failed append or update also leaves the
    // cursor in Browse mode.
    mode_ = Mode::Browse;
    if (mode == Mode::Append) {
        KELMORA_ASSIGN_OR_RETURN(int row, table_->append(buffer_));
        refresh();
        placeAt(row);
        return Status::ok();
    }
    // An edit that changed no field writes nothing.
    if (changed_.empty()) return Status::ok();
    const int row = current_;
    // The row is kept so that placeAt can return to it after refresh() updates the view.
    KELMORA_RETURN_IF_ERROR(table_->update(row, changed_));
    refresh();
    placeAt(row);
    return Status::ok();
}

// buffer_ is left as it is; the next append() resets it.
void Cursor::cancel() {
    mode_ = Mode::Browse;
    changed_.clear();
}

Result<std::vector<int>> Cursor::rowsInIndexOrder(const std::string& fieldName) const {
    KELMORA_ASSIGN_OR_RETURN(const auto rows, table_->table().rowsInIndexOrder(fieldName));
    return std::vector<int>(rows.begin(), rows.end());
}

}  // namespace kelmora::data
