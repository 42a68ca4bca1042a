/*
 * Keeps a Paradox index tree in memory as a map from block number to Node. Level-1 entries name a
 * data block with its first key and record count; higher entries name a child node with its first
 * key and subtree count. load reads and decrypts every reachable block and checks it against the
 * data file's block chain, while build creates a fresh tree from that chain. apply then keeps the
 * tree in step with BlockEvents, splitting full nodes and fixing counts and keys in ancestors, and
 * dirty_ collects the changed blocks. flush or writeWhole write the changes out, and combineWrites
 * lets several changes share one flush.
 */
#include "paradox/index_tree.h"

#include <algorithm>
#include <cstring>

#include "paradox/bytes.h"
#include "paradox/cipher.h"
#include "paradox/wording.h"
#include "platform/path.h"

namespace kelmora::paradox {
namespace {

// Each index block starts with three two-byte words: the next block, the previous block and the
// offset of its last entry.
constexpr int kBlockHeader = 6;

Status notAnIndex(const std::string& name, const Header& h) {
    return Status::corrupt(name + ": Kopf, Position " + hexPosition(hdr::kFileType) +
                           ": Dateityp " + std::to_string(static_cast<int>(h.fileType)) +
                           " ist kein Index");
}

Status keysTooLong(const std::string& name, int keyLen, const DataFile& data) {
    return Status::corrupt(name + ": die Schlüssel sind mit " +
                           counted(static_cast<std::uint64_t>(keyLen), "Byte", "Bytes") +
                           " länger als die Sätze von " + data.displayName());
}

Status tooFewEntries(const std::string& name, int keyLen) {
    return Status::unsupported(name + ": Schlüssel von " +
                               counted(static_cast<std::uint64_t>(keyLen), "Byte", "Bytes") +
                               " lassen zu wenige Einträge je Indexblock zu");
}

// Index entries store block number and count as 16-bit field values (sign bit inverted).
std::uint16_t encodeWord(std::uint32_t v) {
    // Adding 0x8000 modulo 65536 flips the top bit, so block 5 is stored as 0x8005. decodeWord
    // undoes this with an XOR on the big-endian bytes.
    return static_cast<std::uint16_t>((v + 0x8000u) & 0xFFFF);
}
std::uint32_t decodeWord(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(((p[0] << 8) | p[1]) ^ 0x8000) & 0xFFFF;
}

}  // namespace

// Each entry takes the key plus six bytes. For example, 2048-byte blocks with a 10-byte key hold
// (2048 - 6) / 16 = 127 entries.
int IndexTree::capacity() const {
    return (header_.blockSize - kBlockHeader) / (keyLen_ + 6);
}

// Keys are the leading keyLen_ bytes of a record, so the first record of a data block supplies the
// block's key.
std::string IndexTree::firstKey(const DataFile& data, int block) const {
    const std::uint8_t* r = data.recordAt({block, 0});
    return std::string(reinterpret_cast<const char*>(r), static_cast<std::size_t>(keyLen_));
}

// Reads at most the first 4096 bytes, which parseHeader accepts only if the whole header lies
// within them. Fails unless the file is an index tree.
Result<Header> IndexTree::readHeader(platform::FileSystem& fs, const std::string& path) {
    KELMORA_ASSIGN_OR_RETURN(auto file, fs.open(path, platform::OpenMode::Read));
    KELMORA_ASSIGN_OR_RETURN(auto size, file->size());
    std::vector<std::uint8_t> head(std::min<std::uint64_t>(size, 0x1000));
    KELMORA_RETURN_IF_ERROR(file->readAt(0, head));
    KELMORA_ASSIGN_OR_RETURN(Header h, parseHeader(head, platform::baseName(path)));
    if (!h.isIndexTree()) return notAnIndex(platform::baseName(path), h);
    return h;
}

Result<std::unique_ptr<IndexTree>> IndexTree::load(platform::FileSystem& fs,
                                                   const std::string& path, const DataFile& data) {
    std::unique_ptr<IndexTree> t(new IndexTree());
    t->path_ = path;
    t->name_ = platform::baseName(path);
    // The whole file is read once, and blocks are copied out of this buffer.
    KELMORA_ASSIGN_OR_RETURN(std::vector<std::uint8_t> bytes, fs.readAll(path));
    KELMORA_ASSIGN_OR_RETURN(t->header_, parseHeader(bytes, t->name_));
    Header& h = t->header_;
    if (!h.isIndexTree()) return notAnIndex(t->name_, h);
    // The key length is the sum of the index's field sizes, and the data records must be at least
    // that long.
    for (const auto& f : h.fields) t->keyLen_ += f.size;
    if (t->keyLen_ > data.header().recordSize) return keysTooLong(t->name_, t->keyLen_, data);
    if (t->capacity() < 3) return tooFewEntries(t->name_, t->keyLen_);
    const std::size_t bs = static_cast<std::size_t>(h.blockSize);
    auto blockAt = [&](int b) -> Result<std::vector<std::uint8_t>> {
        // Block b starts at headerSize + (b - 1) * blockSize; with a 2048-byte header and
        // 2048-byte blocks, block 3 lies at 6144. Numbers outside 1..totalBlocks are corrupt,
        // while a block cut short by the end of the file is padded with zeros.
        const std::uint64_t off = h.headerSize + static_cast<std::uint64_t>(b - 1) * bs;
        if (b < 1 || b > h.totalBlocks)
            return Status::corrupt(t->name_ + ": Indexblock " + std::to_string(b) +
                                   " liegt außerhalb der Datei (sie hat " +
                                   counted(h.totalBlocks, "Block", "Blöcke") + ")");
        std::vector<std::uint8_t> blk(bs, 0);
        if (off < bytes.size())
            std::memcpy(blk.data(), bytes.data() + off,
                        std::min<std::uint64_t>(bs, bytes.size() - off));
        // Decryption takes the block number as well as the header key, the same pair serialize
        // uses to encrypt.
        if (h.encryptionKey) decryptDataBlock(blk, h.encryptionKey, static_cast<std::uint32_t>(b));
        return blk;
    };
    if (h.indexLevels > 0) {
        // Walk from the root; every block must be reached once.
        std::vector<std::pair<int, int>> todo{{h.indexRoot, h.indexLevels}};
        // Records, for each child block, the node that named it, so that the child's Node gets its
        // parent when it is popped from the stack.
        std::map<int, int> parents;
        while (!todo.empty()) {
            auto [b, level] = todo.back();
            todo.pop_back();
            // Rejecting a repeat ensures that every block has a single parent and that the walk
            // ends.
            if (t->nodes_.count(b))
                return Status::corrupt(t->name_ + ": Indexblock " + std::to_string(b) +
                                       " wird zweimal erreicht");
            KELMORA_ASSIGN_OR_RETURN(auto blk, blockAt(b));
            Node node;
            node.level = level;
            node.parent = parents.count(b) ? parents[b] : 0;
            node.next = le16(blk.data());
            node.prev = le16(blk.data() + 2);
            // last is the offset of the last entry from the end of the block header, so n = last /
            // esize + 1; with 16-byte entries, last = 32 means three entries. last must be a whole
            // multiple of esize, and that entry must end inside the block.
            const int last = les16(blk.data() + 4);
            const int esize = t->keyLen_ + 6;
            if (last < 0 || last % esize != 0 || kBlockHeader + last + esize > h.blockSize)
                return Status::corrupt(t->name_ + ": Indexblock " + std::to_string(b) +
                                       ": die Position des letzten Eintrags (" +
                                       std::to_string(last) + ") ist ungültig");
            const int n = last / esize + 1;
            for (int i = 0; i < n; ++i) {
                const std::uint8_t* e = blk.data() + kBlockHeader + i * esize;
                Entry entry;
                entry.key.assign(reinterpret_cast<const char*>(e),
                                 static_cast<std::size_t>(t->keyLen_));
                entry.child = static_cast<int>(decodeWord(e + t->keyLen_));
                entry.count = decodeWord(e + t->keyLen_ + 2);
                // Inner entries queue their child one level down. Leaf entries record which leaf
                // holds each data block, which is the map apply uses to find entries.
                if (level > 1) {
                    parents[entry.child] = b;
                    todo.push_back({entry.child, level - 1});
                } else {
                    t->leafOf_[entry.child] = b;
                }
                node.entries.push_back(std::move(entry));
            }
            t->nodes_[b] = std::move(node);
        }
    }
    // New blocks are chained after the file's last block. lastWrittenBlocks_ marks which blocks
    // already exist on disk, so that flush can write the new ones first.
    t->lastAllocated_ = h.lastBlock;
    t->lastWrittenBlocks_ = h.totalBlocks;
    // The fixed header part as read is the baseline that flush compares against to decide whether
    // the header must be rewritten.
    t->writtenHeader_.assign(h.raw.begin(),
                             h.raw.begin() + std::min<std::size_t>(h.raw.size(), hdr::kFixedEnd));
    KELMORA_RETURN_IF_ERROR(t->verify(data));
    // entryCount_ counts entries at every level, which is what the header's record count holds.
    t->entryCount_ = t->countEntries();
    return t;
}

Status IndexTree::verify(const DataFile& data) const {
    auto fail = [&](const std::string& what) { return Status::corrupt(name_ + ": " + what); };
    // Level 1 in tree order must list the data chain's blocks in order.
    std::vector<const Entry*> leaves;
    // Counts entries in all visited nodes; the total is checked at the end against the header's
    // record count.
    std::uint32_t total = 0;
    // Recurses depth-first and returns in sum the records under block b. Each inner entry must
    // carry its child's first key and the child's record total.
    std::function<Status(int, const std::string*, std::uint32_t*)> walk =
        [&](int b, const std::string* expectKey, std::uint32_t* sum) -> Status {
        const Node& node = nodes_.at(b);
        if (node.entries.empty()) return fail("Indexblock " + std::to_string(b) + " ist leer");
        if (expectKey && node.entries.front().key != *expectKey)
            return fail("Indexblock " + std::to_string(b) +
                        ": der erste Schlüssel weicht vom Eintrag im übergeordneten Block ab");
        std::uint32_t s = 0;
        for (const auto& e : node.entries) {
            ++total;
            if (node.level > 1) {
                std::uint32_t childSum = 0;
                KELMORA_RETURN_IF_ERROR(walk(e.child, &e.key, &childSum));
                // Only the low 16 bits are compared, because counts are stored as 16-bit words; a
                // subtree of 70000 records matches a stored count of 4464.
                if ((childSum & 0xFFFF) != e.count)
                    return fail("Indexblock " + std::to_string(b) + ": der Eintrag für Block " +
                                std::to_string(e.child) + " zählt " +
                                counted(e.count, "Satz", "Sätze") + ", sein Teilbaum " +
                                std::to_string(childSum));
                s += childSum;
            } else {
                // Leaves are collected left to right, which is the order the data chain must
                // match.
                leaves.push_back(&e);
                s += e.count;
            }
        }
        *sum = s;
        return Status::ok();
    };
    if (header_.indexLevels > 0) {
        std::uint32_t sum = 0;
        KELMORA_RETURN_IF_ERROR(walk(header_.indexRoot, nullptr, &sum));
    }
    const auto& chain = data.chain();
    std::size_t withRecords = 0;
    // Data blocks without records have no leaf entry, so only non-empty blocks are counted and
    // compared.
    for (int b : chain)
        if (data.recordsInBlock(b) > 0) ++withRecords;
    if (leaves.size() != withRecords)
        return fail("der Index nennt " + counted(leaves.size(), "Datenblock", "Datenblöcke") +
                    ", " + data.displayName() + " hat " + std::to_string(withRecords));
    std::size_t li = 0;
    for (int b : chain) {
        const int n = data.recordsInBlock(b);
        if (n == 0) continue;
        // Each leaf entry must name the chain's block at the same position and hold that block's
        // record count and first key.
        const Entry& e = *leaves[li++];
        if (e.child != b)
            return fail("Eintrag " + std::to_string(li) + " nennt Datenblock " +
                        std::to_string(e.child) + ", in der Blockkette steht dort Block " +
                        std::to_string(b));
        if (e.count != static_cast<std::uint32_t>(n))
            return fail("der Eintrag für Datenblock " + std::to_string(b) + " zählt " +
                        counted(e.count, "Satz", "Sätze") + ", der Block enthält " +
                        std::to_string(n));
        if (e.key != firstKey(data, b))
            return fail("der Eintrag für Datenblock " + std::to_string(b) +
                        " trägt nicht den ersten Schlüssel des Blocks");
    }
    if (header_.records != total)
        return fail("Kopf, Position " + hexPosition(hdr::kRecords) + ": zählt " +
                    counted(header_.records, "Eintrag", "Einträge") + ", der Baum hat " +
                    std::to_string(total));
    return Status::ok();
}

// Allocates blocks from 1 in order: all leaves first, then each upper level, so the root is the
// last block. With no records the tree has no nodes, indexRoot is set to 1 and the level count is
// zero.
Result<std::unique_ptr<IndexTree>> IndexTree::build(Header header, const std::string& path,
                                                    const DataFile& data) {
    std::unique_ptr<IndexTree> t(new IndexTree());
    t->path_ = path;
    t->name_ = platform::baseName(path);
    t->header_ = std::move(header);
    for (const auto& f : t->header_.fields) t->keyLen_ += f.size;
    if (t->keyLen_ > data.header().recordSize) return keysTooLong(t->name_, t->keyLen_, data);
    if (t->capacity() < 3) return tooFewEntries(t->name_, t->keyLen_);
    t->header_.totalBlocks = 0;
    // Level 1: one entry per data block, packed leaving one free slot per block as Paradox does.
    const int fill = t->capacity() - 1;
    std::vector<int> level;
    int current = 0;
    for (int b : data.chain()) {
        const int n = data.recordsInBlock(b);
        if (n == 0) continue;
        // A new node starts when none exists yet or when the current one holds fill entries; with
        // capacity 127, each node takes 126 entries.
        if (current == 0 || static_cast<int>(t->nodes_[current].entries.size()) >= fill) {
            current = t->newNode(1);
            level.push_back(current);
        }
        t->nodes_[current].entries.push_back(
            {t->firstKey(data, b), b, static_cast<std::uint32_t>(n)});
        t->leafOf_[b] = current;
    }
    // height counts the levels built so far. Each pass of the loop groups the level below into
    // parent nodes, summing child counts, until one node is left.
    int height = level.empty() ? 0 : 1;
    while (level.size() > 1) {
        std::vector<int> upper;
        current = 0;
        for (int child : level) {
            if (current == 0 || static_cast<int>(t->nodes_[current].entries.size()) >= fill) {
                current = t->newNode(height + 1);
                upper.push_back(current);
            }
            std::uint32_t sum = 0;
            for (const auto& e : t->nodes_[child].entries) sum += e.count;
            t->nodes_[current].entries.push_back(
                {t->nodes_[child].entries.front().key, child, sum});
            t->nodes_[child].parent = current;
        }
        level = std::move(upper);
        ++height;
    }
    t->header_.indexRoot = level.empty() ? 1 : level.front();
    t->header_.indexLevels = height;
    t->entryCount_ = t->countEntries();
    t->updateHeader();
    return t;
}

// Numbers come from totalBlocks. Each new block is linked after the previously allocated one
// whatever its level, so next and prev follow allocation order. Both the new block and its
// predecessor are marked dirty.
int IndexTree::newNode(int level) {
    const int b = ++header_.totalBlocks;
    Node node;
    node.level = level;
    node.prev = lastAllocated_;
    if (lastAllocated_ != 0) {
        nodes_[lastAllocated_].next = b;
        dirty_.insert(lastAllocated_);
    }
    lastAllocated_ = b;
    nodes_[b] = std::move(node);
    dirty_.insert(b);
    return b;
}

std::uint32_t IndexTree::countEntries() const {
    std::uint32_t entries = 0;
    for (const auto& [b, node] : nodes_) entries += static_cast<std::uint32_t>(node.entries.size());
    return entries;
}

// Every block counts as used and the free list is always zero; store then copies these counters
// into raw.
void IndexTree::updateHeader() {
    header_.records = entryCount_;
    header_.usedBlocks = header_.totalBlocks;
    header_.firstBlock = nodes_.empty() ? 0 : 1;
    header_.lastBlock = lastAllocated_;
    header_.freeList = 0;
    header_.store();
}

// Returns entries.size() when child is absent; callers use the result as an index, so they require
// child to be present.
std::size_t IndexTree::entryIndex(const Node& node, int child) const {
    for (std::size_t i = 0; i < node.entries.size(); ++i)
        if (node.entries[i].child == child) return i;
    return node.entries.size();
}

// Walks parent links up to the root, adding delta to the entry that names the current child in
// each ancestor. For example, three records added to a data block raise every ancestor entry on
// its path by 3.
void IndexTree::addToAncestors(int nodeBlock, std::int64_t delta) {
    int child = nodeBlock;
    int parent = nodes_[child].parent;
    while (parent != 0) {
        Node& p = nodes_[parent];
        Entry& e = p.entries[entryIndex(p, child)];
        e.count = static_cast<std::uint32_t>(static_cast<std::int64_t>(e.count) + delta);
        dirty_.insert(parent);
        child = parent;
        parent = p.parent;
    }
}

// Only a node's first entry supplies its parent's key. Propagation therefore stops when the parent
// already holds the key, or when the changed node is not the parent's first entry.
void IndexTree::refreshKeyUpwards(int nodeBlock) {
    int child = nodeBlock;
    int parent = nodes_[child].parent;
    while (parent != 0) {
        Node& p = nodes_[parent];
        const std::size_t i = entryIndex(p, child);
        if (p.entries[i].key == nodes_[child].entries.front().key) return;
        p.entries[i].key = nodes_[child].entries.front().key;
        dirty_.insert(parent);
        if (i != 0) return;
        child = parent;
        parent = p.parent;
    }
}

// Level-1 children are data blocks tracked in leafOf_; higher-level children are nodes with their
// own parent field.
void IndexTree::setChild(int child, int level, int nodeBlock) {
    if (level == 1)
        leafOf_[child] = nodeBlock;
    else
        nodes_[child].parent = nodeBlock;
}

// A node may go one entry over fill (reaching capacity) before this runs. Its tail then moves into
// a new sibling, which is entered right after it in the parent.
Status IndexTree::splitIfFull(int nodeBlock, bool appending) {
    const int fill = capacity() - 1;
    if (static_cast<int>(nodes_[nodeBlock].entries.size()) <= fill) return Status::ok();
    // The check runs before any block is allocated, so a failing split leaves the tree unchanged.
    if (header_.totalBlocks >= 65533)
        return Status::error(name_ + ": der Index hat die Höchstzahl von 65.535 Blöcken erreicht");
    const int level = nodes_[nodeBlock].level;
    const int fresh = newNode(level);
    Node& node = nodes_[nodeBlock];
    Node& other = nodes_[fresh];
    // Appending in key order moves only the new last entry; otherwise split in half.
    const std::size_t keep = appending ? node.entries.size() - 1 : node.entries.size() / 2;
    other.entries.assign(node.entries.begin() + static_cast<std::ptrdiff_t>(keep),
                         node.entries.end());
    node.entries.resize(keep);
    std::uint32_t moved = 0;
    // moved is the record total of the moved entries; their children are repointed to the new
    // node.
    for (const auto& e : other.entries) {
        moved += e.count;
        setChild(e.child, level, fresh);
    }
    // Splitting the root grows the tree by one level. A new root gets two entries, one for the old
    // node and one for its sibling, and both count toward entryCount_.
    if (node.parent == 0) {
        const int root = newNode(level + 1);
        Node& r = nodes_[root];
        std::uint32_t kept = 0;
        for (const auto& e : nodes_[nodeBlock].entries) kept += e.count;
        r.entries.push_back({nodes_[nodeBlock].entries.front().key, nodeBlock, kept});
        r.entries.push_back({nodes_[fresh].entries.front().key, fresh, moved});
        entryCount_ += 2;
        nodes_[nodeBlock].parent = root;
        nodes_[fresh].parent = root;
        header_.indexRoot = root;
        header_.indexLevels = level + 1;
        return Status::ok();
    }
    const int parent = node.parent;
    other.parent = parent;
    Node& p = nodes_[parent];
    const std::size_t i = entryIndex(p, nodeBlock);
    // The parent's total stays the same: the old entry loses moved records and the new entry right
    // after it gains them.
    p.entries[i].count -= moved;
    p.entries.insert(p.entries.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                     Entry{nodes_[fresh].entries.front().key, fresh, moved});
    ++entryCount_;
    dirty_.insert(parent);
    // The parent may now be over fill itself. It counts as appending only if the new entry is its
    // last one.
    return splitIfFull(parent, appending && i + 1 == p.entries.size() - 1);
}

// Events are handled in order, and counts and keys are read fresh from the data file rather than
// from the event.
Status IndexTree::apply(const std::vector<BlockEvent>& events, const DataFile& data) {
    for (const BlockEvent& ev : events) {
        if (ev.kind == BlockEvent::Kind::BlockAdded) {
            const std::uint32_t n = static_cast<std::uint32_t>(data.recordsInBlock(ev.block));
            // The first block added to an empty tree becomes a single leaf that is also the root.
            if (nodes_.empty()) {
                const int leaf = newNode(1);
                nodes_[leaf].entries.push_back({firstKey(data, ev.block), ev.block, n});
                ++entryCount_;
                leafOf_[ev.block] = leaf;
                header_.indexRoot = leaf;
                header_.indexLevels = 1;
                continue;
            }
            // A new data block goes into the leaf that holds the block it follows, directly after
            // that block's entry, so leaf order keeps matching chain order.
            auto it = leafOf_.find(ev.after);
            if (it == leafOf_.end())
                return Status::error(name_ + ": Datenblock " + std::to_string(ev.after) +
                                     " hat keinen Indexeintrag");
            const int leaf = it->second;
            Node& node = nodes_[leaf];
            const std::size_t i = entryIndex(node, ev.after) + 1;
            node.entries.insert(node.entries.begin() + static_cast<std::ptrdiff_t>(i),
                                Entry{firstKey(data, ev.block), ev.block, n});
            ++entryCount_;
            leafOf_[ev.block] = leaf;
            dirty_.insert(leaf);
            addToAncestors(leaf, n);
            // appending is true when the new entry lands at the end of its leaf, so a split moves
            // only that entry.
            KELMORA_RETURN_IF_ERROR(splitIfFull(leaf, i + 1 == node.entries.size()));
            continue;
        }
        auto it = leafOf_.find(ev.block);
        if (it == leafOf_.end())
            return Status::error(name_ + ": Datenblock " + std::to_string(ev.block) +
                                 " hat keinen Indexeintrag");
        const int leaf = it->second;
        Node& node = nodes_[leaf];
        const std::size_t i = entryIndex(node, ev.block);
        Entry& e = node.entries[i];
        // Other events reset the entry's count to the block's current record count and pass the
        // difference up; a stored 12 with 10 records now gives delta -2.
        const auto n = static_cast<std::uint32_t>(data.recordsInBlock(ev.block));
        const std::int64_t delta =
            static_cast<std::int64_t>(n) - static_cast<std::int64_t>(e.count);
        e.count = n;
        dirty_.insert(leaf);
        if (delta != 0) addToAncestors(leaf, delta);
        // Only a key change in a leaf's first entry can change keys higher up.
        if (ev.kind == BlockEvent::Kind::FirstKeyChanged) {
            std::string key = firstKey(data, ev.block);
            if (e.key != key) {
                e.key = std::move(key);
                if (i == 0) refreshKeyUpwards(leaf);
            }
        }
    }
    updateHeader();
    return Status::ok();
}

// The stored last-entry offset is (entries - 1) * esize, for example 32 for three 16-byte entries.
// The unused tail of the block stays zero, and each entry's third word is written as encoded 0.
std::vector<std::uint8_t> IndexTree::serialize(int block) const {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(header_.blockSize), 0);
    const Node& node = nodes_.at(block);
    putLe16(out.data(), static_cast<std::uint32_t>(node.next));
    putLe16(out.data() + 2, static_cast<std::uint32_t>(node.prev));
    const int esize = keyLen_ + 6;
    putLe16(out.data() + 4,
            static_cast<std::uint32_t>((static_cast<int>(node.entries.size()) - 1) * esize));
    std::uint8_t* p = out.data() + kBlockHeader;
    for (const auto& e : node.entries) {
        std::memcpy(p, e.key.data(), e.key.size());
        putBe(p + keyLen_, 2, encodeWord(static_cast<std::uint32_t>(e.child)));
        putBe(p + keyLen_ + 2, 2, encodeWord(e.count));
        putBe(p + keyLen_ + 4, 2, encodeWord(0));
        p += esize;
    }
    if (header_.encryptionKey)
        encryptDataBlock(out, header_.encryptionKey, static_cast<std::uint32_t>(block));
    return out;
}

