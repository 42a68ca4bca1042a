/*
 * Works out and carries out the repair of one table. It covers the .DB header counters, the free
 * list, the previous-block pointers of the block chain, the auto-increment counter, and the
 * primary and secondary index files. makePlan reads the .DB bytes and fills a Plan without writing
 * anything; planRepair returns only that plan's report. repairTable first copies the whole family
 * into a new backup directory, checking each copy, and only then lets applyPlan write. applyPlan
 * writes the blocks, then the header, syncs, reopens the table and rebuilds the indexes against
 * the reopened table.
 */
#include "paradox/table_repair.h"
#include "platform/path.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "paradox/bytes.h"
#include "paradox/cipher.h"
#include "paradox/collation.h"
#include "paradox/field_codec.h"
#include "paradox/header.h"
#include "paradox/index_tree.h"
#include "paradox/key_order.h"
#include "paradox/secondary_index.h"
#include "paradox/table_creator.h"
#include "paradox/table_family.h"
#include "platform/local_time.h"
#include "platform/path.h"

namespace kelmora::paradox {
namespace {

// Block counts derived from the file size are capped here, so a larger file still reports at most
// 65535 blocks.
constexpr int kBlockLimit = 65535;

// "7", "7, 9, 12", "7, 9, 12, 15, 18, 21, 24, 27, …".
std::string blockList(const std::vector<int>& blocks) {
    std::string text;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // Lists at most eight numbers: with ten blocks, the first eight are printed followed by ",
        // …".
        if (i == 8) return text + ", …";
        text += (i ? ", " : "") + std::to_string(blocks[i]);
    }
    return text;
}

std::string blocksWord(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " Block" : " Blöcke");
}

struct SecondaryPlan {
    IndexPair pair;
    bool freshTree = false;  // the .Y is missing or unreadable: a new one is written first
};

// What a repair writes, worked out before anything is written.
struct Plan {
    RepairReport report;
    TableFamily family;
    // backUpFamily also uses these bytes: it stops when the .DB on disk no longer equals them.
    std::vector<std::uint8_t> dbBytes;  // the .DB as read for the plan
    // headerSize and blockSize let applyPlan place each block write without parsing the header
    // again.
    int headerSize = 0;
    int blockSize = 0;
    // Blocks outside the chain (the free list) and chain blocks whose previous-block pointer
    // is wrong, each as the bytes to write (encrypted where the table is).
    std::vector<std::pair<int, std::vector<std::uint8_t>>> blockWrites;
    std::vector<std::uint8_t> header;  // the header's changing part, when it changes
    // A rebuilt primary tree, held in memory until applyPlan writes it. It stays null when the .PX
    // loads fine, when the table has no key, or when the rebuild failed.
    std::unique_ptr<IndexTree> primary;
    std::vector<SecondaryPlan> secondary;

    // False makes repairTable return the report without a backup and without any write.
    bool writes() const {
        return !blockWrites.empty() || !header.empty() || primary || !secondary.empty();
    }
};

std::string cannotOpen(const std::string& name, const Status& why) {
    switch (why.code()) {
        case Status::Code::WrongPassword:
            // Says just that, naming the table.
            return why.message();
        case Status::Code::NotFound:
            return name + ": die Tabelle ist nicht zu finden (" + why.message() + ")";
        default:
            return name +
                   ": die Tabelle lässt sich nicht lesen; ohne zu raten ist das nicht zu "
                   "reparieren "
                   "(" +
                   why.message() + ")";
    }
}

// The .DB's blocks as the file holds them, with the header's sizes and key.
class DiskBlocks {
  public:
    // Holds references to the bytes and the header, so it must not outlive them; planDataFile
    // builds it over plan.dbBytes and the parsed disk header.
    DiskBlocks(const std::vector<std::uint8_t>& bytes, const Header& h) : bytes_(bytes), h_(h) {}

    std::size_t available() const {
        const auto hs = static_cast<std::size_t>(h_.headerSize);
        // A file shorter than its header yields zero available bytes instead of a wrapped-around
        // size.
        return bytes_.size() > hs ? bytes_.size() - hs : 0;
    }
    // Blocks that begin in the file (the last may be short), and complete blocks.
    int present() const { return capped((available() + bs() - 1) / bs()); }
    // present rounds up and whole rounds down: with a 4096-byte block and 10000 bytes after the
    // header, present is 3 and whole is 2.
    int whole() const { return capped(available() / bs()); }

