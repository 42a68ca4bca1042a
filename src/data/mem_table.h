#pragma once
// In-memory record tables: grid contents, report data and intermediate copies of table
// records. Fields are declared in code or taken from a table's field definitions plus extra
// fields; index definitions name field lists (primary, case-insensitive); an order is a
// field list and records appended later take their place in it. Views (grid models, report
// builders) follow the rows through an observer.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/result.h"
#include "paradox/field_type.h"
#include "paradox/value.h"

namespace kelmora::data {

struct MemField {
    std::string name;
    paradox::FieldType type = paradox::FieldType::Alpha;
    int width = 0;  // text width
};

struct MemIndex {
    std::string name;
    std::string fields;  // "Station; PStufe; Name"
    bool primary = false;
    bool caseInsensitive = false;
};

class MemTableObserver {
  public:
    virtual ~MemTableObserver() = default;
    virtual void rowsReset() = 0;                // opened, closed, cleared, reordered
    virtual void rowInserted(int position) = 0;  // position in the current order
    virtual void rowChanged(int position) = 0;
};

class MemTable {
  public:
    explicit MemTable(std::string name = {}) : name_(std::move(name)) {}

    // --- layout ---
    void close();
    bool isOpen() const { return open_; }
    void clearDefinitions();
    void addField(const std::string& name, paradox::FieldType type, int width = 0);
    void addFields(const std::vector<paradox::FieldDef>& defs);
    void addIndex(const MemIndex& index);
    Status open();
    const std::vector<MemField>& fields() const { return fields_; }
    int fieldIndex(const std::string& name) const;

    // --- order and navigation ---
    Status setOrder(const std::string& fieldList);  // "" = order of appending
    void first();
    void next();
    bool eof() const { return pos_ >= order_.size(); }
    std::size_t recordCount() const { return order_.size(); }
    int position() const { return static_cast<int>(pos_); }
    void moveTo(int position);

    // --- fields of the current record (edit buffer while editing) ---
    Result<paradox::Value> value(const std::string& field) const;
    Result<std::string> text(const std::string& field) const;
    Result<std::int64_t> integer(const std::string& field) const;
    Result<bool> logical(const std::string& field) const;
    // A field of the record at `position` in the current order (for views).
    const paradox::Value& at(int position, int field) const;

    // --- changes ---
    void append();
    Status edit();
    Status set(const std::string& field, const paradox::Value& v);
    Status setText(const std::string& field, const std::string& text);
    // Copies values by position into the current record, read-only and auto-increment
    // fields included; extra values beyond the layout are ignored.
    Status copyRecord(const std::vector<paradox::Value>& values);
    Status post();
    void cancel();
    // Sets a text field of every row to change(its text), row by row as edits (observers see
    // each changed row); ends on the first row.
    void changeEveryRow(const std::string& field,
                        const std::function<std::string(const std::string&)>& change);
    bool editing() const { return mode_ != Mode::Browse; }

    // --- locate: exact, case-sensitive; one value per field of the list ---
    Result<bool> locate(const std::string& fieldList, const std::vector<paradox::Value>& values);

    void addObserver(MemTableObserver* o) { observers_.push_back(o); }
    void removeObserver(MemTableObserver* o);

  private:
    enum class Mode { Browse, Append, Edit };
    Result<std::vector<int>> parseFieldList(const std::string& list) const;
    bool less(int a, int b) const;
    std::string locateKey(const std::vector<int>& fields,
                          const std::vector<paradox::Value>& values) const;
    void notifyReset();

    std::string name_;
    std::vector<MemField> fields_;
    std::unordered_map<std::string, int> fieldByLowerName_;  // the first of equal names
    std::vector<MemIndex> indexes_;
    bool open_ = false;
    std::vector<std::vector<paradox::Value>> rows_;
    std::vector<int> order_;  // row ids in the current order
    std::vector<int> orderFields_;
    bool orderCaseInsensitive_ = false;
    std::size_t pos_ = 0;
    Mode mode_ = Mode::Browse;
    std::vector<paradox::Value> buffer_;
    std::int64_t autoInc_ = 0;
    std::map<std::string, std::unordered_multimap<std::string, int>> locateMaps_;
    std::vector<int> positions_;  // row id -> position in order_, rebuilt on demand
    std::vector<MemTableObserver*> observers_;
};

}  // namespace kelmora::data
