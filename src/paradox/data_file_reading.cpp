// DataFile, reading: loading a .DB or .X, its blocks in segments (read back from the file
// when let go of), the chain and the rows.

#include <algorithm>
#include <cstring>
#include <utility>

#include "paradox/bytes.h"
#include "paradox/cipher.h"
#include "paradox/data_file.h"
#include "paradox/wording.h"
#include "platform/path.h"

namespace kelmora::paradox {

Result<std::unique_ptr<DataFile>> DataFile::load(platform::FileSystem& fs, const std::string& path,
                                                 std::size_t segments) {
    std::unique_ptr<DataFile> df(new DataFile());
    df->fs_ = &fs;
    df->path_ = path;
    df->name_ = platform::baseName(path);
    df->budget_ = segments;
    KELMORA_ASSIGN_OR_RETURN(df->reader_, fs.open(path, platform::OpenMode::Read));
    KELMORA_ASSIGN_OR_RETURN(const std::uint64_t fileSize, df->reader_->size());
    df->knownSize_ = fileSize;
    {
        // The header is at most 64 KiB long (its size is a 16-bit word).
        std::vector<std::uint8_t> head(
            static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, std::uint64_t{1} << 16)));
        KELMORA_RETURN_IF_ERROR(df->reader_->readAt(0, head));
        KELMORA_ASSIGN_OR_RETURN(df->header_, parseHeader(head, df->name_));
    }
    Header& h = df->header_;
    if (h.isIndexTree())
        return Status::corrupt(df->name_ + ": Kopf, Position " + hexPosition(hdr::kFileType) +
                               ": Dateityp " + std::to_string(static_cast<int>(h.fileType)) +
                               " ist eine Indexdatei, keine Tabelle");
    const std::size_t bs = static_cast<std::size_t>(h.blockSize);
    const std::size_t available = fileSize - static_cast<std::size_t>(h.headerSize);
    // A damaged block count (0x0C) must not make us allocate and decrypt blocks the file
    // does not have (up to 2 GiB); the last block may be short (it reads as padded with zeros).
    const std::size_t present = (available + bs - 1) / bs;
    if (static_cast<std::size_t>(h.totalBlocks) > present) {
        df->problems_.push_back(df->name_ + ": Kopf, Position " + hexPosition(hdr::kTotalBlocks) +
                                ": zählt " + counted(h.totalBlocks, "Block", "Blöcke") +
                                ", die Datei enthält " + std::to_string(present));
        h.totalBlocks = static_cast<int>(present);
    }
    df->loadedBlocks_ = h.totalBlocks;
    df->segmentShift_ = shiftFor(h.blockSize);
    const std::size_t perSegment = df->blocksPerSegment();
    df->loadedSegments_.resize((static_cast<std::size_t>(h.totalBlocks) + perSegment - 1) /
                               perSegment);
    // Every block is read once, segment by segment, for the words at its start; with a budget
    // only the first segments stay.
    std::vector<BlockHead> heads(static_cast<std::size_t>(h.totalBlocks) + 1);
    df->counts_.assign(static_cast<std::size_t>(h.totalBlocks) + 1, 0);
    platform::PageMemory passing;  // with a budget: the segments read past it, one by one
    for (int first = 1; first <= h.totalBlocks; first += static_cast<int>(perSegment)) {
        const SegmentOf where = df->segmentOf(first);
        const std::size_t bytes = static_cast<std::size_t>(where.blocks) * bs;
        const bool kept = df->budget_ == 0 || df->held_.size() < df->budget_;
        platform::PageMemory& memory = kept ? *where.segment : passing;
        if (memory.size() < bytes) memory = platform::PageMemory(kept ? bytes : perSegment * bs);
        const std::span<std::uint8_t> out(memory.data(), bytes);
        KELMORA_RETURN_IF_ERROR(df->readSegment(out, first));
        for (int b = first; b < first + where.blocks; ++b) {
            const std::uint8_t* p = out.data() + static_cast<std::size_t>(b - first) * bs;
            const int last = les16(p + 4);
            heads[static_cast<std::size_t>(b)] = {le16(p), le16(p + 2), last};
            df->counts_[static_cast<std::size_t>(b)] = last < 0 ? 0 : last / h.recordSize + 1;
        }
        if (df->budget_ > 0 && kept) df->held_.push_back(where.segment);
    }
    KELMORA_RETURN_IF_ERROR(df->loadChain(heads, fileSize));
    if (df->budget_ == 0) df->reader_.reset();
    return df;
}

DataFile::SegmentOf DataFile::segmentOf(int block) const {
    // Segments hold a power of two of blocks: every record read finds its segment by a shift.
    const int shift = segmentShift_;
    const int per = 1 << shift;
    if (block <= loadedBlocks_) {
        const int index = (block - 1) >> shift;
        const int first = (index << shift) + 1;
        return {&loadedSegments_[static_cast<std::size_t>(index)], first,
                std::min(per, loadedBlocks_ - first + 1), static_cast<std::size_t>(block - first)};
    }
    const int index = (block - loadedBlocks_ - 1) >> shift;
    const int first = loadedBlocks_ + (index << shift) + 1;
    return {&addedSegments_[static_cast<std::size_t>(index)], first, per,
            static_cast<std::size_t>(block - first)};
}