    // Block k decrypted; what the file lacks of it reads as zeros.
    std::vector<std::uint8_t> plain(int k) const {
        // Blocks are numbered from 1. The copy stops at the end of the file, so the missing tail
        // keeps the zeros of the fresh buffer.
        std::vector<std::uint8_t> block(bs(), 0);
        const std::size_t at = offset(k);
        if (at < bytes_.size())
            std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at),
                        std::min(bs(), bytes_.size() - at), block.begin());
        // Decryption is given the block number, so sealed must receive the same k as plain for a
        // block to come out as it went in.
        if (h_.encryptionKey != 0)
            decryptDataBlock(block, h_.encryptionKey, static_cast<std::uint32_t>(k));
        return block;
    }
    // Block k as it is to be written.
    std::vector<std::uint8_t> sealed(int k, std::vector<std::uint8_t> block) const {
        if (h_.encryptionKey != 0)
            encryptDataBlock(block, h_.encryptionKey, static_cast<std::uint32_t>(k));
        return block;
    }

  private:
    std::size_t bs() const { return static_cast<std::size_t>(h_.blockSize); }
    std::size_t offset(int k) const {
        // Block 1 begins right after the header, and block k begins at headerSize + (k-1) ×
        // blockSize.
        return static_cast<std::size_t>(h_.headerSize) + static_cast<std::size_t>(k - 1) * bs();
    }
    static int capped(std::size_t n) {
        return static_cast<int>(std::min<std::size_t>(n, kBlockLimit));
    }

    const std::vector<std::uint8_t>& bytes_;
    const Header& h_;
};

