#pragma once
// A secondary index of a keyed table: the .X file (a keyed table of index records: indexed
// fields, then the primary key, then the block number as a hint) and its .Y tree.
// Before the first write the stored index records are checked against the collation model
// (they must already be in exactly its order) and against the table (one index record per
// table record); a stale index is rebuilt, one whose order the model cannot reproduce makes
// the write refuse before anything changes.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/code_page.h"
#include "core/result.h"
#include "paradox/data_file.h"
#include "paradox/index_tree.h"
#include "paradox/key_order.h"
#include "platform/file_system.h"

namespace kelmora::paradox {

class SecondaryIndex {
  public:
    static Result<std::unique_ptr<SecondaryIndex>> load(platform::FileSystem& fs,
                                                        const std::string& xPath,
                                                        const std::string& yPath,
                                                        const DataFile& table,
                                                        std::shared_ptr<const CodePage> cp);
    const std::string& name() const { return name_; }
    bool maintained() const;

    // Checks order and content; rebuilds a stale index. Fails when the stored order does
    // not follow the collation model.
    Status prepareForWrite(platform::FileSystem& fs, const DataFile& table);
    // The index record for a table record that lies in data block `block`.
    std::vector<std::uint8_t> indexRecord(const std::uint8_t* tableRecord, int block) const;
    Status insert(platform::FileSystem& fs, const std::uint8_t* tableRecord, int block);
    // Replaces the index record of `before` by the one of `after` (after an edit).
    Status replace(platform::FileSystem& fs, const DataFile& table, const std::uint8_t* before,
                   const std::uint8_t* after, int block);
    // The table fields the index orders by, in their order (the primary key that follows them
    // in every index record is not among them). Empty for an index of an unkeyed table.
    std::vector<int> indexedFields() const;
    // The rows of `table` in the order this index gives them, computed with its collation
    // (so an index not kept up to date still gives the order the suite's engine would).
    // Fails when the stored records do not follow the collation model this program knows.
    Result<std::vector<std::size_t>> rowsInOrder(const DataFile& table) const;
    // Consistency for `check`: order, content against the table, tree against the records.
    Status check(const DataFile& table) const;
    void setCounter(int value);
    // While on, the .X and .Y writes wait for flush(); switching off flushes. A rebuild that
    // an edit needs waits for the flush too, so that it follows the table's own writes.
    Status combineWrites(platform::FileSystem& fs, bool on);
    Status flush(platform::FileSystem& fs);
    // Makes the .X and .Y writes durable.
    Status sync(platform::FileSystem& fs) {
        if (x_) KELMORA_RETURN_IF_ERROR(x_->sync(fs));
        return y_ ? y_->sync(fs) : Status::ok();
    }

  private:
    SecondaryIndex() = default;
    Status rebuild(platform::FileSystem& fs, const DataFile& table);
    std::vector<std::vector<std::uint8_t>> expectedRecords(const DataFile& table) const;
    Status checkOrder() const;

    std::string name_, xPath_, yPath_;
    std::unique_ptr<DataFile> x_;
    std::unique_ptr<IndexTree> y_;
    Status yStatus_;  // why the .Y did not load, if it did not
    std::optional<KeyOrder> order_;
    std::vector<int> sourceField_;           // per X field but the last: table field index
    std::vector<FieldDef> sourceFieldDefs_;  // the table's fields
    int tableKeyFields_ = 0;
    const DataFile* table_ = nullptr;  // the table's records, owned by the table
    bool combining_ = false;
    bool rebuildPending_ = false;  // the index records no longer follow the table until flush
};

}  // namespace kelmora::paradox
