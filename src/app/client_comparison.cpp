// Comparing two states of a client table by table, holding one pair of tables at a time.
//
// A table whose files are byte for byte the same in both states is skipped after reading its
// record count from the header. Otherwise both tables are opened straight from their files
// (not through a session, which would keep them loaded), their records matched by INTNR, and
// only records whose bytes differ are decoded into texts.

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "app/change_relay.h"
#include "app/preview.h"
#include "core/text_case.h"
#include "data/field_text.h"
#include "paradox/header.h"
#include "paradox/table.h"
#include "platform/path.h"

namespace kelmora::app {

// Each entry is packed as the name's length (two bytes), the text's length (four bytes), the
// name and the text: the words look up several fields of each of hundreds of thousands of
// changes, and a lookup steps from name to name by their lengths without reading the texts.
namespace {

constexpr std::size_t kEntryHead = 6;

std::size_t lengthAt(const std::string& packed, std::size_t at, int bytes) {
    std::size_t n = 0;
    for (int i = bytes - 1; i >= 0; --i)
        n = (n << 8) | static_cast<unsigned char>(packed[at + static_cast<std::size_t>(i)]);
    return n;
}

void putLength(char* at, std::size_t n, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
}

}  // namespace

void FieldTexts::add(std::string_view field, std::string_view text) {
    char head[kEntryHead];
    putLength(head, field.size(), 2);
    putLength(head + 2, text.size(), 4);
    packed_.append(head, kEntryHead).append(field).append(text);
    ++count_;
}

FieldTexts::Entry FieldTexts::Iterator::operator*() const {
    const std::string_view all(*packed_);
    const std::size_t nameLength = lengthAt(*packed_, at_, 2);
    const std::size_t textLength = lengthAt(*packed_, at_ + 2, 4);
    return {all.substr(at_ + kEntryHead, nameLength),
            all.substr(at_ + kEntryHead + nameLength, textLength)};
}

FieldTexts::Iterator& FieldTexts::Iterator::operator++() {
    at_ += kEntryHead + lengthAt(*packed_, at_, 2) + lengthAt(*packed_, at_ + 2, 4);
    return *this;
}

FieldTexts::Entry FieldTexts::operator[](std::size_t i) const {
    auto it = begin();
    for (; i > 0; --i) ++it;
    return *it;
}

std::optional<std::string_view> FieldTexts::find(std::string_view field) const {
    // Names of another length are passed over before any letter is compared.
    const std::string_view all(packed_);
    for (std::size_t at = 0; at < packed_.size();) {
        const std::size_t nameLength = lengthAt(packed_, at, 2);
        const std::size_t textLength = lengthAt(packed_, at + 2, 4);
        const std::size_t name = at + kEntryHead;
        // Most callers spell a name as the table does: compared as it is before letter case.
        const std::string_view candidate = all.substr(name, nameLength);
        if (nameLength == field.size() &&
            (candidate == field || equalsIgnoringCase(candidate, field)))
            return all.substr(name + nameLength, textLength);
        at = name + nameLength + textLength;
    }
    return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> FieldTexts::pairs() const {
    std::vector<std::pair<std::string, std::string>> all;
    for (const auto& [f, v] : *this) all.emplace_back(f, v);
    return all;
}

std::string RecordChange::field(const std::string& name) const {
    return std::string(values.find(name).value_or(std::string_view()));
}

bool RecordChange::changed(const std::string& name) const {
    return before.find(name).has_value();
}

std::string RecordChange::old(const std::string& name) const {
    return std::string(before.find(name).value_or(std::string_view()));
}

namespace {

constexpr std::size_t kChunk = 1 << 20;

bool isTable(const std::string& name) {
    return name.size() > 3 && equalsIgnoringCase(name.substr(name.size() - 3), ".DB");
}

// A directory's file names by their lower-case spelling.
using Names = std::map<std::string, std::string>;

Result<Names> namesIn(platform::FileSystem& fs, const std::string& dir) {
    KELMORA_ASSIGN_OR_RETURN(const auto listed, fs.list(dir));
    Names names;
    for (const auto& name : listed) names[lowerCase(name)] = name;
    return names;
}

// The path of the family file of `dbName` with `extension` in `dir`, "" when it is not there.
std::string familyFile(const Names& names, const std::string& dir, const std::string& dbName,
                       const char* extension) {
    auto found = names.find(lowerCase(dbName.substr(0, dbName.size() - 3) + extension));
    return found == names.end() ? std::string() : platform::joinPath(dir, found->second);
}

// Whether two files hold the same bytes ("" is a file that is not there; two of them are the
// same). `header` gets the first chunk of `a`, where a table's header lies.
Result<bool> sameBytes(platform::FileSystem& fs, const std::string& a, const std::string& b,
                       std::vector<std::uint8_t>* header = nullptr) {
    if (a.empty() || b.empty()) return a.empty() == b.empty();
    KELMORA_ASSIGN_OR_RETURN(auto fileA, fs.open(a, platform::OpenMode::Read));
    KELMORA_ASSIGN_OR_RETURN(auto fileB, fs.open(b, platform::OpenMode::Read));
    KELMORA_ASSIGN_OR_RETURN(const std::uint64_t size, fileA->size());
    KELMORA_ASSIGN_OR_RETURN(const std::uint64_t sizeB, fileB->size());
    if (size != sizeB) return false;
    std::vector<std::uint8_t> bufA, bufB;
    for (std::uint64_t at = 0; at < size; at += kChunk) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, size - at));
        bufA.resize(n);
        bufB.resize(n);
        KELMORA_RETURN_IF_ERROR(fileA->readAt(at, bufA));
        KELMORA_RETURN_IF_ERROR(fileB->readAt(at, bufB));
        if (header && at == 0) *header = bufA;
        if (bufA != bufB) return false;
    }
    return true;
}