// Header counters from the chain, the free list from the blocks outside it, the
// previous-block pointers, the auto-increment counter from the stored values.
void planDataFile(Plan& plan, const Table& t, const Header& disk) {
    RepairReport& r = plan.report;
    const DataFile& data = t.data();
    const std::string& name = t.displayName();
    const std::vector<int>& chain = data.chain();
    const DiskBlocks blocks(plan.dbBytes, disk);
    // h starts as the disk header and collects every correction. disk stays as read, so each
    // change can be reported against it and the raw bytes compared at the end.
    Header h = disk;

    const int present = blocks.present();
    int total = disk.totalBlocks;
    // A header that counts more blocks than begin in the file is cut down to the file: a count of
    // 10 with 8 blocks present becomes 8.
    if (total > present) {
        r.changes.push_back("Blockzahl im Kopf (Offset 0x0C) von " + std::to_string(total) +
                            " auf " + std::to_string(present) +
                            " korrigiert, so viele Blöcke hält die Datei");
        total = present;
    } else if (!chain.empty() && blocks.whole() > total) {
        // Blocks a writer appended before it died, before the header counted them. An empty
        // table keeps its header's count: its first block must not become a free one.
        const int extra = blocks.whole() - total;
        r.unreportedFaults.push_back(
            name + ": am Dateiende liegen " + blocksWord(static_cast<std::size_t>(extra)) +
            ", die der Kopf (Offset 0x0C: " + std::to_string(total) + ") nicht zählt");
        r.changes.push_back("Blockzahl im Kopf (Offset 0x0C) von " + std::to_string(total) +
                            " auf " + std::to_string(blocks.whole()) +
                            " korrigiert: " + blocksWord(static_cast<std::size_t>(extra)) +
                            " am Dateiende, nicht in der Blockkette, jetzt auf der Freiliste");
        total = blocks.whole();
    }
    h.totalBlocks = total;

    std::uint64_t records = 0;
    // The record count is rebuilt only from the blocks in the chain, so records in blocks outside
    // the chain are not counted.
    for (int b : chain) records += static_cast<std::uint64_t>(data.recordsInBlock(b));
    if (records != disk.records)
        r.changes.push_back("Satzanzahl im Kopf (Offset 0x06) von " + std::to_string(disk.records) +
                            " auf " + std::to_string(records) + " korrigiert");
    h.records = static_cast<std::uint32_t>(records);
    h.usedBlocks = static_cast<int>(chain.size());
    if (h.usedBlocks != disk.usedBlocks)
        r.changes.push_back("Zahl der belegten Blöcke im Kopf (Offset 0x0A) von " +
                            std::to_string(disk.usedBlocks) + " auf " +
                            std::to_string(h.usedBlocks) + " korrigiert");
    // With an empty chain, the header's last block stays as it was on disk.
    if (!chain.empty()) h.lastBlock = chain.back();
    if (h.lastBlock != disk.lastBlock)
        r.changes.push_back("letzter Block im Kopf (Offset 0x10) von " +
                            std::to_string(disk.lastBlock) + " auf " + std::to_string(h.lastBlock) +
                            " korrigiert");

    // The free list must hold exactly the blocks that are not in the chain.
    int highest = total;
    // inChain must also cover chain blocks beyond total, so it is sized by the larger of total and
    // the highest chain block.
    for (int b : chain) highest = std::max(highest, b);
    std::vector<char> inChain(static_cast<std::size_t>(highest) + 1, 0);
    for (int b : chain) inChain[static_cast<std::size_t>(b)] = 1;
    // The old free list may only name blocks that both the old header count and the file contain.
    // listed is sized for that and for the corrected total that the loop below walks.
    const int nameable = std::min(disk.totalBlocks, present);
    std::vector<char> listed(static_cast<std::size_t>(std::max(nameable, total)) + 1, 0);
    std::string listFault;
    // Follows the old list through each block's first word until it reaches 0. It stops at the
    // first entry that is out of range, belongs to the chain, or was already seen; the seen check
    // stops a looping list from running forever.
    for (int b = disk.freeList; b != 0;) {
        if (b > nameable) {
            listFault = "nennt Block " + std::to_string(b) + ", den die Datei nicht hat";
            break;
        }
        if (inChain[static_cast<std::size_t>(b)]) {
            listFault = "nennt Block " + std::to_string(b) + ", der zur Blockkette gehört";
            break;
        }
        if (listed[static_cast<std::size_t>(b)]) {
            listFault = "führt im Kreis zu Block " + std::to_string(b) + " zurück";
            break;
        }
        listed[static_cast<std::size_t>(b)] = 1;
        b = le16(blocks.plain(b).data());
    }
    std::vector<int> free, unlisted;
    // Every block up to the corrected total that is not in the chain counts as free, whether or
    // not the old list named it.
    for (int b = 1; b <= total; ++b) {
        if (inChain[static_cast<std::size_t>(b)]) continue;
        free.push_back(b);
        // Blocks past the header's count are named above.
        if (!listed[static_cast<std::size_t>(b)] && b <= disk.totalBlocks) unlisted.push_back(b);
    }
    // A grown total always forces a new list, because the blocks added at the end of the file were
    // never on the old one.
    bool rebuildList = !listFault.empty() || total > disk.totalBlocks;
    if (!listFault.empty())
        r.unreportedFaults.push_back(name + ": die Freiliste (Offset 0x4D) " + listFault);
    if (listFault.empty() && !unlisted.empty()) {
        rebuildList = true;
        r.unreportedFaults.push_back(
            name + ": " + (unlisted.size() == 1 ? "Block " : "die Blöcke ") + blockList(unlisted) +
            (unlisted.size() == 1 ? " gehört" : " gehören") +
            " weder zur Blockkette noch zur Freiliste (Offset 0x4D)");
    }
    if (rebuildList) {
        // Ascending, each free block empty (last-record offset -recordSize) and pointing to
        // the next; the previous-block word of a free block means nothing and stays.
        const auto emptyOffset = static_cast<std::uint32_t>(-disk.recordSize) & 0xFFFF;
        for (std::size_t i = 0; i < free.size(); ++i) {
            const int b = free[i];
            // Each free block points to the next higher free block and the last one points to 0;
            // free blocks 4, 7 and 9 link as 4→7→9→0.
            const auto next = static_cast<std::uint32_t>(i + 1 < free.size() ? free[i + 1] : 0);
            std::vector<std::uint8_t> block = blocks.plain(b);
            // A block that already holds the right link and the right marker is not rewritten.
            if (le16(block.data()) == next && le16(block.data() + 4) == emptyOffset) continue;
            putLe16(block.data(), next);
            putLe16(block.data() + 4, emptyOffset);
            plan.blockWrites.emplace_back(b, blocks.sealed(b, std::move(block)));
        }
        // The header's list then starts at the lowest free block, or is 0 when no block is free.
        h.freeList = free.empty() ? 0 : free.front();
        r.changes.push_back(
            "Freiliste (Offset 0x4D) neu aufgebaut: " +
            (free.empty() ? std::string("kein freier Block")
                          : (free.size() == 1 ? "1 freier Block ("
                                              : std::to_string(free.size()) + " freie Blöcke (") +
                                blockList(free) + ")"));
    }

    // Chain blocks and free blocks are disjoint, so no block is planned for two writes.
    std::vector<int> prevFixed;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const int b = chain[i];
        // The first chain block points back to 0, and each later block points to the block before
        // it in the chain.
        const auto prev = static_cast<std::uint32_t>(i == 0 ? 0 : chain[i - 1]);
        // The check reads the loaded table's block, while the rewrite starts from the disk copy,
        // so the written block differs from disk only in this word.
        if (le16(data.blockBytes(b) + 2) == prev) continue;
        std::vector<std::uint8_t> block = blocks.plain(b);
        putLe16(block.data() + 2, prev);
        plan.blockWrites.emplace_back(b, blocks.sealed(b, std::move(block)));
        prevFixed.push_back(b);
    }
    if (prevFixed.size() == 1)
        r.changes.push_back("Verweis auf den vorigen Block in Block " + blockList(prevFixed) +
                            " korrigiert");
    else if (!prevFixed.empty())
        r.changes.push_back("Verweise auf den vorigen Block in " + blocksWord(prevFixed.size()) +
                            " korrigiert (" + blockList(prevFixed) + ")");

    // The counter holds the last number handed out: below a stored value, the next record
    // would get a number that exists already.
    for (std::size_t f = 0; f < t.fields().size(); ++f) {
        const FieldDef& field = t.fields()[f];
        if (field.type != FieldType::AutoInc) continue;
        // Starting at 0 means only positive stored values can raise the counter; it is never
        // lowered.
        std::int64_t stored = 0;
        for (std::size_t row = 0; row < data.recordCount(); ++row) {
            // Values that do not decode to a 64-bit integer are passed over by the test below.
            const Value v = decodeField(field, data.record(row) + field.offset, t.codePage());
            if (v.is<std::int64_t>()) stored = std::max(stored, v.as<std::int64_t>());
        }
        if (stored <= static_cast<std::int64_t>(h.autoInc)) continue;
        r.unreportedFaults.push_back(name +
                                     ": der Zähler für Autowerte im Kopf (Offset 0x49) steht auf " +
                                     std::to_string(h.autoInc) + ", das Feld \"" + field.name +
                                     "\" enthält schon " + std::to_string(stored));
        r.changes.push_back("Zähler für Autowerte im Kopf (Offset 0x49) von " +
                            std::to_string(h.autoInc) + " auf " + std::to_string(stored) +
                            " korrigiert (höchster Wert im Feld \"" + field.name + "\")");
        h.autoInc = static_cast<std::uint32_t>(stored);
    }

    h.store();
    if (h.totalBlocks == disk.totalBlocks)  // 0x3A follows 0x0C only when that changes
        std::copy_n(disk.raw.begin() + hdr::kMaxBlocks, 2, h.raw.begin() + hdr::kMaxBlocks);
    const auto changing =
        static_cast<std::ptrdiff_t>(std::min<std::size_t>(h.raw.size(), hdr::kExtEnd));
    if (!std::equal(h.raw.begin(), h.raw.begin() + changing, disk.raw.begin()))
        plan.header.assign(h.raw.begin(), h.raw.begin() + changing);
}

