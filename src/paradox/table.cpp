/*
 * Opens a table's .DB together with its family (primary .PX, secondary .X/.Y pairs, .MB blob
 * file), reads values, finds records by key, and appends or updates records while keeping every
 * family file in step. open loads the data file, checks the file type and password, picks the code
 * page and builds the key order. Every write first calls beginWrite, which refuses unless the
 * whole family is consistent and writable, rebuilds a missing primary index, prepares each
 * secondary index and raises the change counters once per session. encode then builds the record
 * bytes, the data file stores them and reports block events, and afterChange and the secondary
 * indexes follow. A failure after bytes may have changed is kept in broken_ and returned by every
 * later write and flush.
 */
#include "paradox/table.h"

#include <cctype>
#include <cstring>

#include "core/text_case.h"
#include "paradox/bytes.h"
#include "paradox/cipher.h"
#include "paradox/field_codec.h"
#include "paradox/wording.h"
#include "platform/local_time.h"

namespace kelmora::paradox {
namespace {

// The update time at 0x60 keeps the encoding the file already uses (DOS packed or Unix).
std::uint32_t updateTimeLike(std::uint32_t old) {
    // The current time is read once and is either returned as is (Unix) or packed into DOS fields
    // below.
    const std::time_t t = platform::currentTime();
    // The old value counts as DOS packed only if its year field (bits 25 and up, plus 1980) lies
    // in 1985..2107, its month field (bits 21..24) lies in 1..12, and it is below 0x30000000. For
    // example, a year field of 44 means 2024. Anything else, zero included, is taken as Unix time.
    const bool dos = old != 0 && ((old >> 25) + 1980) >= 1985 && ((old >> 25) + 1980) <= 2107 &&
                     ((old >> 21) & 0x0F) >= 1 && ((old >> 21) & 0x0F) <= 12 && old < 0x30000000u;
    // A non-DOS stamp is replaced by the Unix seconds truncated to 32 bits.
    if (!dos) return static_cast<std::uint32_t>(t);
    const std::tm tm = platform::localCalendarTime(t);
    // Packs local time the DOS way: year since 1980, month 1..12, day, hour, minute, and seconds
    // halved, since only five bits are left for them.
    return (static_cast<std::uint32_t>(tm.tm_year - 80) << 25) |
           (static_cast<std::uint32_t>(tm.tm_mon + 1) << 21) |
           (static_cast<std::uint32_t>(tm.tm_mday) << 16) |
           (static_cast<std::uint32_t>(tm.tm_hour) << 11) |
           (static_cast<std::uint32_t>(tm.tm_min) << 5) | static_cast<std::uint32_t>(tm.tm_sec / 2);
}

}  // namespace

// An explicit code page number in the header wins. Without one, the sort name picks the code page,
// and CP437 is the fallback.
std::string codePageNameFor(const Header& h) {
    if (h.codePage != 0) return CodePage::nameForNumber(h.codePage);
    if (equalsIgnoringCase(h.sortName, "BLROM800")) return "HP-ROMAN8";
    return "CP437";
}

// Runs only when combined writes are still buffered in an open write session that has not broken,
// because only then can data still be waiting.
Table::~Table() {
    // Callers flush and report; this only keeps changes from being dropped when a caller
    // forgot to (a failure here has no one left to tell).
    if (combining_ && writing_ && broken_.isOk()) (void)flush();
}

Result<std::unique_ptr<Table>> Table::open(platform::FileSystem& fs, const std::string& dbPath,
                                           const OpenOptions& options) {
    // The table is filled step by step; any early return destroys it before writing_ was ever set,
    // so the destructor flushes nothing.
    std::unique_ptr<Table> t(new Table());
    t->fs_ = &fs;
    KELMORA_ASSIGN_OR_RETURN(t->data_, DataFile::load(fs, dbPath, options.heldSegments));
    const Header& h = t->data_->header();
    if (!h.isTable())
        return Status::corrupt(t->displayName() + ": Kopf, Position " +
                               hexPosition(hdr::kFileType) + ": Dateityp " +
                               std::to_string(static_cast<int>(h.fileType)) + " ist keine Tabelle");
    // An unencrypted header (key 0) accepts any password; otherwise the key derived from the given
    // password must match exactly.
    if (h.encryptionKey != 0 && passwordKey(options.password) != h.encryptionKey)
        return Status::wrongPassword(t->displayName() +
                                     ": die Tabelle ist mit einem anderen als dem eingestellten "
                                     "Kennwort geschützt");
    const std::string cpName =
        options.codePageOverride.empty() ? codePageNameFor(h) : options.codePageOverride;
    auto cp = CodePage::open(cpName);
    // The message names the header position only when the name came from the header, because a bad
    // override is the caller's spelling.
    if (!cp.isOk()) {
        // The header's code page word (0x6A) may be damaged, or the override misspelt.
        if (!options.codePageOverride.empty())
            return Status::unsupported(t->displayName() + ": die Codepage " + cpName +
                                       " wird nicht unterstützt");
        return Status::unsupported(t->displayName() + ": Kopf, Position " +
                                   hexPosition(hdr::kCodePage) + ": die Codepage " + cpName +
                                   " wird nicht unterstützt");
    }
    t->cp_ = std::move(cp).value();
    t->fields_ = h.fields;
    // Field names are stored in the table's code page and are decoded once here, so every later
    // lookup and message uses text.
    for (auto& f : t->fields_) f.name = t->cp_->decode(f.name);
    for (std::size_t i = 0; i < t->fields_.size(); ++i) {
        // emplace keeps an existing entry, so when two names fold to the same lower case, the
        // lower field index is the one found.
        t->fieldByLowerName_.emplace(lowerCase(t->fields_[i].name),
                                     static_cast<int>(i));  // the first of equal names wins
    }
    KELMORA_ASSIGN_OR_RETURN(t->family_, findTableFamily(fs, dbPath));

    bool hasBlobs = false;
    for (const auto& f : t->fields_) hasBlobs = hasBlobs || isBlobType(f.type);
    // A missing or unreadable .MB does not stop opening. Its status is kept in blobStatus_ and
    // reported only when a value needs the file (value) or a write is attempted (beginWrite,
    // checkWritable).
    if (hasBlobs) {
        if (t->family_.mb.empty()) {
            t->blobStatus_ =
                Status::notFound(t->displayName() + ": die Memo-/Blob-Datei (.MB) fehlt");
        } else {
            auto mb = BlobFile::open(fs, t->family_.mb, h.encryptionKey);
            if (mb.isOk())
                t->blobs_ = std::move(mb).value();
            else
                t->blobStatus_ = mb.status();
        }
    }
    if (h.keyFields > 0) {
        // The key fields are the leading fields, so more key fields than fields is corrupt.
        if (h.keyFields > h.numFields)
            return Status::corrupt(t->displayName() + ": Kopf, Position " +
                                   hexPosition(hdr::kKeyFields) + ": " +
                                   std::to_string(h.keyFields) + " Schlüsselfelder, aber nur " +
                                   counted(h.numFields, "Feld", "Felder"));
        const bool caseInsensitive = false;
        // The key order compares the first keyFields fields with the collation of the table's sort
        // driver. It is case sensitive here, and the same order is used for lookups, inserts and
        // the order check in beginWrite.
        t->keyOrder_.emplace(h.fields, h.keyFields,
                             Collation::forDriver(h.sortName, h.sortCode, t->cp_, caseInsensitive));
    }
    return t;
}

// Returns -1 when neither an exact nor a case-folded name matches.
int Table::fieldIndex(const std::string& name) const {
    // Most callers spell a name as the table does: that needs no case folding, and a scan of
    // the few names beats hashing.
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].name == name) return static_cast<int>(i);
    auto it = fieldByLowerName_.find(lowerCase(name));
    return it == fieldByLowerName_.end() ? -1 : it->second;
}