// While combining is on, changes stay in dirty_ and in the header until combining is turned off.
Status IndexTree::writeChanges(platform::FileSystem& fs) {
    return combining_ ? Status::ok() : flush(fs);
}

// Turning combining off flushes what has accumulated; any other call only sets the flag.
Status IndexTree::combineWrites(platform::FileSystem& fs, bool on) {
    if (!on && combining_) KELMORA_RETURN_IF_ERROR(flush(fs));
    combining_ = on;
    return Status::ok();
}

Status IndexTree::flush(platform::FileSystem& fs) {
    updateHeader();
    // The counters all lie in the fixed part of the header; it is written when they changed
    // (a record that only raises a count leaves the header as it was).
    const std::span<const std::uint8_t> fixed(
        header_.raw.data(), std::min<std::size_t>(header_.raw.size(), hdr::kFixedEnd));
    const bool headerChanged =
        !std::equal(fixed.begin(), fixed.end(), writtenHeader_.begin(), writtenHeader_.end());
    // Nothing is opened or written when neither blocks nor counters changed.
    if (dirty_.empty() && !headerChanged) return Status::ok();
    KELMORA_RETURN_IF_ERROR(openForWrite(fs));
    // New blocks (beyond the old end) first, then rewritten ones, then the header.
    for (int pass = 0; pass < 2; ++pass) {
        for (int b : dirty_) {
            const bool fresh = b > lastWrittenBlocks_;
            if ((pass == 0) != fresh) continue;
            Status s = file_->writeAt(
                header_.headerSize + static_cast<std::uint64_t>(b - 1) * header_.blockSize,
                serialize(b));
            if (!s.isOk()) return s.withContext(name_ + ": Indexblock " + std::to_string(b));
        }
    }
    // A failed block write returns before this point, so the header on disk keeps its old
    // counters.
    if (headerChanged) {
        KELMORA_RETURN_IF_ERROR(file_->writeAt(0, fixed).withContext(name_ + ": Kopf"));
        writtenHeader_.assign(fixed.begin(), fixed.end());
    }
    dirty_.clear();
    // After a successful flush every block up to totalBlocks exists on disk, so only later blocks
    // count as new.
    lastWrittenBlocks_ = header_.totalBlocks;
    return Status::ok();
}

