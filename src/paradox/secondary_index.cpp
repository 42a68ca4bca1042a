/*
 * Keeps a secondary index as two files. The X data file holds one record per table record, sorted
 * by a KeyOrder: the indexed fields, then the table's key fields, then a two-byte block number.
 * The Y IndexTree runs over the X blocks. load maps each X field to its table field and picks the
 * collation variant the stored records obey. check compares X with records derived from the table,
 * and prepareForWrite rebuilds on a mismatch before opening both files for writing. insert and
 * replace edit X in place and pass its block events to the tree; while writes are combined, a
 * needed rebuild waits for flush.
 */
#include "paradox/secondary_index.h"

#include <algorithm>
#include <cstring>

#include "paradox/bytes.h"
#include "paradox/wording.h"
#include "platform/path.h"

namespace kelmora::paradox {
namespace {}  // namespace

// check skips its comparison with the table for any other file type, and prepareForWrite refuses
// an unkeyed table only when this is true.
bool SecondaryIndex::maintained() const {
    const auto t = x_->header().fileType;
    return t == FileType::SecondaryDataMaint || t == FileType::SecondaryDataGMaint;
}

Result<std::unique_ptr<SecondaryIndex>> SecondaryIndex::load(platform::FileSystem& fs,
                                                             const std::string& xPath,
                                                             const std::string& yPath,
                                                             const DataFile& table,
                                                             std::shared_ptr<const CodePage> cp) {
    std::unique_ptr<SecondaryIndex> si(new SecondaryIndex());
    si->xPath_ = xPath;
    si->yPath_ = yPath;
    si->name_ = platform::baseName(xPath);
    // flush dereferences this pointer for a deferred rebuild, so the table must outlive this
    // object.
    si->table_ = &table;
    KELMORA_ASSIGN_OR_RETURN(si->x_, DataFile::load(fs, xPath));
    const Header& xh = si->x_->header();
    if (!xh.isSecondaryData())
        return Status::corrupt(si->name_ + ": Kopf, Position " + hexPosition(hdr::kFileType) +
                               ": Dateityp " + std::to_string(static_cast<int>(xh.fileType)) +
                               " ist kein Sekundärindex");
    si->tableKeyFields_ = table.header().keyFields;
    si->sourceFieldDefs_ = table.header().fields;
    const int nf = xh.numFields;
    // A table without key fields leaves order_ and sourceField_ empty, and every later step treats
    // such an index as not maintained here.
    if (si->tableKeyFields_ > 0) {
        // m counts the indexed fields: of nf fields, the last is the block number and the
        // tableKeyFields before it repeat the table's key. For example, nf 5 with 2 key fields
        // gives m 2: fields 1 and 2 are indexed, 3 and 4 are the key, and 5 is the block.
        const int m = nf - 1 - si->tableKeyFields_;
        if (m < 1 || static_cast<int>(xh.fieldNumbers.size()) < m)
            return Status::corrupt(
                si->name_ + ": " + counted(nf, "Feld passt", "Felder passen") +
                " nicht zu einer Tabelle mit " +
                counted(si->tableKeyFields_, "Schlüsselfeld", "Schlüsselfeldern"));
        if (xh.fields.back().size != 2)
            return Status::corrupt(si->name_ + ": das letzte Feld (die Blocknummer) hat " +
                                   counted(xh.fields.back().size, "Byte", "Bytes") + " statt 2");
        std::vector<bool> descending;
        for (int i = 0; i < nf - 1; ++i) {
            int source = 0;
            bool desc = false;
            if (i < m) {
                // fieldNumbers hold 1-based table field numbers with the top bit marking
                // descending, so 0x8003 means table field 3 (source 2), descending.
                const int pos = xh.fieldNumbers[static_cast<std::size_t>(i)] & 0x7FFF;
                desc = (xh.fieldNumbers[static_cast<std::size_t>(i)] & 0x8000) != 0;
                source = pos - 1;
            } else {
                // The primary-key part maps to the table's first fields in turn, always ascending.
                source = i - m;
            }
            if (source < 0 || source >= table.header().numFields)
                return Status::corrupt(si->name_ + ": Feld " + std::to_string(i + 1) +
                                       " verweist auf das Tabellenfeld " +
                                       std::to_string(source + 1) + ", das es nicht gibt");
            const FieldDef& tf = table.header().fields[static_cast<std::size_t>(source)];
            const FieldDef& xf = xh.fields[static_cast<std::size_t>(i)];
            // indexRecord copies xf.size bytes from the table field's offset, so the sizes must
            // agree.
            if (tf.size != xf.size)
                return Status::corrupt(si->name_ + ": Feld " + std::to_string(i + 1) + " hat " +
                                       counted(xf.size, "Byte", "Bytes") + ", das Tabellenfeld \"" +
                                       tf.name + "\" aber " + std::to_string(tf.size));
            si->sourceField_.push_back(source);
            descending.push_back(desc);
        }
        // Case sensitivity is not recorded reliably: take the variant the stored order shows.
        const bool flagged = (xh.raw[hdr::kXFlags] & 0x01) != 0;
        // The primary key after the indexed fields compares as in the table: under a
        // case-insensitive index, records of keys that differ only in case ("a1", "A1") would
        // otherwise compare equal, and no order of the two passes the check.
        for (bool insensitive : {flagged, !flagged}) {
            // emplace replaces the order from the first attempt. If neither variant passes, the
            // second (!flagged) stays, and the failure shows later through checkOrder in check,
            // rowsInOrder and prepareForWrite. The key covers nf - 1 fields, leaving the block
            // number out of every comparison.
            si->order_.emplace(
                xh.fields, nf - 1, Collation::forDriver(xh.sortName, xh.sortCode, cp, insensitive),
                descending, Collation::forDriver(xh.sortName, xh.sortCode, cp, false), m);
            if (si->checkOrder().isOk()) break;
        }
    }
    // A missing or unreadable tree does not fail the load. Its status is kept for check to return,
    // so prepareForWrite rebuilds it, while insert, replace and flush do nothing without a tree.
    if (fs.exists(yPath)) {
        auto y = IndexTree::load(fs, yPath, *si->x_);
        if (y.isOk())
            si->y_ = std::move(y).value();
        else
            si->yStatus_ = y.status();
    } else {
        si->yStatus_ = Status::notFound(platform::baseName(yPath) + ": die Datei fehlt");
    }
    return si;
}

// Requires strictly rising records, so two equal neighbours fail as well; the message numbers
// records from 1.
Status SecondaryIndex::checkOrder() const {
    if (!order_) return Status::ok();
    const std::size_t n = x_->recordCount();
    for (std::size_t i = 1; i < n; ++i) {
        if (order_->compare(x_->record(i - 1), x_->record(i)) >= 0)
            return Status::unsupported(name_ + ": die Indexsätze " + std::to_string(i) + " und " +
                                       std::to_string(i + 1) +
                                       " stehen nicht in der Reihenfolge, die dieses Programm "
                                       "für den Sprachtreiber \"" +
                                       x_->header().sortName + "\" berechnet");
    }
    return Status::ok();
}

std::vector<int> SecondaryIndex::indexedFields() const {
    // Drops the trailing primary-key positions, leaving the table field indexes of the indexed
    // fields only.
    if (tableKeyFields_ <= 0) return {};
    return {sourceField_.begin(), sourceField_.end() - tableKeyFields_};
}

Result<std::vector<std::size_t>> SecondaryIndex::rowsInOrder(const DataFile& table) const {
    if (!order_)
        return Status::unsupported(name_ +
                                   ": Index einer Tabelle ohne Schlüssel; seine "
                                   "Reihenfolge baut erst die Datenbank-Engine auf");
    KELMORA_RETURN_IF_ERROR(checkOrder());
    std::vector<std::vector<std::uint8_t>> records;
    records.reserve(table.recordCount());
    for (std::size_t r = 0; r < table.recordCount(); ++r)
        records.push_back(indexRecord(table.record(r), 0));
    std::vector<std::size_t> rows(table.recordCount());
    for (std::size_t r = 0; r < rows.size(); ++r) rows[r] = r;
    // The primary key inside each index record makes the order total.
    std::sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
        return order_->less(records[a].data(), records[b].data());
    });
    return rows;
}

