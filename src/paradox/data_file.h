#pragma once
// The records of a .DB or .X file: header plus a chain of data blocks, loaded whole and kept
// decrypted in memory. Every change is written in an order that leaves a readable file if
// the process dies between two writes: new blocks first (past the end of the chain,
// invisible), then the header, then the existing blocks whose rewrite makes the change
// visible. New blocks are always taken at the end of the file, never from the free list, so
// a torn write can never hand a live block to the free list.
//
// Changes are written through at once, or, while writes are combined, kept until flush(),
// which writes each changed block once in that same order. In a table's .DB, records only
// ever move from existing blocks into new ones, so any subset of the rewritten existing blocks
// still shows each record of the batch whole or not at all. (In an .X, an edit of an indexed
// field may move an index record between existing blocks; an index a crash left out of step
// with its table is rebuilt before the next write, as the .PX is.)
//
// The blocks live in segments of about a MiB. Once a flush has written the blocks added
// since loading, every segment of them but the one that takes the next appends is let go of
// and read back from the file when it is needed again: a run that appends hundreds of
// thousands of records holds the tables it loaded, not a second copy of everything it wrote.
// A pointer into the blocks stays valid until the next flush(). A file only read can be held
// to a few segments (load's `segments`): then a pointer stays valid until a block of another
// segment is read.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"
#include "paradox/header.h"
#include "platform/file_system.h"
#include "platform/page_memory.h"

namespace kelmora::paradox {

struct RecordPos {
    int block = 0;  // block number, 1-based
    int slot = 0;   // record index inside the block
};

// What changed in the chain, so that an index over it can follow.
struct BlockEvent {
    enum class Kind { CountChanged, FirstKeyChanged, BlockAdded } kind;
    int block = 0;
    int after = 0;  // BlockAdded: the chain predecessor of the new block
};

using RecordLess = std::function<bool(const std::uint8_t*, const std::uint8_t*)>;

class DataFile {
  public:
    // Reads and checks the header and the block chain. Structural damage (pointers out of
    // range, loops, impossible record offsets) fails with file, block and offset; a header
    // record count that disagrees with the chain is kept as a problem (see problems()).
    // `segments`: hold at most that many segments of blocks in memory (0: all), for a file
    // that is only read, in about the order of its blocks.
    static Result<std::unique_ptr<DataFile>> load(platform::FileSystem& fs, const std::string& path,
                                                  std::size_t segments = 0);

    const Header& header() const { return header_; }
    Header& header() { return header_; }
    const std::string& path() const { return path_; }
    const std::string& displayName() const { return name_; }
    // Inconsistencies that do not stop reading but make the file unfit for writing.
    const std::vector<std::string>& problems() const { return problems_; }

    std::size_t recordCount() const;
    const std::uint8_t* record(std::size_t row) const;
    RecordPos position(std::size_t row) const;
    const std::uint8_t* recordAt(RecordPos pos) const;
    const std::vector<int>& chain() const { return chain_; }
    int recordsInBlock(int block) const;
    const std::uint8_t* blockBytes(int block) const;  // decrypted, blockSize bytes
    // Why a block written before could not be read back from the file, if it could not. The
    // block then reads as zeros, and nothing more is written through this object.
    const Status& readBackFailure() const { return readBackFailure_; }
    // How many of the segments of added blocks are held in memory (the rest lie on disk).
    std::size_t addedSegmentsInMemory() const;
    // Lifts the budget given to load(): every segment read from now on stays.
    void holdEverything() const {
        budget_ = 0;
        held_.clear();
    }
    // How many segments of blocks are held in memory, loaded and added.
    std::size_t segmentsInMemory() const;

    // Writes a new file of `records` packed into blocks in the given order (each block filled
    // but for one slot), with `header` for everything but the counters; written to a
    // temporary file and renamed over `path`.
    static Status writePacked(platform::FileSystem& fs, const std::string& path, Header header,
                              const std::vector<std::vector<std::uint8_t>>& records);

    // --- writing (after beginWrite) ---
    Status beginWrite(platform::FileSystem& fs);
    bool writable() const { return file_ != nullptr; }
    // Lets go of the file (its contents stay in memory); beginWrite opens it again.
    void closeFile() { file_.reset(); }
    // Makes what was written durable (through the open file, if any).
    Status sync(platform::FileSystem& fs) { return platform::syncFile(fs, file_.get(), path_); }
    // Appends after the last record of the chain (unkeyed tables).
    Result<RecordPos> append(std::span<const std::uint8_t> record, std::vector<BlockEvent>& events);
    // Inserts in the order given by `less` (keyed tables and X files).
    Result<RecordPos> insertSorted(std::span<const std::uint8_t> record, const RecordLess& less,
                                   std::vector<BlockEvent>& events);
    // Rewrites a record in its slot.
    Status update(RecordPos pos, std::span<const std::uint8_t> record,
                  std::vector<BlockEvent>& events);
    // Removes a record; fails with Unsupported when its block would become empty.
    Status remove(RecordPos pos, std::vector<BlockEvent>& events);
    // Finds the first record not less than `key` under `less` (records compared whole).
    std::size_t lowerBound(const std::uint8_t* key, const RecordLess& less) const;
    // Writes the header (after counters elsewhere in it changed).
    Status writeHeader();
    platform::File* file() { return file_.get(); }