// The primary key's fields as an index header names them must be the table's.
bool describesKey(const Header& index, const Header& table) {
    // Refuses a different file type or a different number of key fields before the loop. The loop
    // then compares the type and size of each key field in order; field names are not compared.
    if (index.fileType != FileType::PrimaryIndex ||
        static_cast<int>(index.fields.size()) != table.keyFields)
        return false;
    for (std::size_t i = 0; i < index.fields.size(); ++i)
        if (index.fields[i].type != table.fields[i].type ||
            index.fields[i].size != table.fields[i].size)
            return false;
    return true;
}

void planPrimaryIndex(Plan& plan, platform::FileSystem& fs, const Table& t) {
    // A table without a primary key has no .PX to plan.
    if (!t.keyed()) return;
    RepairReport& r = plan.report;
    const DataFile& data = t.data();
    const Header& h = t.header();
    // As `check` does: the stored order can be judged where the driver orders bytes.
    const Collation collation = Collation::forDriver(h.sortName, h.sortCode, nullptr, false);
    // Record order is only checked under a byte-ordering collation. At the first adjacent pair
    // that is not strictly ascending, nothing is planned for the primary index. The message counts
    // from 1, so positions 0 and 1 read as records 1 and 2.
    if (collation.binary()) {
        const KeyOrder order(h.fields, h.keyFields, collation);
        for (std::size_t i = 1; i < data.recordCount(); ++i)
            if (order.compare(data.record(i - 1), data.record(i)) >= 0) {
                r.unmendable.push_back(
                    t.displayName() + ": die Sätze " + std::to_string(i) + " und " +
                    std::to_string(i + 1) +
                    " stehen nicht in der Reihenfolge des Primärschlüssels; welche Reihenfolge "
                    "gilt, lässt sich nicht ohne Raten sagen, Sätze und Primärindex bleiben "
                    "unverändert");
                return;
            }
    }
    // why stays "er fehlte" only when the family has no .PX at all.
    std::string why = "er fehlte";
    Header indexHeader = makeIndexHeader(h, FileType::PrimaryIndex);
    if (!plan.family.px.empty()) {
        auto loaded = IndexTree::load(fs, plan.family.px, data);
        // A .PX that loads against the data needs no rebuild.
        if (loaded.isOk()) return;
        why = "er passte nicht zur Tabelle: " + loaded.status().message();
        // Its header keeps the settings the index was made with, if it still describes the key.
        auto old = IndexTree::readHeader(fs, plan.family.px);
        // Otherwise the new header is made from the table's own header.
        if (old.isOk() && describesKey(old.value(), h)) indexHeader = std::move(old).value();
    }
    // A missing .PX is created beside the .DB, in the case style of the .DB's extension.
    const std::string path = plan.family.px.empty() ? plan.family.pathFor("PX") : plan.family.px;
    auto built = IndexTree::build(std::move(indexHeader), path, data);
    // A failed build is reported as unmendable and leaves plan.primary null, so applyPlan writes
    // no primary index.
    if (!built.isOk()) {
        r.unmendable.push_back(platform::baseName(path) +
                               ": der Primärindex lässt sich nicht neu aufbauen (" +
                               built.status().message() + ")");
        return;
    }
    plan.primary = std::move(built).value();
    r.changes.push_back("Primärindex " + platform::baseName(path) + " neu aufgebaut (" + why + ")");
}