// Reads the blocks from `first` on into `out` and decrypts them; what lies past the end of
// the file reads as zeros.
Status DataFile::readSegment(std::span<std::uint8_t> out, int first) const {
    const std::uint64_t offset =
        header_.headerSize + static_cast<std::uint64_t>(first - 1) * header_.blockSize;
    const std::size_t have = static_cast<std::size_t>(
        knownSize_ > offset ? std::min<std::uint64_t>(out.size(), knownSize_ - offset) : 0);
    if (have > 0) {
        platform::File* file = file_ ? file_.get() : reader_.get();
        if (!file) {
            KELMORA_ASSIGN_OR_RETURN(reader_, fs_->open(path_, platform::OpenMode::Read));
            file = reader_.get();
        }
        KELMORA_RETURN_IF_ERROR(file->readAt(offset, out.first(have)));
    }
    std::memset(out.data() + have, 0, out.size() - have);
    if (header_.encryptionKey != 0) {
        const std::size_t bs = static_cast<std::size_t>(header_.blockSize);
        for (std::size_t b = 0; b * bs < out.size(); ++b)
            decryptDataBlock(out.subspan(b * bs, bs), header_.encryptionKey,
                             static_cast<std::uint32_t>(first) + static_cast<std::uint32_t>(b));
    }
    return Status::ok();
}

std::uint8_t* DataFile::blockData(int block) {
    return const_cast<std::uint8_t*>(std::as_const(*this).blockBytes(block));
}

const std::uint8_t* DataFile::blockBytes(int block) const {
    const SegmentOf where = segmentOf(block);
    if (!*where.segment) readBackSegment(where);
    return where.segment->data() + where.at * static_cast<std::size_t>(header_.blockSize);
}

void DataFile::readBackSegment(const SegmentOf& where) const {
    const std::size_t bs = static_cast<std::size_t>(header_.blockSize);
    const std::size_t bytes = static_cast<std::size_t>(where.blocks) * bs;
    auto& segment = *where.segment;
    // A walk that keeps reading segments again is not in the order of the blocks (a keyed
    // table whose chain jumps about): past three reads of the whole file, everything stays.
    if (budget_ > 0 && ++budgetReads_ > 3 * (loadedSegments_.size() + addedSegments_.size()))
        holdEverything();
    if (budget_ > 0 && held_.size() >= budget_) {
        // The oldest segment read goes; its memory takes the new one when it fits, so that a
        // walk through a large file reuses the same few MiB.
        platform::PageMemory oldest = std::move(*held_.front());
        held_.erase(held_.begin());
        if (oldest.size() == bytes) segment = std::move(oldest);
    }
    if (!segment) segment = platform::PageMemory(bytes);
    const Status read = readSegment(std::span(segment.data(), bytes), where.first);
    if (!read.isOk()) {
        std::memset(segment.data(), 0, bytes);
        if (readBackFailure_.isOk())
            readBackFailure_ = read.withContext(name_ + ": Block " + std::to_string(where.first) +
                                                " ließ sich nicht wieder lesen");
    }
    if (budget_ > 0) held_.push_back(where.segment);
}

void DataFile::releaseWrittenSegments() {
    // After a failed write the blocks in memory may differ from the file's.
    if (!fs_ || writeFailed_ || !readBackFailure_.isOk() || addedSegments_.empty()) return;
    // The segment that takes the next appends stays: it would be read back at once.
    for (std::size_t i = 0; i + 1 < addedSegments_.size(); ++i) addedSegments_[i].reset();
}

std::size_t DataFile::addedSegmentsInMemory() const {
    return static_cast<std::size_t>(
        std::count_if(addedSegments_.begin(), addedSegments_.end(),
                      [](const auto& segment) { return static_cast<bool>(segment); }));
}

std::size_t DataFile::segmentsInMemory() const {
    return addedSegmentsInMemory() +
           static_cast<std::size_t>(
               std::count_if(loadedSegments_.begin(), loadedSegments_.end(),
                             [](const auto& segment) { return static_cast<bool>(segment); }));
}

int DataFile::shiftFor(int blockSize) {
    // The most blocks, a power of two, that fit into kSegmentBytes (a block is 1 to 32 KiB).
    int shift = 0;
    while ((std::size_t{2} << shift) * static_cast<std::size_t>(blockSize) <= kSegmentBytes)
        ++shift;
    return shift;
}

int DataFile::contiguousFrom(int block) const {
    const SegmentOf where = segmentOf(block);
    return where.first + where.blocks - block;
}

int DataFile::recordsInBlock(int block) const {
    return counts_[static_cast<std::size_t>(block)];
}