    // While on, block and header writes wait for flush(); switching off flushes.
    Status combineWrites(bool on);
    // Writes what waits: new blocks, then the header, then rewritten existing blocks, each
    // run of neighbouring blocks in one write.
    Status flush();
    bool hasPendingWrites() const { return headerPending_ || !pendingBlocks_.empty(); }

  private:
    static constexpr int kBlockHeader = 6;  // next, previous, offset of the last record
    DataFile() = default;
    // The words at the start of each block, read once when loading.
    struct BlockHead {
        int next = 0, previous = 0, lastOffset = 0;
    };
    Status loadChain(const std::vector<BlockHead>& heads, std::uint64_t fileSize);
    void setCount(int block, int count);
    std::uint8_t* blockData(int block);
    int allocateBlock();
    Status writeBlock(int block);
    Status writeHeaderNow();
    Status writeBlocks(const std::vector<int>& ascending);
    void invalidateRows() { rowsValid_ = false; }
    void buildRows() const;
    // Where a block lies in memory: its segment, and its place there.
    struct SegmentOf {
        platform::PageMemory* segment;
        int first = 0;       // the segment's first block
        int blocks = 0;      // how many blocks it holds
        std::size_t at = 0;  // the block's place in it
    };
    SegmentOf segmentOf(int block) const;
    // Reads a segment back from the file; a failure leaves it zeroed (see readBackFailure).
    void readBackSegment(const SegmentOf& where) const;
    Status readSegment(std::span<std::uint8_t> out, int first) const;
    // After a flush: lets go of the added segments whose blocks are all on disk.
    void releaseWrittenSegments();

    std::string path_, name_;
    Header header_;
    // Blocks 1..loadedBlocks_, the blocks the file held when loaded, lie in segments of
    // blocksPerSegment() from block 1 (the last one as long as needed); blocks added since,
    // in full segments from block loadedBlocks_ + 1, so that a growing table never moves or
    // doubles what it holds. All decrypted; null where a segment lies on disk only.
    static constexpr std::size_t kSegmentBytes = std::size_t{1} << 20;
    std::size_t blocksPerSegment() const { return std::size_t{1} << segmentShift_; }
    static int shiftFor(int blockSize);
    int segmentShift_ = 0;  // log2 of the blocks per segment
    // How many blocks from `block` on lie next to each other in memory.
    int contiguousFrom(int block) const;
    int loadedBlocks_ = 0;
    mutable std::vector<platform::PageMemory> loadedSegments_;
    mutable std::vector<platform::PageMemory> addedSegments_;
    // With a budget: the segments read, oldest first, of which the oldest go first.
    mutable std::size_t budget_ = 0;
    mutable std::vector<platform::PageMemory*> held_;
    mutable std::size_t budgetReads_ = 0;  // segments read again under the budget
    // What the file holds, as far as this object knows: blocks past it read as zeros.
    std::uint64_t knownSize_ = 0;
    mutable std::unique_ptr<platform::File> reader_;  // for reading back, when not writing
    mutable Status readBackFailure_;
    bool writeFailed_ = false;
    platform::FileSystem* fs_ = nullptr;
    // Records per block, by block number: the chain's walks need no block's bytes.
    std::vector<int> counts_;
    std::vector<int> chain_;
    std::vector<int> chainIndex_;  // block -> index in chain_, -1 when not in the chain
    std::vector<std::string> problems_;
    std::unique_ptr<platform::File> file_;
    // Each row's block and slot, packed in 32 bits (a table has at most 65,535 blocks, a block
    // at most 32 KiB): a million rows take 4 MB.
    static std::uint32_t packed(RecordPos pos) {
        return static_cast<std::uint32_t>(pos.block) << 16 | static_cast<std::uint32_t>(pos.slot);
    }
    static RecordPos unpacked(std::uint32_t row) {
        return {static_cast<int>(row >> 16), static_cast<int>(row & 0xFFFF)};
    }
    mutable std::vector<std::uint32_t> rows_;
    mutable bool rowsValid_ = false;
    bool combining_ = false;
    std::vector<int> pendingBlocks_;  // unordered, each once
    std::vector<bool> isPending_;     // by block number
    bool headerPending_ = false;
    int blocksOnDisk_ = 0;  // blocks the file held at the last flush
};

}  // namespace kelmora::paradox