void planSecondaryIndexes(Plan& plan, platform::FileSystem& fs, const Table& t) {
    RepairReport& r = plan.report;
    // Wraps the table's code page with a deleter that does nothing, so the pointer does not own it
    // and must not outlive t.
    const std::shared_ptr<const CodePage> cp(&t.codePage(), [](const CodePage*) {});
    for (const auto& pair : plan.family.secondary) {
        const std::string xName = platform::baseName(pair.x), yName = platform::baseName(pair.y);
        auto loaded = SecondaryIndex::load(fs, pair.x, pair.y, t.data(), cp);
        // An index that cannot even be loaded is left untouched rather than rebuilt.
        if (!loaded.isOk()) {
            r.unmendable.push_back(
                xName + ": der Sekundärindex lässt sich nicht lesen und bleibt unverändert (" +
                loaded.status().message() + ")");
            continue;
        }
        const Status state = loaded.value()->check(t.data());
        // An index whose check passes needs nothing.
        if (state.isOk()) continue;
        if (state.code() == Status::Code::Unsupported) {
            // Its records follow an order the collation model does not reproduce: a rebuild
            // would have to guess the driver's order.
            r.unmendable.push_back(
                xName +
                ": der Sekundärindex bleibt unverändert, seine Reihenfolge lässt sich nicht "
                "nachbilden (" +
                state.message() + ")");
            continue;
        }
        // Any other failed check plans a rebuild. The reason names the .Y when it is missing or
        // its header cannot be read, because in that case a new tree must be built first.
        SecondaryPlan step{pair, false};
        std::string why = "er passte nicht zur Tabelle: " + state.message();
        if (!fs.exists(pair.y)) {
            step.freshTree = true;
            why = yName + " fehlte";
        } else if (!IndexTree::readHeader(fs, pair.y).isOk()) {
            step.freshTree = true;
            why = yName + " war unlesbar";
        }
        plan.secondary.push_back(step);
        r.changes.push_back("Sekundärindex " + xName + "/" + yName + " neu aufgebaut (" + why +
                            ")");
    }
}