std::vector<std::uint8_t> SecondaryIndex::indexRecord(const std::uint8_t* rec, int block) const {
    const Header& xh = x_->header();
    std::vector<std::uint8_t> out(static_cast<std::size_t>(xh.recordSize), 0);
    const auto& tableFields = sourceFieldDefs_;
    for (std::size_t i = 0; i < sourceField_.size(); ++i) {
        const FieldDef& xf = xh.fields[i];
        const FieldDef& tf = tableFields[static_cast<std::size_t>(sourceField_[i])];
        std::memcpy(out.data() + xf.offset, rec + tf.offset, static_cast<std::size_t>(xf.size));
    }
    const FieldDef& blk = xh.fields.back();
    // Stores block + 0x8000 in the last field, keeping 16 bits; for example, block 3 becomes
    // 0x8003.
    putBe(out.data() + blk.offset, 2, static_cast<std::uint64_t>(block + 0x8000) & 0xFFFF);
    return out;
}

std::vector<std::vector<std::uint8_t>> SecondaryIndex::expectedRecords(
    const DataFile& table) const {
    std::vector<std::vector<std::uint8_t>> recs;
    recs.reserve(table.recordCount());
    for (std::size_t r = 0; r < table.recordCount(); ++r)
        recs.push_back(indexRecord(table.record(r), table.position(r).block));
    std::sort(recs.begin(), recs.end(),
              [&](const auto& a, const auto& b) { return order_->less(a.data(), b.data()); });
    return recs;
}