Status DataFile::loadChain(const std::vector<BlockHead>& heads, std::uint64_t fileSize) {
    const Header& h = header_;
    chainIndex_.assign(static_cast<std::size_t>(h.totalBlocks) + 1, -1);
    auto where = [&](int block) {
        return name_ + ": Block " + std::to_string(block) + " (Position " +
               std::to_string(h.headerSize + static_cast<std::uint64_t>(block - 1) * h.blockSize) +
               ")";
    };
    std::uint64_t total = 0;
    int block = h.firstBlock;
    int prev = 0;
    if (block == 0 && h.records != 0)
        return Status::corrupt(name_ + ": Kopf, Position " + hexPosition(hdr::kFirstBlock) +
                               ": kein erster Block, obwohl der Kopf " +
                               counted(h.records, "Satz", "Sätze") + " zählt");
    while (block != 0) {
        if (block < 1 || block > h.totalBlocks)
            return Status::corrupt(name_ + ": Blockverweis " + std::to_string(block) +
                                   " (nach Block " + std::to_string(prev) +
                                   ") zeigt aus der Datei hinaus (sie hat " +
                                   counted(h.totalBlocks, "Block", "Blöcke") + ")");
        if (chainIndex_[static_cast<std::size_t>(block)] >= 0)
            return Status::corrupt(where(block) +
                                   ": die Blockkette führt im Kreis zu diesem Block zurück");
        const BlockHead& head = heads[static_cast<std::size_t>(block)];
        const int last = head.lastOffset;
        int count = 0;
        if (last >= 0) {
            if (last % h.recordSize != 0 || kBlockHeader + last + h.recordSize > h.blockSize)
                return Status::corrupt(where(block) + ": die Position des letzten Satzes (" +
                                       std::to_string(last) + ") passt nicht zu Sätzen von " +
                                       std::to_string(h.recordSize) + " Bytes");
            count = last / h.recordSize + 1;
        }
        const std::uint64_t dataEnd =
            h.headerSize + static_cast<std::uint64_t>(block - 1) * h.blockSize + kBlockHeader +
            static_cast<std::uint64_t>(count) * h.recordSize;
        if (count > 0 && dataEnd > fileSize)
            return Status::corrupt(where(block) +
                                   ": die Sätze reichen über das Dateiende hinaus (die Datei hat " +
                                   counted(fileSize, "Byte", "Bytes") + ")");
        if (head.previous != prev)
            problems_.push_back(where(block) + ": der Verweis auf den vorigen Block ist " +
                                std::to_string(head.previous) + ", richtig wäre " +
                                std::to_string(prev));
        chainIndex_[static_cast<std::size_t>(block)] = static_cast<int>(chain_.size());
        chain_.push_back(block);
        total += static_cast<std::uint64_t>(count);
        prev = block;
        block = head.next;
    }
    if (total != h.records)
        problems_.push_back(name_ + ": Kopf, Position " + hexPosition(hdr::kRecords) + ": zählt " +
                            counted(h.records, "Satz", "Sätze") + ", die Blockkette enthält " +
                            std::to_string(total));
    if (!chain_.empty() && chain_.back() != h.lastBlock)
        problems_.push_back(name_ + ": Kopf, Position " + hexPosition(hdr::kLastBlock) +
                            ": nennt Block " + std::to_string(h.lastBlock) +
                            " als letzten, die Blockkette endet bei Block " +
                            std::to_string(chain_.back()));
    if (static_cast<int>(chain_.size()) != h.usedBlocks)
        problems_.push_back(name_ + ": Kopf, Position " + hexPosition(hdr::kUsedBlocks) +
                            ": zählt " + counted(h.usedBlocks, "belegten Block", "belegte Blöcke") +
                            ", die Blockkette hat " + std::to_string(chain_.size()));
    return Status::ok();
}

void DataFile::buildRows() const {
    rows_.clear();
    // Not the header's record count: a damaged one could ask for gigabytes.
    std::size_t total = 0;
    for (int b : chain_) total += static_cast<std::size_t>(recordsInBlock(b));
    rows_.reserve(total);
    for (int b : chain_) {
        const int n = recordsInBlock(b);
        for (int s = 0; s < n; ++s) rows_.push_back(packed({b, s}));
    }
    rowsValid_ = true;
}

std::size_t DataFile::recordCount() const {
    if (!rowsValid_) buildRows();
    return rows_.size();
}

RecordPos DataFile::position(std::size_t row) const {
    if (!rowsValid_) buildRows();
    return unpacked(rows_[row]);
}

const std::uint8_t* DataFile::recordAt(RecordPos pos) const {
    return blockBytes(pos.block) + kBlockHeader +
           static_cast<std::size_t>(pos.slot) * header_.recordSize;
}

const std::uint8_t* DataFile::record(std::size_t row) const {
    return recordAt(position(row));
}

}  // namespace kelmora::paradox