void noteUnreadableBlobs(RepairReport& r, const Table& t) {
    std::size_t failures = 0;
    std::string first;
    for (std::size_t row = 0; row < t.recordCount(); ++row)
        for (std::size_t f = 0; f < t.fields().size(); ++f) {
            if (!isBlobType(t.fields()[f].type)) continue;
            auto v = t.value(row, static_cast<int>(f));
            // Counts every memo or blob value that fails to read but keeps only the first
            // failure's message; the post-increment makes the test true for the first failure
            // alone.
            if (!v.isOk() && failures++ == 0) first = v.status().message();
        }
    if (failures == 0) return;
    r.unmendable.push_back(t.displayName() + ": " + std::to_string(failures) +
                           (failures == 1
                                ? " Memo- oder Blob-Wert lässt sich nicht lesen und bleibt"
                                : " Memo- oder Blob-Werte lassen sich nicht lesen und bleiben") +
                           " unverändert (" + first + ")");
}

// The plan for a table as it was read from `dbPath` (and not changed since).
Result<Plan> makePlan(platform::FileSystem& fs, const Table& t, const std::string& dbPath,
                      bool readBlobs) {
    Plan plan;
    plan.family = t.family();
    // Reads the .DB afresh instead of taking bytes from t, so t must still match the file. The
    // planned block writes start from these bytes.
    KELMORA_ASSIGN_OR_RETURN(plan.dbBytes, fs.readAll(dbPath));
    KELMORA_ASSIGN_OR_RETURN(const Header disk, parseHeader(plan.dbBytes, t.displayName()));
    plan.headerSize = disk.headerSize;
    plan.blockSize = disk.blockSize;

    planDataFile(plan, t, disk);
    planPrimaryIndex(plan, fs, t);
    planSecondaryIndexes(plan, fs, t);
    // Only repairTable reads blob values; both planRepair overloads skip this step.
    if (readBlobs) noteUnreadableBlobs(plan.report, t);

    RepairReport& r = plan.report;
    // A nonzero write-protect byte turns all planned changes into one unmendable note and clears
    // every write, so writes() then returns false.
    if (!r.changes.empty() && disk.raw[hdr::kWriteProtected] != 0) {
        std::string what;
        for (const auto& c : r.changes) what += (what.empty() ? "" : "; ") + c;
        r.unmendable.push_back(
            t.displayName() +
            ": die Tabelle ist schreibgeschützt (Offset 0x38), deshalb unterbleibt: " + what);
        r.changes.clear();
        plan.blockWrites.clear();
        plan.header.clear();
        plan.primary.reset();
        plan.secondary.clear();
    }
    return plan;
}

Result<Plan> makePlan(platform::FileSystem& fs, const std::string& dbPath,
                      const OpenOptions& options, bool readBlobs) {
    auto opened = Table::open(fs, dbPath, options);
    if (!opened.isOk()) {
        // A table that will not open is not an error of this call: the result is a plan holding
        // only an unmendable note, and it writes nothing.
        Plan plan;
        plan.report.unmendable.push_back(cannotOpen(platform::baseName(dbPath), opened.status()));
        return plan;
    }
    return makePlan(fs, *opened.value(), dbPath, readBlobs);
}

// Copies a file, syncs the copy and reads both back; returns the bytes both hold.
Result<std::vector<std::uint8_t>> copyVerified(platform::FileSystem& fs, const std::string& from,
                                               const std::string& to) {
    KELMORA_ASSIGN_OR_RETURN(const std::vector<std::uint8_t> original, fs.readAll(from));
    {
        KELMORA_ASSIGN_OR_RETURN(auto out, fs.open(to, platform::OpenMode::Create));
        // An empty original gets no write, so the created file stays empty.
        if (!original.empty()) KELMORA_RETURN_IF_ERROR(out->writeAt(0, original));
        KELMORA_RETURN_IF_ERROR(out->sync());
    }
    KELMORA_ASSIGN_OR_RETURN(const std::vector<std::uint8_t> copy, fs.readAll(to));
    // The original is read a second time and compared with the copy, so a change to the original
    // during copying makes the backup fail. The caller receives this second reading.
    KELMORA_ASSIGN_OR_RETURN(std::vector<std::uint8_t> again, fs.readAll(from));
    if (copy != again)
        return Status::error(platform::baseName(to) +
                             ": die Kopie stimmt nicht mit dem Original überein");
    return again;
}