Result<Value> Table::value(std::size_t row, int field) const {
    const FieldDef& f = fields_[static_cast<std::size_t>(field)];
    const std::uint8_t* p = data_->record(row) + f.offset;
    // The read-back failure is checked after record(row), so a block that failed to load is
    // reported instead of decoded.
    KELMORA_RETURN_IF_ERROR(data_->readBackFailure());
    if (!isBlobType(f.type)) return decodeField(f, p, *cp_);
    const BlobPointer ptr = decodeBlobPointer(f, p);
    // A blob pointer with length 0 stands for an empty field and gives a null Value.
    if (ptr.length == 0) return Value();
    // The first size-10 bytes of a blob field hold the start of the value. A value no longer than
    // that lives in the record alone; for example, in a 20-byte field a 7-byte memo needs no .MB
    // read, and a 25-byte one does.
    const std::size_t leader = static_cast<std::size_t>(f.size - 10);
    Bytes bytes;
    if (ptr.length <= leader) {
        bytes.assign(p, p + ptr.length);
    } else {
        if (!blobs_)
            return blobStatus_.withContext(displayName() + ": Satz " + std::to_string(row + 1) +
                                           ", Feld \"" + f.name + "\"");
        auto r = blobs_->read(ptr);
        if (!r.isOk())
            return r.status().withContext(displayName() + ": Satz " + std::to_string(row + 1) +
                                          ", Feld \"" + f.name + "\"");
        bytes = std::move(r).value();
    }
    // Graphic values carry an 8-byte prefix in the file (a kind word and the length of the
    // rest) that is not part of the picture; OLE values keep theirs, as other readers do.
    if (f.type == FieldType::Graphic && bytes.size() >= 8 &&
        le32(bytes.data() + 4) == bytes.size() - 8)
        bytes.erase(bytes.begin(), bytes.begin() + 8);
    // Memo bytes are decoded as text in the table's code page; every other blob type is returned
    // as raw bytes.
    if (f.type == FieldType::Memo)
        return Value(cp_->decode(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
    return Value(std::move(bytes));
}

// Stops at the first field that fails and returns only that failure.
Result<std::vector<Value>> Table::record(std::size_t row) const {
    std::vector<Value> values;
    values.reserve(fields_.size());
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        KELMORA_ASSIGN_OR_RETURN(Value v, value(row, static_cast<int>(i)));
        values.push_back(std::move(v));
    }
    return values;
}

Result<std::optional<std::size_t>> Table::findByKey(const std::vector<Value>& key) const {
    if (!keyOrder_)
        return Status::invalidArgument(displayName() + ": die Tabelle hat keinen Primärschlüssel");
    // The probe is a zeroed record in which only the key fields are encoded. Values beyond the key
    // field count are ignored, and key fields without a value stay zero bytes.
    std::vector<std::uint8_t> probe(static_cast<std::size_t>(header().recordSize), 0);
    for (std::size_t i = 0; i < key.size() && i < static_cast<std::size_t>(header().keyFields); ++i)
        KELMORA_RETURN_IF_ERROR(
            encodeField(fields_[i], key[i], *cp_, probe.data() + fields_[i].offset)
                .withContext(displayName()));
    auto less = [this](const std::uint8_t* a, const std::uint8_t* b) {
        return keyOrder_->less(a, b);
    };
    // The row from lowerBound is a hit only if its key compares equal to the probe; otherwise no
    // row is returned, which is not an error.
    const std::size_t row = data_->lowerBound(probe.data(), less);
    if (row < recordCount() && keyOrder_->compare(data_->record(row), probe.data()) == 0)
        return std::optional<std::size_t>(row);
    return std::optional<std::size_t>();
}

// ---------------------------------------------------------------- writing

Status Table::beginWrite() {
    // Once a write has failed, the table refuses every further write with that first failure.
    if (!broken_.isOk()) return broken_;
    if (writing_) return Status::ok();
    const Header& h = data_->header();
    auto refuse = [&](const std::string& why) {
        return Status::unsupported(displayName() + ": nicht geschrieben: " + why);
    };
    // Every check up to data_->beginWrite only reads, so a refusal here leaves all files
    // untouched.
    if (!data_->problems().empty())
        return refuse(data_->problems().front() +
                      "; die Tabelle muss zuerst repariert werden (kelmora-cli repair)");
    if (h.raw[hdr::kWriteProtected] != 0)
        return refuse("die Tabelle ist schreibgeschützt (Kopf, Position " +
                      hexPosition(hdr::kWriteProtected) + ")");
    if (h.raw[hdr::kModified1] || h.raw[hdr::kModified2])
        return refuse("laut Kopf (Position " + hexPosition(hdr::kModified1) + "/" +
                      hexPosition(hdr::kModified2) + ") muss sie neu aufgebaut werden");
    for (const auto& f : fields_)
        if (isBlobType(f.type) && !blobs_) return refuse(blobStatus_.message());
    // Opening the .DB for writing changes nothing; it comes before any index is rebuilt.
    KELMORA_RETURN_IF_ERROR(data_->beginWrite(*fs_));

    // A stored order that differs from the computed one would make lowerBound and insertSorted
    // place records wrongly. The write is refused, naming the first out-of-order pair by 1-based
    // record numbers.
    if (keyOrder_) {
        // The stored records must already be in the order this program computes.
        for (std::size_t i = 1; i < recordCount(); ++i)
            if (keyOrder_->compare(data_->record(i - 1), data_->record(i)) >= 0)
                return refuse("die Sätze " + std::to_string(i) + " und " + std::to_string(i + 1) +
                              " stehen nicht in der Schlüsselreihenfolge, die dieses Programm "
                              "für den Sprachtreiber \"" +
                              h.sortName + "\" berechnet");
        Status pxStatus = Status::notFound(displayName() + ": Primärindex (.PX) fehlt");
        if (!family_.px.empty()) {
            auto px = IndexTree::load(*fs_, family_.px, *data_);
            if (px.isOk()) primary_ = std::move(px).value();
            pxStatus = px.isOk() ? Status::ok() : px.status();
        }
        // The rebuilt .PX reuses the old file's header when it can be read, so its settings are
        // kept; otherwise a new header is made from the table's.
        if (!primary_) {
            // A missing or inconsistent primary index is rebuilt from the table.
            Header pxHeader;
            auto old =
                family_.px.empty()
                    ? Result<Header>(Status::notFound(displayName() + ": Primärindex (.PX) fehlt"))
                    : IndexTree::readHeader(*fs_, family_.px);
            if (old.isOk())
                pxHeader = std::move(old).value();
            else
                pxHeader = makeIndexHeader(h, FileType::PrimaryIndex);
            // A table with no .PX gets one at the family's path for that extension.
            if (family_.px.empty()) family_.px = family_.pathFor("PX");
            KELMORA_ASSIGN_OR_RETURN(primary_, IndexTree::build(pxHeader, family_.px, *data_));
            KELMORA_RETURN_IF_ERROR(primary_->writeWhole(*fs_));
        }
    }
    // Each secondary index is loaded and checked against the table here. prepareForWrite rebuilds
    // a stale one, and an index whose order cannot be reproduced refuses the whole write.
    for (const auto& pair : family_.secondary) {
        KELMORA_ASSIGN_OR_RETURN(auto si, SecondaryIndex::load(*fs_, pair.x, pair.y, *data_, cp_));
        Status prepared = si->prepareForWrite(*fs_, *data_);
        if (!prepared.isOk())
            return refuse(prepared.message() +
                          ". Bitte die Indizes der Tabelle mit dem Reparaturprogramm der Suite "
                          "neu aufbauen oder diesen Index entfernen und es dann erneut versuchen");
        secondary_.push_back(std::move(si));
    }
    // Every file of the family is open for writing before the first byte changes: a file
    // that cannot be written refuses the write while the table is still as it was.
    if (primary_) KELMORA_RETURN_IF_ERROR(primary_->openForWrite(*fs_));
    if (blobs_) KELMORA_RETURN_IF_ERROR(blobs_->openForWrite());

    // Change counters: the table's goes up once per write session; the primary index keeps
    // the relation to it that it had, and the secondary indexes copy the primary's.
    Header& wh = data_->header();
    // The counter is one byte and wraps: 255 becomes 0.
    const int before = wh.raw[hdr::kChangeCount1];
    const int after = (before + 1) & 0xFF;
    wh.raw[hdr::kChangeCount1] = static_cast<std::uint8_t>(after);
    if (wh.hasExtension())
        putLe32(&wh.raw[hdr::kUpdateTime], updateTimeLike(le32(&wh.raw[hdr::kUpdateTime])));
    if (primary_) {
        // delta is the primary's counter minus the table's old one, so both advance by one. For
        // example, with before 254 and a primary counter of 3, delta is -251, and the new value is
        // (255-251)&0xFF = 4.
        const int delta = primary_->header().raw[hdr::kIndexCounter] - before;
        primary_->setCounter((after + delta) & 0xFF);
        for (auto& si : secondary_) si->setCounter((after + delta) & 0xFF);
    }
    // writing_ is set only after every step succeeded, so a refused beginWrite is tried again in
    // full on the next write.
    writing_ = true;
    return applyCombining();
}

// Only tests whether each family file opens read-write and changes nothing. A .Y is tested only if
// it exists, because a missing one is not needed for this.
Status Table::checkWritable() const {
    std::vector<std::string> files = {family_.db};
    if (!family_.px.empty()) files.push_back(family_.px);
    if (!family_.mb.empty()) files.push_back(family_.mb);
    for (const auto& pair : family_.secondary) {
        files.push_back(pair.x);
        if (fs_->exists(pair.y)) files.push_back(pair.y);
    }
    for (const auto& f : fields_)
        if (isBlobType(f.type) && !blobs_)
            // The reason names the table and the .MB already.
            return Status::unsupported(blobStatus_.message().empty()
                                           ? displayName() +
                                                 ": die Memo-/Blob-Datei (.MB) fehlt "
                                                 "oder ist unlesbar"
                                           : blobStatus_.message());
    for (const auto& path : files) {
        auto file = fs_->open(path, platform::OpenMode::ReadWrite);
        if (!file.isOk())
            return Status::error("Die Datei " + path +
                                 " kann nicht zum Schreiben geöffnet werden (" +
                                 file.status().message() + ").");
    }
    return Status::ok();
}

// Hands the current combining_ flag to the data file and to every index; switching it off makes
// each of them flush.
Status Table::applyCombining() {
    KELMORA_RETURN_IF_ERROR(data_->combineWrites(combining_));
    if (primary_) KELMORA_RETURN_IF_ERROR(primary_->combineWrites(*fs_, combining_));
    for (auto& si : secondary_) KELMORA_RETURN_IF_ERROR(si->combineWrites(*fs_, combining_));
    return Status::ok();
}

// Before writing begins only the flag is stored; beginWrite applies it as its last step.
Status Table::combineWrites(bool on) {
    combining_ = on;
    if (!writing_) return Status::ok();  // applied when writing begins
    if (!broken_.isOk()) return broken_;
    Status s = applyCombining();
    if (!s.isOk()) broken_ = s;
    return s;
}

// Makes the data file, the primary index, the secondary indexes and then the .MB durable, in that
// order, stopping at the first failure.
Status Table::sync() {
    if (!writing_) return Status::ok();
    KELMORA_RETURN_IF_ERROR(data_->sync(*fs_));
    if (primary_) KELMORA_RETURN_IF_ERROR(primary_->sync(*fs_));
    for (auto& si : secondary_) KELMORA_RETURN_IF_ERROR(si->sync(*fs_));
    if (blobs_) KELMORA_RETURN_IF_ERROR(blobs_->sync());
    return Status::ok();
}

// After this, beginWrite, combineWrites and flush all return the given reason.
void Table::abandon(const std::string& why) {
    broken_ = Status::error(displayName() + ": " + why);
}

// Flushes the data file first and checks its read-back before the indexes, so no index reaching
// disk describes blocks that failed. The first failure stops the rest and marks the table broken.
Status Table::flush() {
    if (!writing_) return Status::ok();
    if (!broken_.isOk()) return broken_;
    Status s = data_->flush();
    if (s.isOk()) s = data_->readBackFailure();
    if (s.isOk() && primary_) s = primary_->flush(*fs_);
    for (auto& si : secondary_) {
        if (!s.isOk()) break;
        s = si->flush(*fs_);
    }
    if (!s.isOk()) broken_ = s;
    return s;
}

// Builds a record from base and one optional value per field (null pointer: keep the base bytes).
// appending decides whether AutoInc fields are numbered.
Result<std::vector<std::uint8_t>> Table::encode(const std::vector<std::uint8_t>& base,
                                                const std::vector<const Value*>& values,
                                                bool appending) {
    std::vector<std::uint8_t> rec = base;
    Header& h = data_->header();
    // Plain fields first: a value that does not fit must fail before any blob is written.
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const FieldDef& f = fields_[i];
        if (!values[i] || isBlobType(f.type)) continue;
        KELMORA_RETURN_IF_ERROR(
            encodeField(f, *values[i], *cp_, rec.data() + f.offset).withContext(displayName()));
    }
    // Only appends number AutoInc fields. With no value or a null one, the field gets the header
    // counter plus one (41 becomes 42). A given value raises the counter only when the stored
    // number is larger (100 sets it to 100). The header is changed here, so append restores it on
    // failure.
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const FieldDef& f = fields_[i];
        if (f.type != FieldType::AutoInc || !appending) continue;
        const Value* given = values[i];
        if (!given || given->isNull()) {
            const std::uint32_t next = h.autoInc + 1;
            KELMORA_RETURN_IF_ERROR(encodeField(f, Value(static_cast<std::int64_t>(next)), *cp_,
                                                rec.data() + f.offset));
            h.autoInc = next;
        } else {
            // The number as stored: an integral floating value counts as well, or the next
            // numbered record would repeat it.
            const Value stored = decodeField(f, rec.data() + f.offset, *cp_);
            if (stored.is<std::int64_t>() && stored.as<std::int64_t>() > h.autoInc)
                h.autoInc = static_cast<std::uint32_t>(stored.as<std::int64_t>());
        }
    }
    // Blobs are written last, after every plain field and AutoInc field has been encoded, so the
    // .MB grows only for a record that can be built.
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const FieldDef& f = fields_[i];
        if (!values[i] || !isBlobType(f.type)) continue;
        const Value& v = *values[i];
        std::uint8_t* p = rec.data() + f.offset;
        // The field is cleared first, so a null or empty value leaves a zeroed field with a
        // zero-length pointer.
        std::memset(p, 0, static_cast<std::size_t>(f.size));
        if (v.isNull()) continue;
        Bytes bytes;
        if (v.is<std::string>()) {
            auto enc = cp_->encode(v.as<std::string>());
            if (!enc.isOk())
                return Status::invalidArgument(displayName() + ": Feld \"" + f.name +
                                               "\": der Text lässt sich in der Codepage " +
                                               cp_->name() + " nicht darstellen");
            bytes.assign(enc.value().begin(), enc.value().end());
        } else if (v.is<Bytes>()) {
            bytes = v.as<Bytes>();
        } else {
            return Status::invalidArgument(displayName() + ": Feld \"" + f.name +
                                           "\": ein Text oder Bytes werden erwartet");
        }
        if (bytes.empty()) continue;
        // The 8-byte prefix carries the picture's length at offset 4, which is exactly what
        // value() checks before stripping it on read.
        if (f.type == FieldType::Graphic) {
            std::vector<std::uint8_t> prefix(8, 0);
            prefix[0] = 1;
            prefix[3] = 1;
            putLe32(prefix.data() + 4, static_cast<std::uint32_t>(bytes.size()));
            bytes.insert(bytes.begin(), prefix.begin(), prefix.end());
        }
        const std::size_t leader = static_cast<std::size_t>(f.size - 10);
        BlobPointer ptr;
        ptr.length = static_cast<std::uint32_t>(bytes.size());
        // Only a value longer than the leader is written to the .MB. A shorter one keeps the
        // pointer's default location with just its length set.
        if (bytes.size() > leader) {
            KELMORA_ASSIGN_OR_RETURN(ptr, blobs_->write(bytes));
        }
        std::memcpy(p, bytes.data(), std::min(leader, bytes.size()));
        encodeBlobPointer(f, ptr, p);
    }
    return rec;
}

