#pragma once
// The preview of a conversion: the real conversion code runs on a scratch copy of the
// client's table families in the session's private directory, and the copy is then compared
// with the client's tables record by record (by INTNR). Nothing of the suite is written; the
// scratch copy is removed when the preview is done.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/client_lock.h"
#include "core/result.h"
#include "data/session.h"
#include "platform/file_system.h"

namespace kelmora::app {

// A copy of one client's table-family files under `<privateDir>/Vorschau/<client>/`, with a
// session of its own on it. The directory goes with the object.
class ScratchClient {
  public:
    static Result<std::unique_ptr<ScratchClient>> create(platform::FileSystem& files,
                                                         const std::string& privateDir,
                                                         const std::string& clientDir,
                                                         const std::string& client,
                                                         const std::string& tablePassword);
    ~ScratchClient();
    ScratchClient(const ScratchClient&) = delete;
    ScratchClient& operator=(const ScratchClient&) = delete;

    const std::string& programDir() const { return programDir_; }  // with trailing separator
    const std::string& clientDir() const { return clientDir_; }
    data::Session& session() { return *session_; }
    // Ends the copy's session once the run is done: the tables it loaded are let go of before
    // the copy is compared with the client.
    void endSession() { session_.reset(); }

  private:
    explicit ScratchClient(platform::FileSystem& files) : files_(files) {}
    platform::FileSystem& files_;
    std::string root_, programDir_, clientDir_;
    std::unique_ptr<data::Session> session_;
    std::unique_ptr<ClientLock> lock_;  // on root_: this preview is alive
};

// Field names with their texts, packed into one string with their lengths: a preview of a
// large client holds hundreds of thousands of changed records, and a string of its own per
// name and per text would cost several times the texts themselves.
class FieldTexts {
  public:
    using Entry = std::pair<std::string_view, std::string_view>;  // field, text

    void add(std::string_view field, std::string_view text);
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // The i-th entry (a walk from the first: records have a few dozen fields at most).
    Entry operator[](std::size_t i) const;
    // The text of `field`, without regard to the name's letter case; nothing when absent.
    std::optional<std::string_view> find(std::string_view field) const;
    // Every entry, in order.
    std::vector<std::pair<std::string, std::string>> pairs() const;
    bool operator==(const FieldTexts&) const = default;

    class Iterator {
      public:
        Iterator(const std::string* packed, std::size_t at) : packed_(packed), at_(at) {}
        Entry operator*() const;
        Iterator& operator++();
        bool operator!=(const Iterator& other) const { return at_ != other.at_; }

      private:
        const std::string* packed_;
        std::size_t at_;
    };
    Iterator begin() const { return {&packed_, 0}; }
    Iterator end() const { return {&packed_, packed_.size()}; }

  private:
    std::string packed_;
    std::uint32_t count_ = 0;
};

// One record that differs between two states of a client.
struct RecordChange {
    enum class Kind { Appended, Changed, Removed };
    std::string table;  // file name as in the client directory
    Kind kind = Kind::Changed;
    std::int64_t number = 0;  // INTNR
    // Appended and removed: the record's non-blank values; changed: the fields that differ.
    FieldTexts values;  // field, text
    FieldTexts before;  // changed: the old texts, in the order of `values`
    // Fields left out of the comparison that hold a value in the record: the time of day the
    // run writes, which the preview cannot know.
    std::vector<std::string> runTimeFields;
    // The value of a field of the record (after the change), "" when absent; without regard
    // to the field name's case, as the suite's tables spell names differently.
    std::string field(const std::string& name) const;
    // Changed records: whether `name` changed, and its old text.
    bool changed(const std::string& name) const;
    std::string old(const std::string& name) const;
};

struct TableSummary {
    std::string table;
    int appended = 0, changed = 0, removed = 0, left = 0;
};

struct Comparison {
    std::vector<TableSummary> tables;  // every table of the client, in name order
    std::vector<RecordChange> changes;
};

// Receives the changes of a comparison one by one, as they are found.
using ChangeSink = std::function<void(RecordChange&&)>;
// Which fields a receiver reads of a change beside those that changed (asked once per table
// and field): a record's other values are decoded only for these. Empty: every field.
using FieldWish = std::function<bool(std::string_view table, std::string_view field)>;

// Compares every table of `afterDir` with the table of the same name in `beforeDir` (found
// without regard to letter case), one pair of tables at a time, straight from their files,
// and hands each change to `each` as it goes (on a thread of its own, one change at a time;
// every change has reached it when this returns): a large client's changes are never all
// held at once unless the receiver keeps them. Fields named in `ignored` (e.g. the time of day a
// record was written) do not count as changes and are not among a record's values. Changes
// come table by table in name order; within a table appended and changed records by number,
// then the removed ones. With `wanted`, an appended or removed record's values and a changed
// one's other values are those of the wished fields only. Returns every table's counts, in
// name order.
Result<std::vector<TableSummary>> compareClients(
    platform::FileSystem& fs, const std::string& tablePassword, const std::string& beforeDir,
    const std::string& afterDir, const std::vector<std::string>& ignored, const ChangeSink& each,
    const FieldWish& wanted = {});
// The same, every change kept.
Result<Comparison> compareClients(platform::FileSystem& fs, const std::string& tablePassword,
                                  const std::string& beforeDir, const std::string& afterDir,
                                  const std::vector<std::string>& ignored = {});

// The closing table of a preview: per table of the client that changes, the records added,
// changed and removed and those left as they are, as the run will write them.
std::vector<std::string> countLines(const std::vector<TableSummary>& tables);
inline std::vector<std::string> countLines(const Comparison& comparison) {
    return countLines(comparison.tables);
}

// The appendix: every change record by record (table, record number, each value in quotes
// so that a comma inside a value cannot be taken for a separator), built as the changes come.
class DetailLines {
  public:
    DetailLines();
    void add(const RecordChange& change);
    // The lines; "(keine)" when no change came.
    std::vector<std::string> take();

  private:
    std::vector<std::string> lines_;
    bool any_ = false;
};
std::vector<std::string> detailLines(const Comparison& comparison);

// A resident as the preview names them.
struct ResidentEntry {
    std::string number;   // BNR, the number users know
    std::string name;     // "Name, Vorname"
    std::string station;  // the station's short name, "" when none
};
using ResidentDirectory = std::map<std::int64_t, ResidentEntry>;  // by INTNR

// Every resident of the client, read once.
Result<ResidentDirectory> residentDirectory(data::Session& session, const std::string& clientDir);

// The short code (KBZ) of every billing position of the client, by INTNR.
Result<std::map<std::int64_t, std::string>> positionCodes(data::Session& session,
                                                          const std::string& clientDir);

}  // namespace kelmora::app
