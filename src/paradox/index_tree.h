#pragma once
// A .PX primary index (or the .Y tree of a secondary index): a B-tree over the data blocks of
// its .DB (or .X) file. Level-1 entries name a data block, its first key and its record
// count; higher levels name a child index block, its first key and the sum of its counts.
// The tree is held in memory, follows the data file's block events, and writes only the
// index blocks that changed.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/result.h"
#include "paradox/data_file.h"
#include "paradox/header.h"
#include "platform/file_system.h"

namespace kelmora::paradox {

class IndexTree {
  public:
    // Loads an index file and checks it against its data file: every data block in chain
    // order, first keys, counts. A mismatch fails with a message naming the index block.
    static Result<std::unique_ptr<IndexTree>> load(platform::FileSystem& fs,
                                                   const std::string& path, const DataFile& data);
    // A fresh tree over `data`, keeping `header` (read from the old file or made by the
    // creator) for everything but the counters.
    static Result<std::unique_ptr<IndexTree>> build(Header header, const std::string& path,
                                                    const DataFile& data);
    // Reads only the header of an index file (to rebuild a damaged one with its settings).
    static Result<Header> readHeader(platform::FileSystem& fs, const std::string& path);

    const Header& header() const { return header_; }
    const std::string& path() const { return path_; }
    int keyLength() const { return keyLen_; }

    // Follows what changed in the data file; the nodes touched become dirty.
    Status apply(const std::vector<BlockEvent>& events, const DataFile& data);
    // Writes new and changed index blocks, then the header, to the open file; while writes
    // are combined, they wait for flush().
    Status writeChanges(platform::FileSystem& fs);
    // While on, writeChanges() only collects; switching off flushes.
    Status combineWrites(platform::FileSystem& fs, bool on);
    Status flush(platform::FileSystem& fs);
    // Writes the whole index to a new file and renames it over the old one.
    Status writeWhole(platform::FileSystem& fs);
    // Lets go of the file (the tree stays in memory); openForWrite opens it again.
    void closeFile() { file_.reset(); }
    // Makes what was written durable (through the open file, if any).
    Status sync(platform::FileSystem& fs) { return platform::syncFile(fs, file_.get(), path_); }
    // Opens the index file for writing now, so that a file that cannot be written refuses
    // before the table itself changes.
    Status openForWrite(platform::FileSystem& fs);
    void setCounter(int value) {
        header_.raw[hdr::kIndexCounter] = static_cast<std::uint8_t>(value);
    }

  private:
    struct Entry {
        std::string key;
        int child = 0;
        std::uint32_t count = 0;
    };
    struct Node {
        int level = 1;  // 1: entries name data blocks
        int parent = 0;
        int prev = 0, next = 0;  // allocation chain
        std::vector<Entry> entries;
    };

    IndexTree() = default;
    std::string firstKey(const DataFile& data, int block) const;
    int newNode(int level);
    std::size_t entryIndex(const Node& node, int child) const;
    void addToAncestors(int nodeBlock, std::int64_t delta);
    void refreshKeyUpwards(int nodeBlock);
    Status splitIfFull(int nodeBlock, bool appending);
    void setChild(int child, int level, int nodeBlock);
    std::vector<std::uint8_t> serialize(int block) const;
    Status verify(const DataFile& data) const;
    // The header's counters from the tree; the entry count is kept as entries come, so that
    // a change costs no walk over every node.
    void updateHeader();
    std::uint32_t countEntries() const;
    int capacity() const;

    std::string path_, name_;
    Header header_;
    int keyLen_ = 0;
    std::map<int, Node> nodes_;
    std::uint32_t entryCount_ = 0;  // entries in all nodes
    std::map<int, int> leafOf_;     // data block -> index block holding its entry
    int lastAllocated_ = 0;
    int lastWrittenBlocks_ = 0;                // blocks the file on disk already has
    std::vector<std::uint8_t> writtenHeader_;  // the header's fixed part as last written
    std::set<int> dirty_;
    bool combining_ = false;
    std::unique_ptr<platform::File> file_;
};

}  // namespace kelmora::paradox