// The records of a table by number (INTNR, else the first field), ascending; records without
// a number get -1, -2, ... in the table's order. Of two records with one number the later
// counts, as for the run's own lookups.
std::vector<std::pair<std::int64_t, std::size_t>> numbered(const paradox::Table& table) {
    int numberField = table.fieldIndex("INTNR");
    if (numberField < 0) numberField = 0;
    std::vector<std::pair<std::int64_t, std::size_t>> rows;
    const std::size_t count = table.recordCount();
    rows.reserve(count);
    std::int64_t unnumbered = -1;
    for (std::size_t row = 0; row < count; ++row) {
        auto key = table.value(row, numberField);
        std::int64_t number = unnumbered--;
        if (key.isOk() && key.value().is<std::int64_t>())
            number = key.value().as<std::int64_t>();
        else if (key.isOk() && key.value().is<double>())
            number = static_cast<std::int64_t>(key.value().as<double>());
        rows.push_back({number, row});
    }
    // Tables keyed on their number come in its order already. The others are read out of
    // their order: they are then held whole.
    const auto byNumber = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (!std::is_sorted(rows.begin(), rows.end(), byNumber)) {
        std::stable_sort(rows.begin(), rows.end(), byNumber);
        table.holdEverything();
    }
    // Keep the last of equal numbers.
    std::vector<std::pair<std::int64_t, std::size_t>> unique;
    unique.reserve(rows.size());
    for (const auto& r : rows) {
        if (!unique.empty() && unique.back().first == r.first)
            unique.back() = r;
        else
            unique.push_back(r);
    }
    return unique;
}

// The text of a field; an unreadable value (a damaged memo) reads as blank.
std::string textOf(const paradox::Table& table, std::size_t row, std::size_t field) {
    auto v = table.value(row, static_cast<int>(field));
    return v.isOk() ? data::valueAsText(v.value()) : std::string();
}

// A record's values as texts, of the fields in `which` (the others stay blank).
std::vector<std::string> texts(const paradox::Table& table, std::size_t row,
                               const std::vector<bool>& which) {
    std::vector<std::string> out(table.fields().size());
    for (std::size_t f = 0; f < out.size(); ++f)
        if (which[f]) out[f] = textOf(table, row, f);
    return out;
}

bool sameLayout(const paradox::Table& a, const paradox::Table& b) {
    const auto& fa = a.fields();
    const auto& fb = b.fields();
    if (a.header().recordSize != b.header().recordSize || fa.size() != fb.size()) return false;
    for (std::size_t i = 0; i < fa.size(); ++i)
        if (fa[i].type != fb[i].type || fa[i].size != fb[i].size || paradox::isBlobType(fa[i].type))
            return false;  // a memo's bytes may stay while its text changes
    return true;
}

class TableComparer {
  public:
    TableComparer(const std::string& name, const std::vector<std::string>& ignored,
                  std::vector<TableSummary>& tables, const ChangeSink& sink,
                  const FieldWish& wanted)
        : name_(name),
          ignored_(ignored),
          tables_(tables),
          sink_(sink),
          wanted_(wanted),
          summary_{name} {}

    void compare(const paradox::Table& before, const paradox::Table& after) {
        const auto old = numbered(before);
        const auto now = numbered(after);
        const bool raw = sameLayout(before, after);
        const auto recordSize = static_cast<std::size_t>(after.header().recordSize);
        std::vector<bool> matched(old.size(), false);
        std::size_t o = 0;
        for (const auto& [number, row] : now) {
            while (o < old.size() && old[o].first < number) ++o;
            if (o == old.size() || old[o].first != number) {
                appended(after, row, number);
                continue;
            }
            matched[o] = true;
            const std::size_t oldRow = old[o].second;
            if (raw && std::equal(after.data().record(row), after.data().record(row) + recordSize,
                                  before.data().record(oldRow))) {
                ++summary_.left;
                continue;
            }
            changed(before, oldRow, after, row, number, raw);
        }
        for (std::size_t i = 0; i < old.size(); ++i)
            if (!matched[i]) removed(before, old[i].second, old[i].first);
    }