Status SecondaryIndex::check(const DataFile& table) const {
    if (!order_) return Status::ok();  // indexes of unkeyed tables are rebuilt by the BDE on use
    KELMORA_RETURN_IF_ERROR(checkOrder());
    if (!y_) return yStatus_;
    if (!maintained()) return Status::ok();
    if (!x_->problems().empty()) return Status::corrupt(x_->problems().front());
    const auto expected = expectedRecords(table);
    if (expected.size() != x_->recordCount())
        return Status::corrupt(name_ + ": enthält " +
                               counted(x_->recordCount(), "Indexsatz", "Indexsätze") + " für " +
                               counted(expected.size(), "Tabellensatz", "Tabellensätze"));
    // Only the key bytes are compared, so the block numbers in X are not checked against the
    // table's current blocks.
    const std::size_t keyLen = static_cast<std::size_t>(order_->keyLength());
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (std::memcmp(expected[i].data(), x_->record(i), keyLen) != 0)
            return Status::corrupt(name_ + ": Indexsatz " + std::to_string(i + 1) +
                                   " passt nicht zur Tabelle");
    return Status::ok();
}

Status SecondaryIndex::prepareForWrite(platform::FileSystem& fs, const DataFile& table) {
    if (!order_) {
        if (maintained())
            return Status::unsupported(name_ +
                                       ": gepflegter Sekundärindex einer Tabelle ohne "
                                       "Primärschlüssel");
        return Status::ok();
    }
    KELMORA_RETURN_IF_ERROR(checkOrder());
    // A mismatch, including a missing tree, leads to a full rebuild from the table before the
    // files are opened for writing.
    if (!check(table).isOk()) KELMORA_RETURN_IF_ERROR(rebuild(fs, table));
    KELMORA_RETURN_IF_ERROR(x_->beginWrite(fs));
    return y_ ? y_->openForWrite(fs) : Status::ok();
}

Status SecondaryIndex::rebuild(platform::FileSystem& fs, const DataFile& table) {
    // The records are taken from the table before any file is closed, and readBackFailure stops
    // the rebuild before the old files are touched.
    const auto records = expectedRecords(table);
    // Records that could not be read back would make an index of zeros.
    KELMORA_RETURN_IF_ERROR(table.readBackFailure());
    // The header is copied now because x_ is replaced by the reload below.
    Header xh = x_->header();
    // The old files are let go before the new ones replace them (Windows does not replace a
    // file that is open); what was read of them stays in memory.
    x_->closeFile();
    if (y_) y_->closeFile();
    KELMORA_RETURN_IF_ERROR(DataFile::writePacked(fs, xPath_, xh, records));
    KELMORA_ASSIGN_OR_RETURN(x_, DataFile::load(fs, xPath_));
    Header yh;
    if (y_) {
        yh = y_->header();
    } else {
        // Without a loaded tree, the settings come from the old Y file's header alone.
        auto old = IndexTree::readHeader(fs, yPath_);
        if (!old.isOk())
            return Status::unsupported(name_ + ": die zugehörige Baumdatei ist nicht lesbar (" +
                                       old.status().message() +
                                       "), deshalb lässt sich der Index nicht neu aufbauen");
        yh = std::move(old).value();
    }
    KELMORA_ASSIGN_OR_RETURN(y_, IndexTree::build(yh, yPath_, *x_));
    KELMORA_RETURN_IF_ERROR(y_->writeWhole(fs));
    // The rebuilt files take further changes as the old ones did.
    KELMORA_RETURN_IF_ERROR(x_->beginWrite(fs));
    KELMORA_RETURN_IF_ERROR(x_->combineWrites(combining_));
    return y_->combineWrites(fs, combining_);
}

