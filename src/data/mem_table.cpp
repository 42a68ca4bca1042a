/*
 * Keeps a table in memory: field definitions, rows of values, a sort order and one current
 * position with an edit buffer. order_ lists row numbers in the current order and pos_ indexes
 * into it, order_.size() meaning the end; reads go through order_, and post writes rows_ and
 * reinserts the row so order_ stays sorted. Fields must be defined before open, which empties the
 * rows; ordering, locating and editing then work on the open rows. Locate's lookup maps and the
 * row-to-position table are dropped whenever rows or order change, and observers hear of each
 * reset, insert and change.
 */
#include "data/mem_table.h"

#include <algorithm>

#include "core/text_case.h"
#include "data/field_text.h"
#include "data/value_order.h"

namespace kelmora::data {

using paradox::FieldType;
using paradox::Value;

namespace {

// Splits at ';' and drops every space, even inside names: "Name; Ort" gives "Name" and "Ort". An
// empty part between two ';' is kept, a trailing one is dropped, so "a;" gives just "a".
std::vector<std::string> splitList(const std::string& list) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : list) {
        if (c == ';') {
            out.push_back(cur);
            cur.clear();
        } else if (c != ' ') {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// Has static lifetime, so at() can return a reference to it for positions outside the table.
const Value kBlank;

}  // namespace

// Drops rows and caches but keeps fields, indexes and order fields, so the table can be opened
// again with the same definitions.
void MemTable::close() {
    open_ = false;
    rows_.clear();
    order_.clear();
    locateMaps_.clear();
    pos_ = 0;
    mode_ = Mode::Browse;
    notifyReset();
}

void MemTable::clearDefinitions() {
    fields_.clear();
    fieldByLowerName_.clear();
    indexes_.clear();
    orderFields_.clear();
}

void MemTable::addField(const std::string& name, FieldType type, int width) {
    // emplace keeps an existing entry, so of two names differing only in case the folded lookup
    // finds the first.
    fieldByLowerName_.emplace(lowerCase(name), static_cast<int>(fields_.size()));
    fields_.push_back({name, type, width});
}

void MemTable::addFields(const std::vector<paradox::FieldDef>& defs) {
    for (const auto& d : defs) addField(d.name, d.type, d.type == FieldType::Alpha ? d.size : 0);
}

void MemTable::addIndex(const MemIndex& index) {
    indexes_.push_back(index);
}

Status MemTable::open() {
    // The order fields of an earlier setOrder stay in force for later posts.
    if (fields_.empty()) return Status::invalidArgument(name_ + ": keine Felder definiert");
    rows_.clear();
    order_.clear();
    locateMaps_.clear();
    autoInc_ = 0;
    pos_ = 0;
    open_ = true;
    notifyReset();
    return Status::ok();
}

int MemTable::fieldIndex(const std::string& name) const {
    // Names are mostly spelt as declared: a scan of the few names needs no folding.
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].name == name) return static_cast<int>(i);
    // A field declared "Name" is found for "NAME" only through this folded map.
    auto it = fieldByLowerName_.find(lowerCase(name));
    return it == fieldByLowerName_.end() ? -1 : it->second;
}

Result<std::vector<int>> MemTable::parseFieldList(const std::string& list) const {
    std::vector<int> out;
    for (const auto& name : splitList(list)) {
        const int f = fieldIndex(name);
        // Fails on the first unknown name; an empty list yields no fields.
        if (f < 0) return Status::notFound(name_ + ": Feld \"" + name + "\" nicht gefunden");
        out.push_back(f);
    }
    return out;
}

// Compares rows by row number, not position; rows equal in every order field give false, so
// stable_sort keeps them in row order and upper_bound places a posted row after them.
bool MemTable::less(int a, int b) const {
    for (int f : orderFields_) {
        const Value& x = rows_[static_cast<std::size_t>(a)][static_cast<std::size_t>(f)];
        const Value& y = rows_[static_cast<std::size_t>(b)][static_cast<std::size_t>(f)];
        int d = 0;
        if (x.is<std::string>() && y.is<std::string>() && !orderCaseInsensitive_) {
            const int c = x.as<std::string>().compare(y.as<std::string>());
            d = c < 0 ? -1 : c > 0;
        } else if (x.is<std::string>() && y.is<std::string>()) {
            const int c = foldedText(x.as<std::string>()).compare(foldedText(y.as<std::string>()));
            d = c < 0 ? -1 : c > 0;
        } else {
            d = compareForOrder(x, y);
        }
        if (d != 0) return d < 0;
    }
    return false;
}