    void appendedOnly(const paradox::Table& after) {
        for (const auto& [number, row] : numbered(after)) appended(after, row, number);
    }

    void unchanged(std::uint32_t records) { summary_.left = static_cast<int>(records); }

    // Removed records follow the table's other changes.
    void finish() {
        tables_.push_back(summary_);
        for (auto& r : removed_) sink_(std::move(r));
    }

  private:
    // Per field of a table: whether it is left out of the comparison, whether the receiver
    // reads it, and whether an appended record's text of it is needed (either of the two: its
    // values, and the run-time fields it stamps); worked out once per table, not per value.
    struct FieldRoles {
        std::vector<bool> ignored, wanted, decoded;
    };
    const FieldRoles& roles(const paradox::Table& table) {
        auto [found, added] = rolesByTable_.try_emplace(&table);
        if (added) {
            FieldRoles& r = found->second;
            for (const auto& field : table.fields()) {
                const bool ignored = std::any_of(
                    ignored_.begin(), ignored_.end(),
                    [&](const std::string& i) { return equalsIgnoringCase(i, field.name); });
                const bool wanted = !wanted_ || wanted_(name_, field.name);
                r.ignored.push_back(ignored);
                r.wanted.push_back(wanted);
                r.decoded.push_back(ignored || wanted);
            }
        }
        return found->second;
    }
    // A record's values as the lines show them; an ignored field (the time of day a run
    // writes) is left out, as the real run will write another.
    FieldTexts whole(const paradox::Table& table, const std::vector<std::string>& t) {
        FieldTexts values;
        const FieldRoles& r = roles(table);
        for (std::size_t f = 0; f < t.size(); ++f)
            if (!t[f].empty() && !r.ignored[f] && r.wanted[f])
                values.add(table.fields()[f].name, t[f]);
        return values;
    }
    std::vector<std::string> stamped(const paradox::Table& table,
                                     const std::vector<std::string>& t) {
        std::vector<std::string> fields;
        const auto& ignored = roles(table).ignored;
        for (std::size_t f = 0; f < t.size(); ++f)
            if (!t[f].empty() && ignored[f]) fields.push_back(table.fields()[f].name);
        return fields;
    }
    void appended(const paradox::Table& after, std::size_t row, std::int64_t number) {
        ++summary_.appended;
        const auto t = texts(after, row, roles(after).decoded);
        sink_(
            {name_, RecordChange::Kind::Appended, number, whole(after, t), {}, stamped(after, t)});
    }
    void removed(const paradox::Table& before, std::size_t row, std::int64_t number) {
        ++summary_.removed;
        removed_.push_back({name_,
                            RecordChange::Kind::Removed,
                            number,
                            whole(before, texts(before, row, roles(before).wanted)),
                            {},
                            {}});
    }
    // `raw`: both tables have the same layout, so that a field whose bytes are the same has
    // the same text and need not be decoded on the old side.
    void changed(const paradox::Table& before, std::size_t oldRow, const paradox::Table& after,
                 std::size_t row, std::int64_t number, bool raw) {
        const auto& fields = after.fields();
        const FieldRoles& r = roles(after);
        const auto& ignored = r.ignored;
        // The new texts as they are needed: of the fields that differ, and of the others the
        // receiver reads.
        std::vector<std::string> now(fields.size());
        std::vector<bool> decoded(fields.size(), false);
        auto nowText = [&](std::size_t f) -> const std::string& {
            if (!decoded[f]) {
                now[f] = textOf(after, row, f);
                decoded[f] = true;
            }
            return now[f];
        };
        const std::uint8_t* newBytes = after.data().record(row);
        const std::uint8_t* oldBytes = before.data().record(oldRow);
        RecordChange change{name_, RecordChange::Kind::Changed, number, {}, {}, {}};
        std::vector<bool> told(now.size(), false);
        bool differs = false;
        const std::size_t common = std::min(now.size(), before.fields().size());
        for (std::size_t f = 0; f < common; ++f) {
            if (raw && std::equal(newBytes + fields[f].offset,
                                  newBytes + fields[f].offset + fields[f].size,
                                  oldBytes + fields[f].offset))
                continue;
            auto oldValue = before.value(oldRow, static_cast<int>(f));
            const std::string old = oldValue.isOk() ? data::valueAsText(oldValue.value()) : "";
            if (nowText(f) == old) continue;
            if (ignored[f]) {
                change.runTimeFields.push_back(fields[f].name);
                continue;
            }
            differs = true;
            told[f] = true;
            change.before.add(fields[f].name, old);
            change.values.add(fields[f].name, now[f]);
        }
        if (!differs) {
            ++summary_.left;
            return;
        }
        // The record's other values help to read the change (whose stay, whose level).
        for (std::size_t f = 0; f < now.size(); ++f)
            if (!told[f] && !ignored[f] && r.wanted[f] && !nowText(f).empty())
                change.values.add(fields[f].name, now[f]);
        ++summary_.changed;
        sink_(std::move(change));
    }