Status SecondaryIndex::insert(platform::FileSystem& fs, const std::uint8_t* rec, int block) {
    // Skips when there is no order or tree, or while a rebuild is pending, since that rebuild
    // regenerates X from the table anyway.
    if (!order_ || !y_ || rebuildPending_) return Status::ok();
    const auto xrec = indexRecord(rec, block);
    std::vector<BlockEvent> events;
    auto less = [this](const std::uint8_t* a, const std::uint8_t* b) { return order_->less(a, b); };
    // insertSorted reports the X blocks it changed as events; the tree follows them, and
    // writeChanges writes them or, while combining, collects them.
    KELMORA_ASSIGN_OR_RETURN(RecordPos pos, x_->insertSorted(xrec, less, events));
    (void)pos;
    KELMORA_RETURN_IF_ERROR(y_->apply(events, *x_));
    return y_->writeChanges(fs);
}

Status SecondaryIndex::replace(platform::FileSystem& fs, const DataFile& table,
                               const std::uint8_t* before, const std::uint8_t* after, int block) {
    if (!order_ || !y_ || rebuildPending_) return Status::ok();
    // A rebuild writes the whole index from the table's records in memory: while writes are
    // combined it must wait until the table's own blocks are on disk.
    auto rebuildNowOrAtFlush = [&] {
        if (!combining_) return rebuild(fs, table);
        rebuildPending_ = true;
        return Status::ok();
    };
    const auto oldRec = indexRecord(before, block);
    const auto newRec = indexRecord(after, block);
    const std::size_t keyLen = static_cast<std::size_t>(order_->keyLength());
    // Equal key bytes mean the X record would not move, and both records carry the same block.
    if (std::memcmp(oldRec.data(), newRec.data(), keyLen) == 0) return Status::ok();
    auto less = [this](const std::uint8_t* a, const std::uint8_t* b) { return order_->less(a, b); };
    // lowerBound gives the first record not less than the old one, and a key match there is the
    // record to remove. Without a match, X no longer agrees with the table and is rebuilt.
    const std::size_t row = x_->lowerBound(oldRec.data(), less);
    if (row >= x_->recordCount() || std::memcmp(x_->record(row), oldRec.data(), keyLen) != 0)
        return rebuildNowOrAtFlush();
    std::vector<BlockEvent> events;
    Status removed = x_->remove(x_->position(row), events);
    // A removal X reports as Unsupported falls back to a rebuild; any other failure is returned.
    if (removed.code() == Status::Code::Unsupported) return rebuildNowOrAtFlush();
    KELMORA_RETURN_IF_ERROR(removed);
    KELMORA_RETURN_IF_ERROR(y_->apply(events, *x_));
    // Cleared so that the removal's events are not applied a second time along with the insert's.
    events.clear();
    KELMORA_ASSIGN_OR_RETURN(RecordPos pos, x_->insertSorted(newRec, less, events));
    (void)pos;
    KELMORA_RETURN_IF_ERROR(y_->apply(events, *x_));
    return y_->writeChanges(fs);
}

Status SecondaryIndex::combineWrites(platform::FileSystem& fs, bool on) {
    // Flushing while combining_ is still on lets a pending rebuild restore combining on the new
    // files, and the calls below then switch it off, which flushes them.
    if (!on) KELMORA_RETURN_IF_ERROR(flush(fs));
    // Set even for an index not maintained here, so that a later rebuild through prepareForWrite
    // starts its new files in the caller's mode.
    combining_ = on;
    if (!order_ || !y_) return Status::ok();  // not maintained by this program
    KELMORA_RETURN_IF_ERROR(x_->combineWrites(on));
    return y_->combineWrites(fs, on);
}

Status SecondaryIndex::flush(platform::FileSystem& fs) {
    if (!order_ || !y_) return Status::ok();  // not maintained by this program
    if (rebuildPending_) {
        // Supersedes whatever the old files had waiting.
        rebuildPending_ = false;
        return rebuild(fs, *table_);
    }
    KELMORA_RETURN_IF_ERROR(x_->flush());
    return y_->flush(fs);
}

void SecondaryIndex::setCounter(int value) {
    // Only the low 8 bits of value are stored.
    x_->header().raw[hdr::kXIndexCounter] = static_cast<std::uint8_t>(value);
}

}  // namespace kelmora::paradox
