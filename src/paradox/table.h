#pragma once
// One Paradox table with its family: records read from the .DB, memos and blobs from the
// .MB, and on writing the .PX and every secondary index kept valid. Appends and edits are
// stored at once (no transactions); each leaves the files readable if the process dies
// between any two of its writes. A caller that changes many records can combine the
// writes: changed blocks are then written once per flush(), in the same safe order, and a
// process dying during a flush leaves each record of the batch whole or absent.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/code_page.h"
#include "core/result.h"
#include "paradox/blob_file.h"
#include "paradox/data_file.h"
#include "paradox/field_type.h"
#include "paradox/index_tree.h"
#include "paradox/key_order.h"
#include "paradox/secondary_index.h"
#include "paradox/table_creator.h"
#include "paradox/table_family.h"
#include "paradox/value.h"
#include "platform/file_system.h"

namespace kelmora::paradox {

struct OpenOptions {
    // The configured table password; an encrypted table whose key does not match it is
    // refused. The default belongs to the program's settings, not to the engine.
    std::string password;
    // iconv name of the code page to use instead of the one the header names.
    std::string codePageOverride;
    // For a table read once, record after record: hold at most this many segments (about a
    // MiB each) of its records in memory (0: all of them). A pointer into the records then
    // stays valid only until a record of another segment is read.
    std::size_t heldSegments = 0;
};

class Table {
  public:
    static Result<std::unique_ptr<Table>> open(platform::FileSystem& fs, const std::string& dbPath,
                                               const OpenOptions& options);
    ~Table();

    const std::string& displayName() const { return data_->displayName(); }
    const std::string& path() const { return data_->path(); }
    const Header& header() const { return data_->header(); }
    const std::vector<FieldDef>& fields() const { return fields_; }
    // Index of a field by name, without regard to letter case; -1 when absent.
    int fieldIndex(const std::string& name) const;
    bool keyed() const { return data_->header().keyFields > 0; }
    const CodePage& codePage() const { return *cp_; }
    const TableFamily& family() const { return family_; }
    const DataFile& data() const { return *data_; }

    std::size_t recordCount() const { return data_->recordCount(); }
    // Holds every segment of records read from now on (after a walk that found the records
    // are to be read out of their order).
    void holdEverything() const { data_->holdEverything(); }
    // The value of one field; memo and blob contents come from the .MB.
    Result<Value> value(std::size_t row, int field) const;
    Result<std::vector<Value>> record(std::size_t row) const;
    // The rows in the order of the table's own secondary index on exactly this one field (a
    // .Xnn/.Ynn pair or a composite index of that field alone). Fails, naming table and
    // field, when the table has no such index.
    Result<std::vector<std::size_t>> rowsInIndexOrder(const std::string& fieldName) const;
    // Row of the record with this primary key (the first keyFields values), if any.
    Result<std::optional<std::size_t>> findByKey(const std::vector<Value>& key) const;

    // Appends a record (keyed tables: inserts it in key order). Missing or blank
    // auto-increment values are numbered from the header counter. Returns the new row.
    Result<std::size_t> append(const std::vector<Value>& values);
    // Changes some fields of a record in place; primary-key fields cannot change.
    Status update(std::size_t row, const std::map<int, Value>& changes);

    // Opens every file of the family for writing and closes it again, changing nothing: a
    // file that is missing, read-only or locked is named before a run writes anything.
    Status checkWritable() const;

    // While on, the changes of appends and edits reach the .DB, .PX and secondary index
    // files only on flush() (memos and blobs are still written at once, before the record
    // that names them). Switching off flushes.
    Status combineWrites(bool on);
    // Writes the changes that wait: the .DB first, then its indexes.
    Status flush();
    // Gives up every change that waits and writes nothing more through this object, not even
    // when it is destroyed: its files are being put back from a backup. Later writes fail
    // with `why`.
    void abandon(const std::string& why);
    // Whether anything was written through this object.
    bool written() const { return writing_; }
    // Makes every file of the family this object wrote durable (after flush()).
    Status sync();

  private:
    Table() = default;
    Status beginWrite();
    // `values` holds one entry per field: the new value, or null to keep the base's bytes.
    Result<std::vector<std::uint8_t>> encode(const std::vector<std::uint8_t>& base,
                                             const std::vector<const Value*>& values,
                                             bool appending);
    Status afterChange(const std::vector<BlockEvent>& events);
    Status applyCombining();

    platform::FileSystem* fs_ = nullptr;
    std::unique_ptr<DataFile> data_;
    std::shared_ptr<const CodePage> cp_;
    std::vector<FieldDef> fields_;  // names in UTF-8
    std::unordered_map<std::string, int> fieldByLowerName_;
    TableFamily family_;
    std::unique_ptr<BlobFile> blobs_;
    Status blobStatus_;  // why the .MB is unavailable
    std::optional<KeyOrder> keyOrder_;
    std::unique_ptr<IndexTree> primary_;
    std::vector<std::unique_ptr<SecondaryIndex>> secondary_;
    bool writing_ = false;
    bool combining_ = false;
    Status broken_;  // a failed write: nothing more is written through this object
};

// The code page a table's text is in: the header's, or HP Roman-8 for the BLROM800 driver,
// else the DOS default 437.
std::string codePageNameFor(const Header& header);

// The field names of the table at `dbPath` (UTF-8), read from its header alone: what a check
// of a table's layout needs, without loading its records.
Result<std::vector<std::string>> readFieldNames(platform::FileSystem& fs, const std::string& dbPath,
                                                const OpenOptions& options);

}  // namespace kelmora::paradox