// A keyed table's primary index applies the block events of the change. A table without a primary
// index has nothing to update here.
Status Table::afterChange(const std::vector<BlockEvent>& events) {
    if (!primary_) return Status::ok();
    KELMORA_RETURN_IF_ERROR(primary_->apply(events, *data_));
    // An index made from a block that could not be read back must not reach the disk.
    KELMORA_RETURN_IF_ERROR(data_->readBackFailure());
    return primary_->writeChanges(*fs_);
}

Result<std::size_t> Table::append(const std::vector<Value>& values) {
    KELMORA_RETURN_IF_ERROR(beginWrite());
    // Fewer values than fields is allowed; the remaining fields keep the blank record's zero
    // bytes, apart from AutoInc numbering.
    if (values.size() > fields_.size())
        return Status::invalidArgument(displayName() + ": " +
                                       counted(values.size(), "Wert", "Werte") + " für " +
                                       counted(fields_.size(), "Feld", "Felder"));
    std::vector<const Value*> byField(fields_.size(), nullptr);
    for (std::size_t i = 0; i < values.size(); ++i) byField[i] = &values[i];
    const std::uint32_t autoIncBefore = data_->header().autoInc;
    std::vector<std::uint8_t> blank(static_cast<std::size_t>(header().recordSize), 0);
    auto encoded = encode(blank, byField, true);
    if (!encoded.isOk()) {
        data_->header().autoInc = autoIncBefore;
        return encoded.status();
    }
    const std::vector<std::uint8_t> rec = std::move(encoded).value();
    std::vector<BlockEvent> events;
    RecordPos pos;
    // A keyed table inserts at the record's key position; an unkeyed one appends at the end of the
    // chain.
    if (keyOrder_) {
        auto less = [this](const std::uint8_t* a, const std::uint8_t* b) {
            return keyOrder_->less(a, b);
        };
        // Appending after the last key (numbered records) needs no search for a duplicate.
        const std::size_t n = recordCount();
        // With n == 0 or a key above the last record's, the insert point is n and the duplicate
        // test below cannot match.
        const bool afterLast = n == 0 || keyOrder_->less(data_->record(n - 1), rec.data());
        const std::size_t at = afterLast ? n : data_->lowerBound(rec.data(), less);
        if (at < recordCount() && keyOrder_->compare(data_->record(at), rec.data()) == 0) {
            data_->header().autoInc = autoIncBefore;
            return Status::invalidArgument(displayName() +
                                           ": Schlüsselverletzung: ein Satz mit diesem "
                                           "Primärschlüssel ist schon vorhanden");
        }
        auto inserted = data_->insertSorted(rec, less, events);
        // A failed insert may have changed the file, so it marks the table broken. The
        // duplicate-key refusal above does not, because nothing was written yet.
        if (!inserted.isOk()) return broken_ = inserted.status();
        pos = inserted.value();
    } else {
        auto appended = data_->append(rec, events);
        if (!appended.isOk()) return broken_ = appended.status();
        pos = appended.value();
    }
    Status s = afterChange(events);
    // Secondary indexes get the new record with the block it landed in, only after the primary
    // index succeeded.
    for (auto& si : secondary_) {
        if (!s.isOk()) break;
        s = si->insert(*fs_, rec.data(), pos.block);
    }
    if (!s.isOk()) return broken_ = s;
    // Row of the new record in chain order; after the last record it is the last row.
    if (pos.block == data_->chain().back() && pos.slot + 1 == data_->recordsInBlock(pos.block))
        return recordCount() - 1;
    // Sums the records of the blocks ahead in chain order. For example, with chain [3,1,5] holding
    // 4 and 2 records and the record in block 1 at slot 1, the row is 4+1 = 5.
    std::size_t row = 0;
    for (int b : data_->chain()) {
        if (b == pos.block) break;
        row += static_cast<std::size_t>(data_->recordsInBlock(b));
    }
    return row + static_cast<std::size_t>(pos.slot);
}