Status MemTable::setOrder(const std::string& fieldList) {
    KELMORA_ASSIGN_OR_RETURN(orderFields_, parseFieldList(fieldList));
    // A defined index with the same list (letter case ignored) brings its options.
    orderCaseInsensitive_ = false;
    std::vector<std::string> wanted;
    for (const auto& n : splitList(fieldList)) wanted.push_back(lowerCase(n));
    // Every index is checked and the last matching one wins; an index on "name; ort" matches
    // "Name;Ort" after splitting and folding.
    for (const auto& idx : indexes_) {
        std::vector<std::string> have;
        for (const auto& n : splitList(idx.fields)) have.push_back(lowerCase(n));
        if (have == wanted) orderCaseInsensitive_ = idx.caseInsensitive;
    }
    // The sort starts from row-number order; with an empty field list that order stays as it is.
    std::vector<int> rows(rows_.size());
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<int>(i);
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return less(a, b); });
    order_ = std::move(rows);
    positions_.clear();
    // The cursor moves to the first record rather than keeping the current one.
    pos_ = 0;
    notifyReset();
    return Status::ok();
}

void MemTable::first() {
    pos_ = 0;
}
void MemTable::next() {
    if (pos_ < order_.size()) ++pos_;
}
void MemTable::moveTo(int position) {
    // Clamps into 0..order_.size(): with five rows, -3 gives 0 and 99 gives 5.
    pos_ = position < 0 ? 0 : std::min(static_cast<std::size_t>(position), order_.size());
}

const Value& MemTable::at(int position, int field) const {
    if (position < 0 || static_cast<std::size_t>(position) >= order_.size() || field < 0 ||
        static_cast<std::size_t>(field) >= fields_.size())
        return kBlank;
    return rows_[static_cast<std::size_t>(order_[static_cast<std::size_t>(position)])]
                [static_cast<std::size_t>(field)];
}

Result<Value> MemTable::value(const std::string& name) const {
    const int f = fieldIndex(name);
    if (f < 0) return Status::notFound(name_ + ": Feld \"" + name + "\" nicht gefunden");
    // While appending or editing, reads come from the buffer, so values set before post read back.
    if (mode_ != Mode::Browse) return buffer_[static_cast<std::size_t>(f)];
    return at(static_cast<int>(pos_), f);
}

Result<std::string> MemTable::text(const std::string& name) const {
    KELMORA_ASSIGN_OR_RETURN(Value v, value(name));
    return valueAsText(v);
}

Result<std::int64_t> MemTable::integer(const std::string& name) const {
    KELMORA_ASSIGN_OR_RETURN(Value v, value(name));
    return valueAsInteger(v);
}

Result<bool> MemTable::logical(const std::string& name) const {
    KELMORA_ASSIGN_OR_RETURN(Value v, value(name));
    return valueAsBool(v);
}

void MemTable::append() {
    mode_ = Mode::Append;
    buffer_.assign(fields_.size(), Value());
}

Status MemTable::edit() {
    if (pos_ >= order_.size())
        return Status::invalidArgument(name_ + ": kein Datensatz zum Bearbeiten");
    buffer_ = rows_[static_cast<std::size_t>(order_[pos_])];
    mode_ = Mode::Edit;
    return Status::ok();
}

Status MemTable::set(const std::string& name, const Value& v) {
    if (mode_ == Mode::Browse)
        return Status::invalidArgument(name_ + ": nicht im Bearbeitungsmodus");
    const int f = fieldIndex(name);
    if (f < 0) return Status::notFound(name_ + ": Feld \"" + name + "\" nicht gefunden");
    // The value is converted to the field's type first, so text "12,5" stores 12.5 in a Number
    // field; on failure the buffer keeps its old value.
    KELMORA_ASSIGN_OR_RETURN(Value c, coerceValue(fields_[static_cast<std::size_t>(f)].type, v));
    buffer_[static_cast<std::size_t>(f)] = std::move(c);
    return Status::ok();
}

Status MemTable::setText(const std::string& name, const std::string& t) {
    return set(name, Value(t));
}

void MemTable::changeEveryRow(const std::string& field,
                              const std::function<std::string(const std::string&)>& change) {
    // Walks the current order and rewrites each record whose text changes; an unreadable field
    // ends the walk, failures of edit, setText or post are ignored, and the cursor ends on the
    // first record.
    if (!open_) return;
    for (first(); !eof(); next()) {
        auto before = text(field);
        if (!before.isOk()) return;
        const std::string after = change(before.value());
        if (after == before.value()) continue;
        if (edit().isOk() && setText(field, after).isOk()) (void)post();
    }
    first();
}

Status MemTable::copyRecord(const std::vector<Value>& values) {
    if (mode_ == Mode::Browse)
        return Status::invalidArgument(name_ + ": nicht im Bearbeitungsmodus");
    // Values go by position up to the shorter list; later fields stay untouched, and a failed
    // conversion stops with the earlier fields already copied.
    for (std::size_t i = 0; i < values.size() && i < fields_.size(); ++i) {
        KELMORA_ASSIGN_OR_RETURN(buffer_[i], coerceValue(fields_[i].type, values[i]));
    }
    return Status::ok();
}