    const std::string& name_;
    const std::vector<std::string>& ignored_;
    std::vector<TableSummary>& tables_;
    const ChangeSink& sink_;
    const FieldWish& wanted_;
    TableSummary summary_;
    std::vector<RecordChange> removed_;
    std::map<const paradox::Table*, FieldRoles> rolesByTable_;
};

}  // namespace

Result<Comparison> compareClients(platform::FileSystem& fs, const std::string& tablePassword,
                                  const std::string& beforeDir, const std::string& afterDir,
                                  const std::vector<std::string>& ignored) {
    Comparison result;
    KELMORA_ASSIGN_OR_RETURN(
        result.tables,
        compareClients(fs, tablePassword, beforeDir, afterDir, ignored, [&](RecordChange&& change) {
            result.changes.push_back(std::move(change));
        }));
    return result;
}

Result<std::vector<TableSummary>> compareClients(platform::FileSystem& fs,
                                                 const std::string& tablePassword,
                                                 const std::string& beforeDir,
                                                 const std::string& afterDir,
                                                 const std::vector<std::string>& ignored,
                                                 const ChangeSink& each, const FieldWish& wanted) {
    std::vector<TableSummary> tables;
    // The receiver takes the changes on a thread of its own while the next are found; every
    // change has reached it when this returns, also on an error.
    ChangeRelay relay(each);
    const ChangeSink relayed = [&relay](RecordChange&& change) { relay.add(std::move(change)); };
    KELMORA_ASSIGN_OR_RETURN(const auto listed, fs.list(afterDir));
    const std::set<std::string> names(listed.begin(), listed.end());  // in name order
    KELMORA_ASSIGN_OR_RETURN(const Names afterNames, namesIn(fs, afterDir));
    KELMORA_ASSIGN_OR_RETURN(const Names beforeNames, namesIn(fs, beforeDir));
    // The state after (the scratch copy, which nothing else writes) is read in the order of
    // its records, a few MiB at a time, beside the state before; that one, the client's own
    // tables, is read whole when opened, as another program may write them meanwhile.
    const paradox::OpenOptions options{tablePassword, ""};
    paradox::OpenOptions afterOptions = options;
    afterOptions.heldSegments = 8;
    for (const auto& name : names) {
        if (!isTable(name)) continue;
        TableComparer comparer(name, ignored, tables, relayed, wanted);
        const std::string afterPath = platform::joinPath(afterDir, name);
        auto spelt = beforeNames.find(lowerCase(name));
        if (spelt == beforeNames.end()) {
            KELMORA_ASSIGN_OR_RETURN(auto after, paradox::Table::open(fs, afterPath, afterOptions));
            comparer.appendedOnly(*after);
            KELMORA_RETURN_IF_ERROR(after->data().readBackFailure());
            comparer.finish();
            continue;
        }
        const std::string beforePath = platform::joinPath(beforeDir, spelt->second);
        std::vector<std::uint8_t> header;
        KELMORA_ASSIGN_OR_RETURN(const bool sameTable,
                                 sameBytes(fs, afterPath, beforePath, &header));
        if (sameTable) {
            KELMORA_ASSIGN_OR_RETURN(
                const bool sameMemos,
                sameBytes(fs, familyFile(afterNames, afterDir, name, ".MB"),
                          familyFile(beforeNames, beforeDir, spelt->second, ".MB")));
            if (sameMemos) {
                KELMORA_ASSIGN_OR_RETURN(const auto parsed, paradox::parseHeader(header, name));
                comparer.unchanged(parsed.records);
                comparer.finish();
                continue;
            }
        }
        KELMORA_ASSIGN_OR_RETURN(auto before, paradox::Table::open(fs, beforePath, options));
        KELMORA_ASSIGN_OR_RETURN(auto after, paradox::Table::open(fs, afterPath, afterOptions));
        comparer.compare(*before, *after);
        // A block read again that could not be read would have compared as blank.
        KELMORA_RETURN_IF_ERROR(after->data().readBackFailure());
        comparer.finish();
    }
    relay.finish();
    return tables;
}

}  // namespace kelmora::app