// The file is opened read-write once and kept for later flushes.
Status IndexTree::openForWrite(platform::FileSystem& fs) {
    if (file_) return Status::ok();
    KELMORA_ASSIGN_OR_RETURN(file_, fs.open(path_, platform::OpenMode::ReadWrite));
    return Status::ok();
}

// Writes the complete header and every node into a temporary file, syncs it and renames it over
// path_, so the index file is replaced as a whole.
Status IndexTree::writeWhole(platform::FileSystem& fs) {
    updateHeader();
    const std::string tmp = path_ + ".kelmora-tmp";
    {
        KELMORA_ASSIGN_OR_RETURN(auto out, fs.open(tmp, platform::OpenMode::Create));
        KELMORA_RETURN_IF_ERROR(out->writeAt(0, header_.raw));
        for (const auto& [b, node] : nodes_)
            KELMORA_RETURN_IF_ERROR(out->writeAt(
                header_.headerSize + static_cast<std::uint64_t>(b - 1) * header_.blockSize,
                serialize(b)));
        KELMORA_RETURN_IF_ERROR(out->sync());
    }
    // Our own handle goes first: Windows does not replace a file that is open.
    file_.reset();
    KELMORA_RETURN_IF_ERROR(fs.rename(tmp, path_));
    // The file on disk now matches memory, so the baseline and the block counters are reset as
    // after a flush, and the next flush opens the new file.
    writtenHeader_.assign(
        header_.raw.begin(),
        header_.raw.begin() + std::min<std::size_t>(header_.raw.size(), hdr::kFixedEnd));
    file_.reset();
    dirty_.clear();
    lastWrittenBlocks_ = header_.totalBlocks;
    return Status::ok();
}

}  // namespace kelmora::paradox
