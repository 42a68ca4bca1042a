/*
 * Changes a table's data file block by block. Records live in blocks chained forward and backward
 * by 16-bit block numbers, and each block header holds the next block, the previous block and the
 * offset of the last record. append, insertSorted, update and remove edit the block in memory,
 * report BlockEvents, and then write the block and the header; beginWrite must have opened the
 * file before any of them runs. Between combineWrites(true) and combineWrites(false) these writes
 * are only queued, and flush writes new blocks before the header and rewritten blocks after it.
 * writePacked instead builds a whole file in memory and puts it in place by renaming a temporary
 * file.
 */
#include "paradox/data_file.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "paradox/bytes.h"
#include "paradox/cipher.h"
#include "paradox/wording.h"
#include "platform/path.h"

namespace kelmora::paradox {
namespace {

// The message appended to the file name when a new block is needed but the header already counts
// 65,535 blocks, the most a 16-bit block number can name.
constexpr const char* kBlockLimitReached =
    ": die Tabelle hat die Höchstzahl von 65.535 Blöcken erreicht";

}  // namespace

// ---------------------------------------------------------------- writing

Status DataFile::beginWrite(platform::FileSystem& fs) {
    // Repeated calls keep the file handle opened the first time.
    if (file_) return Status::ok();
    KELMORA_ASSIGN_OR_RETURN(file_, fs.open(path_, platform::OpenMode::ReadWrite));
    // A file written holds every block it reads from now on; the written ones go after flushes.
    budget_ = 0;
    held_.clear();
    reader_.reset();
    return Status::ok();
}

void DataFile::setCount(int block, int count) {
    // The header field holds the offset of the last record, not the count. For example, 3 records
    // of 20 bytes give 40, and an empty block gives -20, which is stored as its low 16 bits.
    putLe16(blockData(block) + 4, static_cast<std::uint32_t>((count - 1) * header_.recordSize));
    counts_[static_cast<std::size_t>(block)] = count;
}

int DataFile::allocateBlock() {
    // Returns 0 at the limit, and every caller checks for that before using the block.
    if (header_.totalBlocks >= 65535) return 0;
    const int b = ++header_.totalBlocks;
    // Counts blocks beyond those loaded from disk, starting at zero. A new segment of
    // blocksPerSegment blocks is added whenever this count reaches a segment boundary, for example
    // at 0, 8 and 16 with 8 blocks per segment.
    const auto added = static_cast<std::size_t>(b - loadedBlocks_ - 1);
    if (added % blocksPerSegment() == 0)
        addedSegments_.emplace_back(blocksPerSegment() *
                                    static_cast<std::size_t>(header_.blockSize));
    std::memset(blockData(b), 0, static_cast<std::size_t>(header_.blockSize));
    counts_.push_back(0);
    setCount(b, 0);
    // -1 means the block is not linked into the chain yet; callers set the index once they link
    // it.
    chainIndex_.push_back(-1);
    ++header_.usedBlocks;
    return b;
}

Status DataFile::writeBlock(int block) {
    // A change made on a block that could not be read back must not reach the disk.
    KELMORA_RETURN_IF_ERROR(readBackFailure_);
    // While writes are combined, a block is only queued, and isPending_ keeps it from being queued
    // twice; its data stays in memory until flush.
    if (combining_) {
        const auto b = static_cast<std::size_t>(block);
        if (isPending_.size() <= b) isPending_.resize(b + 1, false);
        if (!isPending_[b]) pendingBlocks_.push_back(block);
        isPending_[b] = true;
        return Status::ok();
    }
    return writeBlocks({block});
}

Status DataFile::writeBlocks(const std::vector<int>& ascending) {
    KELMORA_RETURN_IF_ERROR(readBackFailure_);
    const std::size_t bs = static_cast<std::size_t>(header_.blockSize);
    // Blocks that follow each other go out in one write, straight from the blocks in memory;
    // encrypted ones through a buffer of at most a MiB, so that a large table's flush needs no
    // second copy of what it writes.
    const std::size_t perSlice = std::max<std::size_t>(1, (std::size_t{1} << 20) / bs);
    std::vector<std::uint8_t> encrypted;
    for (std::size_t i = 0; i < ascending.size();) {
        std::size_t j = i + 1;
        while (j < ascending.size() && ascending[j] == ascending[j - 1] + 1) ++j;
        const int first = ascending[i];
        const std::uint64_t offset =
            header_.headerSize + static_cast<std::uint64_t>(first - 1) * header_.blockSize;
        Status s = Status::ok();
        if (header_.encryptionKey == 0) {
            // A run may cross from the loaded blocks into added ones, or between segments.
            for (std::size_t k = 0; k < j - i && s.isOk();) {
                const int from = first + static_cast<int>(k);
                const std::size_t n =
                    std::min(j - i - k, static_cast<std::size_t>(contiguousFrom(from)));
                s = file_->writeAt(offset + k * bs, std::span(blockBytes(from), n * bs));
                k += n;
                // knownSize_ only grows and tracks the furthest byte written so far.
                if (s.isOk()) knownSize_ = std::max<std::uint64_t>(knownSize_, offset + k * bs);
            }
        } else {
            for (std::size_t k = 0; k < j - i && s.isOk(); k += perSlice) {
                const std::size_t n = std::min(perSlice, j - i - k);
                const int from = first + static_cast<int>(k);
                encrypted.resize(n * bs);
                for (std::size_t b = 0; b < n; ++b)
                    std::memcpy(encrypted.data() + b * bs, blockBytes(from + static_cast<int>(b)),
                                bs);
                for (std::size_t b = 0; b < n; ++b)
                    encryptDataBlock(
                        std::span(encrypted.data() + b * bs, bs), header_.encryptionKey,
                        static_cast<std::uint32_t>(from) + static_cast<std::uint32_t>(b));
                s = file_->writeAt(offset + k * bs, encrypted);
                if (s.isOk())
                    knownSize_ = std::max<std::uint64_t>(knownSize_, offset + k * bs + n * bs);
            }
        }
        if (!s.isOk()) {
            // The error names the first block of the run that failed.
            writeFailed_ = true;
            return s.withContext(name_ + ": Block " + std::to_string(first));
        }
        i = j;
    }
    return Status::ok();
}

Status DataFile::writeHeader() {
    if (combining_) {
        headerPending_ = true;
        return Status::ok();
    }
    return writeHeaderNow();
}

Status DataFile::writeHeaderNow() {
    KELMORA_RETURN_IF_ERROR(readBackFailure_);
    header_.store();
    // Only the fixed part and its extension change after a table is created.
    const std::size_t changing = std::min<std::size_t>(header_.raw.size(), hdr::kExtEnd);
    Status s = file_->writeAt(0, std::span(header_.raw.data(), changing));
    if (!s.isOk()) writeFailed_ = true;
    return s.withContext(name_ + ": Kopf");
}

Status DataFile::combineWrites(bool on) {
    // Block numbers above blocksOnDisk_ count as fresh in flush, because they did not exist in the
    // file when combining began.
    if (on && !combining_) blocksOnDisk_ = header_.totalBlocks;
    // If the flush fails, combining stays on and the queued blocks are kept.
    if (!on) KELMORA_RETURN_IF_ERROR(flush());
    combining_ = on;
    return Status::ok();
}

Status DataFile::flush() {
    if (!hasPendingWrites()) return Status::ok();
    // Sorting lets writeBlocks merge consecutive block numbers into single writes.
    std::sort(pendingBlocks_.begin(), pendingBlocks_.end());
    std::vector<int> fresh, rewritten;
    for (int b : pendingBlocks_) (b > blocksOnDisk_ ? fresh : rewritten).push_back(b);
    // New blocks reach the disk before the header that counts them. Blocks that already existed,
    // whose pointers may name the new ones, go out only after both.
    KELMORA_RETURN_IF_ERROR(writeBlocks(fresh));
    if (headerPending_) KELMORA_RETURN_IF_ERROR(writeHeaderNow());
    KELMORA_RETURN_IF_ERROR(writeBlocks(rewritten));
    pendingBlocks_.clear();
    isPending_.clear();
    headerPending_ = false;
    blocksOnDisk_ = header_.totalBlocks;
    // Runs only after every queued block and the header have reached the file.
    releaseWrittenSegments();
    return Status::ok();
}

Result<RecordPos> DataFile::append(std::span<const std::uint8_t> record,
                                   std::vector<BlockEvent>& events) {
    // Rounds down, so leftover bytes at the end of a block stay unused.
    const int capacity = (header_.blockSize - kBlockHeader) / header_.recordSize;
    const int last = chain_.empty() ? 0 : chain_.back();
    if (last != 0 && recordsInBlock(last) < capacity) {
        const int slot = recordsInBlock(last);
        std::memcpy(blockData(last) + kBlockHeader + slot * header_.recordSize, record.data(),
                    record.size());
        setCount(last, slot + 1);
        ++header_.records;
        if (rowsValid_) rows_.push_back(packed({last, slot}));  // the new last row: no rebuild
        // The event reports a changed first key only when the block was empty before.
        events.push_back(
            {slot == 0 ? BlockEvent::Kind::FirstKeyChanged : BlockEvent::Kind::CountChanged, last,
             0});
        KELMORA_RETURN_IF_ERROR(writeBlock(last));
        KELMORA_RETURN_IF_ERROR(writeHeader());
        return RecordPos{last, slot};
    }
    // The last block gets a pointer to the new one: read it (back) before anything is written.
    if (last != 0) (void)blockData(last);
    // If that read-back failed, nothing has been allocated or changed yet.
    KELMORA_RETURN_IF_ERROR(readBackFailure_);
    const int b = allocateBlock();
    if (b == 0) return Status::error(name_ + kBlockLimitReached);
    std::uint8_t* p = blockData(b);
    // The new block has no successor, and its back pointer names the old last block, or 0 when the
    // chain was empty.
    putLe16(p, 0);
    putLe16(p + 2, static_cast<std::uint32_t>(last));
    std::memcpy(p + kBlockHeader, record.data(), record.size());
    setCount(b, 1);
    chainIndex_[static_cast<std::size_t>(b)] = static_cast<int>(chain_.size());
    chain_.push_back(b);
    if (last == 0) header_.firstBlock = b;
    header_.lastBlock = b;
    ++header_.records;
    if (rowsValid_) rows_.push_back(packed({b, 0}));  // the new last row: no rebuild
    events.push_back({BlockEvent::Kind::BlockAdded, b, last});
    // The new block and the header go out before the old last block is linked to the new one.
    KELMORA_RETURN_IF_ERROR(writeBlock(b));
    KELMORA_RETURN_IF_ERROR(writeHeader());
    if (last != 0) {
        putLe16(blockData(last), static_cast<std::uint32_t>(b));
        KELMORA_RETURN_IF_ERROR(writeBlock(last));
    }
    return RecordPos{b, 0};
}

// Binary search over the flat row list for the first row that is not less than key; rows_ is
// rebuilt first if it was invalidated.
std::size_t DataFile::lowerBound(const std::uint8_t* key, const RecordLess& less) const {
    if (!rowsValid_) buildRows();
    std::size_t lo = 0, hi = rows_.size();
    while (lo < hi) {
        std::size_t mid = (lo + hi) / 2;
        if (less(recordAt(unpacked(rows_[mid])), key))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

Result<RecordPos> DataFile::insertSorted(std::span<const std::uint8_t> record,
                                         const RecordLess& less, std::vector<BlockEvent>& events) {
    if (chain_.empty()) return append(record, events);
    const int recSize = header_.recordSize;
    const int capacity = (header_.blockSize - kBlockHeader) / recSize;
    const std::uint8_t* rec = record.data();

    // The target block is the last one whose first record is not greater than the new one.
    // Appending in key order (the common case) is decided by the last block alone.
    std::size_t target = chain_.size() - 1;
    // The search over the first records of the blocks runs only when the new record sorts before
    // the last block's first record.
    if (recordsInBlock(chain_.back()) > 0 && less(rec, recordAt({chain_.back(), 0}))) {
        // Block 0 is the fallback when the record sorts before every block's first record. mid
        // rounds up, so setting lo = mid always makes progress.
        std::size_t lo = 0, hi = chain_.size() - 1;  // answer in [lo, hi)
        while (lo < hi) {
            std::size_t mid = (lo + hi + 1) / 2;
            if (less(rec, recordAt({chain_[mid], 0})))
                hi = mid - 1;
            else
                lo = mid;
        }
        target = lo;
    }
    const int b = chain_[target];
    const int count = recordsInBlock(b);
    int slot = count;
    {
        // Finds the upper bound: the slot lands after every equal record, so records with equal
        // keys keep their insertion order.
        int lo = 0, hi = count;
        while (lo < hi) {
            int mid = (lo + hi) / 2;
            if (less(rec, recordAt({b, mid})))
                hi = mid;
            else
                lo = mid + 1;
        }
        slot = lo;
    }

    std::uint8_t* data = blockData(b) + kBlockHeader;
    if (count < capacity) {
        std::memmove(data + (slot + 1) * recSize, data + slot * recSize,
                     static_cast<std::size_t>(count - slot) * recSize);
        std::memcpy(data + slot * recSize, rec, static_cast<std::size_t>(recSize));
        setCount(b, count + 1);
        ++header_.records;
        // rows_ stays valid only when the new record becomes the very last row.
        if (rowsValid_ && target + 1 == chain_.size() && slot == count)
            rows_.push_back(packed({b, slot}));  // after the last row: no rebuild
        else
            invalidateRows();
        events.push_back(
            {slot == 0 ? BlockEvent::Kind::FirstKeyChanged : BlockEvent::Kind::CountChanged, b, 0});
        KELMORA_RETURN_IF_ERROR(writeBlock(b));
        KELMORA_RETURN_IF_ERROR(writeHeader());
        return RecordPos{b, slot};
    }

    const bool isLast = target + 1 == chain_.size();
    // When the last block is full and the record belongs at its end, the insert becomes a plain
    // append into a new block.
    if (isLast && slot == count) return append(record, events);

    // Split: the records of b plus the new one; the lower half stays, the rest moves to a new
    // block linked after b.
    // The block after b gets a new back pointer: read it (back) before anything is written.
    if (const int following = le16(blockData(b)); following != 0) (void)blockData(following);
    KELMORA_RETURN_IF_ERROR(readBackFailure_);
    const int n = allocateBlock();
    if (n == 0) return Status::error(name_ + kBlockLimitReached);
    data = blockData(b) + kBlockHeader;
    std::vector<std::uint8_t> all(static_cast<std::size_t>(count + 1) * recSize);
    std::memcpy(all.data(), data, static_cast<std::size_t>(slot) * recSize);
    std::memcpy(all.data() + slot * recSize, rec, static_cast<std::size_t>(recSize));
    std::memcpy(all.data() + (slot + 1) * recSize, data + slot * recSize,
                static_cast<std::size_t>(count - slot) * recSize);
    // For example, a count of 20 plus the new record gives 21: 10 records stay and 11 move.
    const int keep = (count + 1) / 2;
    const int moved = count + 1 - keep;
    // Read here, before the next pointer of b is changed below.
    const int oldNext = le16(blockData(b));
    std::uint8_t* np = blockData(n);
    putLe16(np, static_cast<std::uint32_t>(oldNext));
    putLe16(np + 2, static_cast<std::uint32_t>(b));
    std::memcpy(np + kBlockHeader, all.data() + keep * recSize,
                static_cast<std::size_t>(moved) * recSize);
    setCount(n, moved);
    std::memcpy(data, all.data(), static_cast<std::size_t>(keep) * recSize);
    setCount(b, keep);
    putLe16(blockData(b), static_cast<std::uint32_t>(n));
    chain_.insert(chain_.begin() + static_cast<std::ptrdiff_t>(target) + 1, n);
    // Every block after the insertion point moves up one position, so its chainIndex_ entry is
    // renumbered.
    for (std::size_t i = target + 1; i < chain_.size(); ++i)
        chainIndex_[static_cast<std::size_t>(chain_[i])] = static_cast<int>(i);
    if (isLast) header_.lastBlock = n;
    ++header_.records;
    invalidateRows();
    events.push_back(
        {slot == 0 ? BlockEvent::Kind::FirstKeyChanged : BlockEvent::Kind::CountChanged, b, 0});
    events.push_back({BlockEvent::Kind::BlockAdded, n, b});
    // Same order as in append: the new block and the header first, then b pointing to the new
    // block, then the old follower's back pointer.
    KELMORA_RETURN_IF_ERROR(writeBlock(n));
    KELMORA_RETURN_IF_ERROR(writeHeader());
    KELMORA_RETURN_IF_ERROR(writeBlock(b));
    if (oldNext != 0) {
        putLe16(blockData(oldNext) + 2, static_cast<std::uint32_t>(n));
        KELMORA_RETURN_IF_ERROR(writeBlock(oldNext));
    }
    // For example, with keep = 10, slot 12 ends up in n at slot 2.
    return slot < keep ? RecordPos{b, slot} : RecordPos{n, slot - keep};
}

Status DataFile::update(RecordPos pos, std::span<const std::uint8_t> record,
                        std::vector<BlockEvent>& events) {
    std::memcpy(blockData(pos.block) + kBlockHeader + pos.slot * header_.recordSize, record.data(),
                record.size());
    // Only slot 0 is reported, since no other slot holds the block's first key.
    if (pos.slot == 0) events.push_back({BlockEvent::Kind::FirstKeyChanged, pos.block, 0});
    return writeBlock(pos.block);
}

Status DataFile::remove(RecordPos pos, std::vector<BlockEvent>& events) {
    const int count = recordsInBlock(pos.block);
    // A block's last record cannot be removed here, so this method never leaves a block empty.
    if (count <= 1)
        return Status::unsupported(name_ + ": der letzte Satz von Block " +
                                   std::to_string(pos.block) + " lässt sich nicht entfernen");
    const int recSize = header_.recordSize;
    std::uint8_t* data = blockData(pos.block) + kBlockHeader;
    std::memmove(data + pos.slot * recSize, data + (pos.slot + 1) * recSize,
                 static_cast<std::size_t>(count - pos.slot - 1) * recSize);
    // The last slot, now freed, is zeroed.
    std::memset(data + (count - 1) * recSize, 0, static_cast<std::size_t>(recSize));
    setCount(pos.block, count - 1);
    --header_.records;
    invalidateRows();
    events.push_back(
        {pos.slot == 0 ? BlockEvent::Kind::FirstKeyChanged : BlockEvent::Kind::CountChanged,
         pos.block, 0});
    KELMORA_RETURN_IF_ERROR(writeBlock(pos.block));
    return writeHeader();
}

}  // namespace kelmora::paradox

namespace kelmora::paradox {

// Builds a new file from records that are already in order and fills each block with one record
// fewer than it can hold, so that later inserts find room. For example, a capacity of 20 stores
// 19. A capacity of 1 stays at 1.
Status DataFile::writePacked(platform::FileSystem& fs, const std::string& path, Header h,
                             const std::vector<std::vector<std::uint8_t>>& records) {
    const int recSize = h.recordSize;
    const int capacity = (h.blockSize - kBlockHeader) / recSize;
    const int perBlock = capacity > 1 ? capacity - 1 : capacity;
    const std::size_t count = records.size();
    const std::size_t blocks =
        (count + static_cast<std::size_t>(perBlock) - 1) / static_cast<std::size_t>(perBlock);
    if (blocks > 65535)
        return Status::error(platform::baseName(path) + ": " + counted(count, "Satz", "Sätze") +
                             " sind zu viele für eine Datei (höchstens 65.535 Blöcke)");
    std::vector<std::uint8_t> data(blocks * static_cast<std::size_t>(h.blockSize), 0);
    for (std::size_t b = 0; b < blocks; ++b) {
        std::uint8_t* p = data.data() + b * static_cast<std::size_t>(h.blockSize);
        const std::size_t first = b * static_cast<std::size_t>(perBlock);
        const std::size_t n = std::min(count - first, static_cast<std::size_t>(perBlock));
        // Blocks are numbered 1 to n in file order; each links to the next and back to the
        // previous, the last has next 0 and the first has previous 0.
        putLe16(p, b + 1 < blocks ? static_cast<std::uint32_t>(b + 2) : 0);
        putLe16(p + 2, static_cast<std::uint32_t>(b));
        putLe16(p + 4, static_cast<std::uint32_t>((static_cast<int>(n) - 1) * recSize));
        for (std::size_t i = 0; i < n; ++i)
            std::memcpy(p + kBlockHeader + i * static_cast<std::size_t>(recSize),
                        records[first + i].data(), static_cast<std::size_t>(recSize));
        if (h.encryptionKey)
            encryptDataBlock(std::span(p, static_cast<std::size_t>(h.blockSize)), h.encryptionKey,
                             static_cast<std::uint32_t>(b + 1));
    }
    h.records = static_cast<std::uint32_t>(count);
    h.totalBlocks = h.usedBlocks = static_cast<int>(blocks);
    // With no records, only the header is written, and its first block is 0.
    h.firstBlock = blocks ? 1 : 0;
    h.lastBlock = static_cast<int>(blocks);
    h.freeList = 0;
    h.store();
    // The file is written to a temporary path beside the target, synced, and then renamed over it,
    // so the target is replaced only by a complete file.
    const std::string tmp = path + ".kelmora-tmp";
    {
        KELMORA_ASSIGN_OR_RETURN(auto out, fs.open(tmp, platform::OpenMode::Create));
        KELMORA_RETURN_IF_ERROR(out->writeAt(0, h.raw));
        if (!data.empty())
            KELMORA_RETURN_IF_ERROR(out->writeAt(static_cast<std::uint64_t>(h.headerSize), data));
        KELMORA_RETURN_IF_ERROR(out->sync());
    }
    return fs.rename(tmp, path);
}

}  // namespace kelmora::paradox