Status Table::update(std::size_t row, const std::map<int, Value>& changes) {
    KELMORA_RETURN_IF_ERROR(beginWrite());
    if (row >= recordCount())
        return Status::invalidArgument(displayName() + ": Satz " + std::to_string(row + 1) +
                                       " gibt es nicht");
    for (const auto& [i, v] : changes)
        if (i < 0 || i >= static_cast<int>(fields_.size()))
            return Status::invalidArgument(displayName() + ": Feld " + std::to_string(i + 1) +
                                           " gibt es nicht");
    // The old bytes are copied before the change because the data file's record buffer is
    // overwritten, and the secondary indexes need both versions.
    const RecordPos pos = data_->position(row);
    const std::vector<std::uint8_t> before(data_->record(row),
                                           data_->record(row) + header().recordSize);
    std::vector<const Value*> byField(fields_.size(), nullptr);
    for (const auto& [i, v] : changes) byField[static_cast<std::size_t>(i)] = &v;
    // appending is false, so AutoInc fields are never renumbered by an update.
    KELMORA_ASSIGN_OR_RETURN(std::vector<std::uint8_t> after, encode(before, byField, false));
    // A key change would move the record within the sort order, which update does not do, so it is
    // refused before anything is written.
    if (keyOrder_ && keyOrder_->compare(before.data(), after.data()) != 0)
        return Status::unsupported(displayName() +
                                   ": den Primärschlüssel eines Satzes zu ändern wird nicht "
                                   "unterstützt");
    std::vector<BlockEvent> events;
    Status s = data_->update(pos, after, events);
    if (s.isOk()) s = afterChange(events);
    for (auto& si : secondary_) {
        if (!s.isOk()) break;
        // Each secondary index swaps the old record's entry for the new one; the record stays in
        // the same block.
        s = si->replace(*fs_, *data_, before.data(), after.data(), pos.block);
    }
    if (!s.isOk()) broken_ = s;
    return s;
}

// Uses only an index on exactly this one field; a composite index that starts with it does not
// count.
Result<std::vector<std::size_t>> Table::rowsInIndexOrder(const std::string& fieldName) const {
    const int field = fieldIndex(fieldName);
    if (field < 0)
        return Status::notFound(displayName() + ": das Feld \"" + fieldName + "\" fehlt");
    for (const auto& pair : family_.secondary) {
        // Each index is loaded afresh from its files and read only, so this works without a write
        // session.
        KELMORA_ASSIGN_OR_RETURN(auto index,
                                 SecondaryIndex::load(*fs_, pair.x, pair.y, *data_, cp_));
        if (index->indexedFields() == std::vector<int>{field}) return index->rowsInOrder(*data_);
    }
    return Status::notFound(displayName() + ": kein Index auf dem Feld \"" +
                            fields_[static_cast<std::size_t>(field)].name + "\"");
}

}  // namespace kelmora::paradox