// Copies every file of the family into a new directory beside the table.
Result<std::string> backUpFamily(platform::FileSystem& fs, const Plan& plan) {
    const TableFamily& family = plan.family;
    const std::string name = platform::baseName(family.db);
    const std::string parent =
        platform::pathIn(platform::parentDirectory(family.db), kRepairBackupDir);
    // The target is <table directory>/<kRepairBackupDir>/<stem>-<local time>. If a directory of
    // that name exists, -2, -3 and so on are appended.
    const std::string stamped = platform::joinPath(parent, name.substr(0, name.find_last_of('.'))) +
                                "-" + platform::localTimeText("%Y%m%d-%H%M%S");
    std::string target = stamped;
    for (int n = 2; fs.isDirectory(target); ++n) target = stamped + "-" + std::to_string(n);
    // Every failure names the target and states that the table is unchanged, which holds because
    // the table has not been written to yet.
    auto failed = [&](const Status& why) {
        return Status::error(name + ": die Sicherung der Tabellenfamilie in " + target +
                             " ist fehlgeschlagen, an der Tabelle wurde nichts geändert (" +
                             why.message() + ")");
    };
    Status made = fs.createDirectories(target);
    if (!made.isOk()) return failed(made);
    std::vector<std::string> files{family.db};
    if (!family.px.empty()) files.push_back(family.px);
    if (!family.mb.empty()) files.push_back(family.mb);
    for (const auto& pair : family.secondary) {
        files.push_back(pair.x);
        // findTableFamily fills y with a made-up path when the .Y is missing, so only .Y files
        // that exist are copied.
        if (fs.exists(pair.y)) files.push_back(pair.y);
    }
    for (const auto& from : files) {
        auto copied = copyVerified(fs, from, platform::joinPath(target, platform::baseName(from)));
        if (!copied.isOk()) return failed(copied.status());
        // The backed-up .DB must equal the bytes the plan was made from. Otherwise the file
        // changed after it was read, and the repair stops before writing.
        if (from == family.db && copied.value() != plan.dbBytes)
            return failed(Status::error(name + " hat sich seit dem Lesen geändert; schreibt ein "
                                               "anderes Programm in die Tabelle?"));
    }
    Status synced = fs.syncDirectory(target);
    // The new directory is synced first, then its parent, so the backup's entries are on disk
    // before any repair write.
    if (synced.isOk()) synced = fs.syncDirectory(parent);
    if (!synced.isOk()) return failed(synced);
    return target;
}