Status MemTable::post() {
    if (mode_ == Mode::Browse) return Status::ok();
    if (!open_) return Status::invalidArgument(name_ + ": Tabelle ist nicht geöffnet");
    for (std::size_t f = 0; f < fields_.size(); ++f) {
        if (fields_[f].type != FieldType::AutoInc) continue;
        // A blank auto-increment field of a new record takes the next counter value; an explicit
        // integer raises the counter, so posting 10 makes the next automatic value 11.
        if (mode_ == Mode::Append && buffer_[f].isNull())
            buffer_[f] = Value(++autoInc_);
        else if (buffer_[f].is<std::int64_t>())
            autoInc_ = std::max(autoInc_, buffer_[f].as<std::int64_t>());
    }
    locateMaps_.clear();
    positions_.clear();
    int row = 0;
    if (mode_ == Mode::Append) {
        row = static_cast<int>(rows_.size());
        rows_.push_back(buffer_);
    } else {
        row = order_[pos_];
        rows_[static_cast<std::size_t>(row)] = buffer_;
        // The edited row leaves the order and is reinserted below, because its order fields may
        // have changed.
        order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(pos_));
    }
    const bool appended = mode_ == Mode::Append;
    mode_ = Mode::Browse;
    // Without order fields a new row goes to the end and an edited one back to its old place;
    // otherwise, with order values 1, 3, 3, 5, a new 3 goes to position 3.
    auto at = orderFields_.empty()
                  ? (appended ? order_.end() : order_.begin() + static_cast<std::ptrdiff_t>(pos_))
                  : std::upper_bound(order_.begin(), order_.end(), row,
                                     [&](int a, int b) { return less(a, b); });
    pos_ = static_cast<std::size_t>(at - order_.begin());
    order_.insert(at, row);
    for (auto* o : observers_)
        appended ? o->rowInserted(static_cast<int>(pos_)) : o->rowChanged(static_cast<int>(pos_));
    return Status::ok();
}

void MemTable::cancel() {
    mode_ = Mode::Browse;
}

std::string MemTable::locateKey(const std::vector<int>& fields,
                                const std::vector<Value>& values) const {
    std::string key;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const auto type = fields_[static_cast<std::size_t>(fields[i])].type;
        // Search values take the field's type first, so text "12" finds integer 12; when
        // conversion fails the raw value is keyed.
        auto c = i < values.size() ? coerceValue(type, values[i]) : Result<Value>(Value());
        key += lookupKey(c.isOk() ? c.value() : values[i]);
        // The separator after each key keeps the values "a","bc" apart from "ab","c".
        key += '\x1F';
    }
    return key;
}

Result<bool> MemTable::locate(const std::string& fieldList, const std::vector<Value>& values) {
    KELMORA_ASSIGN_OR_RETURN(std::vector<int> fields, parseFieldList(fieldList));
    if (fields.size() != values.size())
        return Status::invalidArgument(name_ + ": Locate mit " + std::to_string(values.size()) +
                                       " Werten für " + std::to_string(fields.size()) + " Felder");
    // One map per field list, cached under the folded list text and built on first use from all
    // rows with their stored values; an empty table builds none and finds nothing.
    auto& map = locateMaps_[lowerCase(fieldList)];
    if (map.empty() && !rows_.empty()) {
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            std::string key;
            for (int f : fields) key += lookupKey(rows_[r][static_cast<std::size_t>(f)]) + '\x1F';
            map.emplace(key, static_cast<int>(r));
        }
    }
    auto [begin, end] = map.equal_range(locateKey(fields, values));
    if (begin == end) return false;
    // The first match in the current order.
    if (positions_.size() != rows_.size()) {
        positions_.assign(rows_.size(), 0);
        for (std::size_t p = 0; p < order_.size(); ++p)
            positions_[static_cast<std::size_t>(order_[p])] = static_cast<int>(p);
    }
    std::size_t best = order_.size();
    // The lowest position among the matches wins, so matches at positions 9 and 4 give 4; without
    // a match pos_ stays where it was.
    for (auto it = begin; it != end; ++it)
        best = std::min(best,
                        static_cast<std::size_t>(positions_[static_cast<std::size_t>(it->second)]));
    pos_ = best;
    return true;
}

void MemTable::removeObserver(MemTableObserver* o) {
    // Removes every registration of the pointer; an unknown pointer changes nothing.
    observers_.erase(std::remove(observers_.begin(), observers_.end(), o), observers_.end());
}

void MemTable::notifyReset() {
    for (auto* o : observers_) o->rowsReset();
}

}  // namespace kelmora::data