Status applyPlan(platform::FileSystem& fs, const std::string& dbPath, const OpenOptions& options,
                 Plan& plan) {
    const std::string name = platform::baseName(dbPath);
    if (!plan.blockWrites.empty() || !plan.header.empty()) {
        // Blocks outside the chain and previous-block pointers first (readers follow
        // neither), then the header that makes the counts and the free list valid.
        KELMORA_ASSIGN_OR_RETURN(auto file, fs.open(dbPath, platform::OpenMode::ReadWrite));
        for (const auto& [block, bytes] : plan.blockWrites) {
            // Block k lies at headerSize + (k-1) × blockSize, as in DiskBlocks; 64-bit arithmetic
            // keeps the product of a high block number and a large block size from overflowing.
            const std::uint64_t at =
                static_cast<std::uint64_t>(plan.headerSize) +
                static_cast<std::uint64_t>(block - 1) * static_cast<std::uint64_t>(plan.blockSize);
            KELMORA_RETURN_IF_ERROR(
                file->writeAt(at, bytes).withContext(name + ": Block " + std::to_string(block)));
        }
        if (!plan.header.empty())
            KELMORA_RETURN_IF_ERROR(file->writeAt(0, plan.header).withContext(name + ": Kopf"));
        // Syncing here makes the mended .DB durable before anything is derived from it.
        KELMORA_RETURN_IF_ERROR(file->sync());
    }

    // The indexes follow the mended table.
    KELMORA_ASSIGN_OR_RETURN(auto table, Table::open(fs, dbPath, options));
    const DataFile& data = table->data();
    // The reopened table must report no problems; otherwise neither index is touched.
    if (!data.problems().empty())
        return Status::error(name + " meldet nach dem Schreiben noch: " + data.problems().front());
    // The primary tree is written before its header is read below, so when a new .PX was built,
    // the counter comes from it.
    if (plan.primary) KELMORA_RETURN_IF_ERROR(plan.primary->writeWhole(fs));
    int counter = -1;  // the primary index's change counter, which secondary indexes copy
    if (table->keyed()) {
        const std::string px = plan.family.px.empty() ? plan.family.pathFor("PX") : plan.family.px;
        auto pxHeader = IndexTree::readHeader(fs, px);
        // The counter is the single byte at kIndexCounter. When the header cannot be read, counter
        // stays -1 and the secondary indexes keep their own.
        if (pxHeader.isOk()) counter = pxHeader.value().raw[hdr::kIndexCounter];
    }
    const std::shared_ptr<const CodePage> cp(&table->codePage(), [](const CodePage*) {});
    for (const auto& step : plan.secondary) {
        // A missing or unreadable .Y is first built from the .X file so that the load below can
        // open the pair; an .X of either G type gets the G tree type.
        if (step.freshTree) {
            KELMORA_ASSIGN_OR_RETURN(auto x, DataFile::load(fs, step.pair.x));
            const FileType type = x->header().fileType == FileType::SecondaryDataG ||
                                          x->header().fileType == FileType::SecondaryDataGMaint
                                      ? FileType::SecondaryTreeG
                                      : FileType::SecondaryTree;
            KELMORA_ASSIGN_OR_RETURN(
                auto tree, IndexTree::build(makeIndexHeader(x->header(), type), step.pair.y, *x));
            KELMORA_RETURN_IF_ERROR(tree->writeWhole(fs));
        }
        KELMORA_ASSIGN_OR_RETURN(auto index,
                                 SecondaryIndex::load(fs, step.pair.x, step.pair.y, data, cp));
        if (counter >= 0) index->setCounter(counter);
        // Rebuilds the index from the table when it is stale.
        KELMORA_RETURN_IF_ERROR(index->prepareForWrite(fs, data));
    }
    // Syncs the table's directory so that newly created files, such as a .PX or a .Y, persist.
    return fs.syncDirectory(platform::parentDirectory(dbPath));
}

}  // namespace

Result<RepairReport> planRepair(platform::FileSystem& fs, const std::string& dbPath,
                                const OpenOptions& options) {
    // Blob values are not read here, so this report can lack unreadable memo or blob values that
    // repairTable would list.
    KELMORA_ASSIGN_OR_RETURN(Plan plan, makePlan(fs, dbPath, options, false));
    return std::move(plan.report);
}

Result<RepairReport> planRepair(platform::FileSystem& fs, const Table& table) {
    // Uses the table's own .DB path. makePlan reads that file again, so the table must not have
    // changed on disk since it was opened.
    KELMORA_ASSIGN_OR_RETURN(Plan plan, makePlan(fs, table, table.family().db, false));
    return std::move(plan.report);
}

Result<RepairReport> repairTable(platform::FileSystem& fs, const std::string& dbPath,
                                 const OpenOptions& options) {
    // Reads blob values, so unreadable memo and blob values are reported. When the plan holds no
    // writes, nothing is written and no backup is made.
    KELMORA_ASSIGN_OR_RETURN(Plan plan, makePlan(fs, dbPath, options, true));
    RepairReport& report = plan.report;
    if (!plan.writes()) return std::move(report);
    // The backup is taken before applyPlan runs; if it fails, the function returns before anything
    // in the table has changed.
    KELMORA_ASSIGN_OR_RETURN(report.backupDir, backUpFamily(fs, plan));
    const Status applied = applyPlan(fs, dbPath, options, plan);
    // A failed apply returns an error that names the backup directory, and the report with its
    // list of changes is dropped.
    if (!applied.isOk())
        return Status::error(platform::baseName(dbPath) + ": die Reparatur brach ab (" +
                             applied.message() + "). Die Sicherung in " + report.backupDir +
                             " hält die Tabellenfamilie wie vor der Reparatur; die Tabelle "
                             "bleibt lesbar, und die Reparatur lässt sich wiederholen");
    return std::move(report);
}

}  // namespace kelmora::paradox
