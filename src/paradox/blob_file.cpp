/*
 * Reads and writes the memo/blob side file of a table. The file is a 4096-byte header chunk
 * followed by blocks on 4096-byte boundaries: a type-2 block holds one large value, and a type-3
 * block is split into up to 64 entries of 16-byte units for small values. Every file access goes
 * through readRange and writeRange, which decrypt and encrypt in 256-byte chunks when a key is
 * set, so callers handle plain bytes. open checks the size and the header. write reopens the file
 * for writing on first use, bumps the header's modification counter and returns a BlobPointer that
 * read later resolves. The position of the current sub-block and its next free unit and entry live
 * in members, so small values keep packing into it across writes.
 */
#include "paradox/blob_file.h"

#include <cstring>

#include "paradox/bytes.h"
#include "paradox/cipher.h"
#include "paradox/wording.h"
#include "platform/path.h"

namespace kelmora::paradox {
namespace {

// Header and block size; every block offset is a multiple of it.
constexpr std::uint64_t kChunk = 4096;
constexpr int kSmallLimit = 2048;  // larger blobs get a block of their own
// A sub-block's entry table starts at byte 12 with 5 bytes per entry, so 64 entries end at byte
// 332, and data starts at the next 16-byte unit, unit 21 (byte 336).
constexpr int kFirstDataUnit = 0x150 / 16;
// A 4096-byte sub-block has 256 units of 16 bytes; a value fits only while the next unit plus its
// own units stays at or below this.
constexpr int kUnits = 4096 / 16;

// Builds a zeroed 4096-byte header with block type 0 at byte 0, which open checks, and
// modification counter 1 in bytes 3–4, which nextModNumber increments; the other fixed values are
// copied as given.
std::vector<std::uint8_t> emptyHeader() {
    std::vector<std::uint8_t> h(kChunk, 0);
    h[0] = 0;
    putLe16(&h[1], 1);
    putLe16(&h[3], 1);  // modification counter
    const std::uint8_t magic[] = {0x82, 0x73, 0x02, 0x00, 0x29, 0x00};
    std::memcpy(&h[5], magic, sizeof magic);
    putLe16(&h[0x0B], 0x1000);
    putLe16(&h[0x0D], 0x1000);
    h[0x10] = 0x10;
    putLe16(&h[0x11], 0x40);
    putLe16(&h[0x13], 0x0800);
    putLe16(&h[0x29], 0x02A1);
    return h;
}

}  // namespace

Result<std::unique_ptr<BlobFile>> BlobFile::open(platform::FileSystem& fs, const std::string& path,
                                                 std::uint32_t key) {
    std::unique_ptr<BlobFile> mb(new BlobFile());
    mb->name_ = platform::baseName(path);
    mb->path_ = path;
    mb->fs_ = &fs;
    mb->key_ = key;
    // The file is opened read-only here; openForWrite replaces this handle on the first write.
    KELMORA_ASSIGN_OR_RETURN(mb->file_, fs.open(path, platform::OpenMode::Read));
    KELMORA_ASSIGN_OR_RETURN(mb->size_, mb->file_->size());
    // A file shorter than the header chunk is rejected before any read, so after a successful open
    // head_ holds a full 4096 bytes.
    if (mb->size_ < kChunk)
        return Status::corrupt(mb->name_ + ": die Memo-/Blob-Datei ist mit " +
                               counted(mb->size_, "Byte", "Bytes") +
                               " kürzer als ihr Kopf (4096 Bytes)");
    KELMORA_ASSIGN_OR_RETURN(mb->head_, mb->readRange(0, kChunk));
    // head_ comes through readRange and is therefore already decrypted; when a key is set, the
    // message names a different password as a possible cause.
    if (mb->head_[0] != 0)
        return Status::corrupt(mb->name_ + ": Position 0: Blocktyp " +
                               std::to_string(mb->head_[0]) + ", wo der Kopfblock stehen müsste" +
                               (key ? " (mit einem anderen Kennwort verschlüsselt?)" : ""));
    return mb;
}

Status BlobFile::create(platform::FileSystem& fs, const std::string& path, std::uint32_t key) {
    auto head = emptyHeader();
    // With a key set, the header is written encrypted in 256-byte chunks, matching how readRange
    // decrypts it later.
    if (key) encryptBlobChunks(head, key);
    KELMORA_ASSIGN_OR_RETURN(auto file, fs.open(path, platform::OpenMode::Create));
    KELMORA_RETURN_IF_ERROR(file->writeAt(0, head));
    // The file is synced and not kept open, so the new file still has to be opened with open
    // before use.
    return file->sync();
}

Result<std::vector<std::uint8_t>> BlobFile::readRange(std::uint64_t offset,
                                                      std::size_t length) const {
    // Encrypted files are read in whole 256-byte chunks.
    const std::uint64_t start = key_ ? offset & ~std::uint64_t{255} : offset;
    const std::uint64_t end =
        key_ ? (offset + length + 255) & ~std::uint64_t{255} : offset + length;
    // The check uses the rounded end, so with a key a read near the end of the file fails if the
    // last 256-byte chunk is incomplete.
    if (end > size_)
        return Status::corrupt(name_ + ": Position " + std::to_string(offset) + ": " +
                               counted(length, "Byte reicht", "Bytes reichen") +
                               " über das Dateiende hinaus (die Datei hat " +
                               counted(size_, "Byte", "Bytes") + ")");
    std::vector<std::uint8_t> buf(end - start);
    KELMORA_RETURN_IF_ERROR(file_->readAt(start, buf));
    if (key_) decryptBlobChunks(buf, key_);
    // Unencrypted reads, or encrypted ones that are already aligned, return the buffer as read
    // without a second copy.
    if (start == offset && buf.size() == length) return buf;
    return std::vector<std::uint8_t>(
        buf.begin() + static_cast<std::ptrdiff_t>(offset - start),
        buf.begin() + static_cast<std::ptrdiff_t>(offset - start + length));
}

Result<Bytes> BlobFile::read(const BlobPointer& ptr) const {
    const std::string where = name_ + ": Position " + std::to_string(ptr.offset);
    // Offset 0 is the header, and blocks start only on 4096-byte boundaries, so no other offset
    // can be a block.
    if (ptr.offset == 0 || ptr.offset % kChunk != 0)
        return Status::corrupt(where +
                               ": der Verweis liegt nicht auf einer Blockgrenze (4096 Bytes)");
    // Reads only 3 bytes first, enough to learn the block type before choosing how to parse.
    KELMORA_ASSIGN_OR_RETURN(auto head, readRange(ptr.offset, 3));
    const int type = head[0];
    if (type == 2) {
        // A type-2 block holds one value, and pointers to it carry index 0xFF, as write sets.
        if (ptr.index != 0xFF)
            return Status::corrupt(where +
                                   ": ein Block für einen einzelnen Wert wird mit Eintrag " +
                                   std::to_string(ptr.index) + " angesprochen");
        KELMORA_ASSIGN_OR_RETURN(auto bh, readRange(ptr.offset, 9));
        const std::uint32_t len = le32(&bh[3]);
        if (len != ptr.length)
            return Status::corrupt(where + ": der Block enthält " + counted(len, "Byte", "Bytes") +
                                   ", der Satz nennt " + std::to_string(ptr.length));
        // Bytes 1–2 give the block's size in 4096-byte chunks, including the 9-byte head: a
        // 5000-byte value needs 5009 bytes, so 2 chunks suffice.
        const std::uint64_t chunks = le16(&bh[1]);
        if (chunks * kChunk < static_cast<std::uint64_t>(len) + 9)
            return Status::corrupt(where + ": ein Wert von " + counted(len, "Byte", "Bytes") +
                                   " passt nicht in seine " +
                                   counted(chunks, "Teilblock", "Teilblöcke") + " zu 4096 Bytes");
        return readRange(ptr.offset + 9, len);
    }
    if (type == 3) {
        // Entry indices run from 0 to 63, matching the 64 five-byte slots that write fills from 63
        // downward.
        if (ptr.index >= 64)
            return Status::corrupt(where + ": Eintrag " + std::to_string(ptr.index) +
                                   " eines aufgeteilten Blocks gibt es nicht");
        KELMORA_ASSIGN_OR_RETURN(auto e, readRange(ptr.offset + 12 + 5u * ptr.index, 5));
        // e[0] is the data's start unit, and unit 0 is taken by the block head, so 0 marks an
        // unused slot.
        if (e[0] == 0)
            return Status::corrupt(where + ": Eintrag " + std::to_string(ptr.index) +
                                   " ist unbenutzt");
        // The length is the full units plus the bytes used in the last one: e[1] = 2 and e[4] = 4
        // give 16 + 4 = 20 bytes.
        const std::uint32_t len = (e[1] - 1u) * 16u + e[4];
        if (e[1] == 0 || len != ptr.length)
            return Status::corrupt(where + ": Eintrag " + std::to_string(ptr.index) + " enthält " +
                                   counted(len, "Byte", "Bytes") + ", der Satz nennt " +
                                   std::to_string(ptr.length));
        const std::uint32_t dataOff = e[0] * 16u;
        // Rejects an entry whose units would run past the end of its own 4096-byte block.
        if (dataOff + len > kChunk)
            return Status::corrupt(where + ": Eintrag " + std::to_string(ptr.index) +
                                   " reicht über seinen Block hinaus");
        return readRange(ptr.offset + dataOff, len);
    }
    return Status::corrupt(where + ": Blocktyp " + std::to_string(type) +
                           ", wo ein Memo-/Blob-Block stehen müsste");
}

Status BlobFile::writeRange(std::uint64_t offset, std::vector<std::uint8_t> plain) {
    // Encrypts the buffer that was passed by value, so the caller's data is left untouched.
    if (key_) encryptBlobChunks(plain, key_);
    KELMORA_RETURN_IF_ERROR(file_->writeAt(offset, plain).withContext(name_));
    // The size grows to cover writes past the end, so later block positions, rounded up from
    // size_, fall after them.
    size_ = std::max<std::uint64_t>(size_, offset + plain.size());
    return Status::ok();
}

Result<std::uint16_t> BlobFile::nextModNumber() {
    // Increments the in-memory counter; wrapping from 65535 gives 0, which is skipped so the
    // counter restarts at 1.
    std::uint16_t mod = static_cast<std::uint16_t>(le16(&head_[3]) + 1);
    if (mod == 0) mod = 1;
    putLe16(&head_[3], mod);
    KELMORA_RETURN_IF_ERROR(
        writeRange(0, std::vector<std::uint8_t>(head_.begin(), head_.begin() + 256)));
    return mod;
}

Status BlobFile::openForWrite() {
    // Reopens only once; later writes reuse the read-write handle, which also serves reads.
    if (writable_) return Status::ok();
    KELMORA_ASSIGN_OR_RETURN(file_, fs_->open(path_, platform::OpenMode::ReadWrite));
    writable_ = true;
    return Status::ok();
}

Result<BlobPointer> BlobFile::write(const Bytes& data) {
    KELMORA_RETURN_IF_ERROR(openForWrite());
    BlobPointer ptr;
    ptr.length = static_cast<std::uint32_t>(data.size());
    if (static_cast<int>(data.size()) > kSmallLimit) {
        // Rounds the value plus its 9-byte head up to whole chunks: 5000 bytes give 2 chunks, 8192
        // bytes give 3.
        const std::uint64_t chunks = (data.size() + 9 + kChunk - 1) / kChunk;
        // The chunk count is stored in 16 bits, which caps a value at 65535 chunks.
        if (chunks > 0xFFFF)
            return Status::invalidArgument(name_ + ": ein Wert von " +
                                           counted(data.size(), "Byte", "Bytes") +
                                           " ist zu groß für die Memo-/Blob-Datei");
        // The new block starts at the end of the file, rounded up to the next 4096-byte boundary.
        const std::uint64_t at = (size_ + kChunk - 1) / kChunk * kChunk;
        KELMORA_ASSIGN_OR_RETURN(std::uint16_t mod, nextModNumber());
        std::vector<std::uint8_t> block(chunks * kChunk, 0);
        block[0] = 2;
        putLe16(&block[1], static_cast<std::uint32_t>(chunks));
        putLe32(&block[3], ptr.length);
        putLe16(&block[7], mod);
        std::memcpy(&block[9], data.data(), data.size());
        // Header counter first: the block stays unreferenced until the record is written.
        KELMORA_RETURN_IF_ERROR(writeRange(at, std::move(block)));
        ptr.offset = static_cast<std::uint32_t>(at);
        ptr.index = 0xFF;
        ptr.mod = mod;
        return ptr;
    }
    // Small values take whole 16-byte units: 20 bytes take 2 units.
    const int units = static_cast<int>((data.size() + 15) / 16);
    // A new sub-block is started when none exists yet, when all 64 entries are used, or when the
    // value's units do not fit after the last value.
    if (subBlock_ == 0 || subNextEntry_ < 0 || subNextUnit_ + units > kUnits) {
        subBlock_ = (size_ + kChunk - 1) / kChunk * kChunk;
        subNextUnit_ = kFirstDataUnit;
        subNextEntry_ = 63;
        std::vector<std::uint8_t> block(kChunk, 0);
        block[0] = 3;
        putLe16(&block[1], 1);
        KELMORA_RETURN_IF_ERROR(writeRange(subBlock_, std::move(block)));
    }
    KELMORA_ASSIGN_OR_RETURN(std::uint16_t mod, nextModNumber());
    // The whole block is read back, one entry and its data are placed in it, and the whole block
    // is rewritten, so earlier entries are kept.
    KELMORA_ASSIGN_OR_RETURN(auto block, readRange(subBlock_, kChunk));
    // Entries are handed out from 63 downward; after entry 0 the counter becomes -1, which forces
    // a new sub-block on the next write.
    const int entry = subNextEntry_--;
    std::uint8_t* e = &block[12 + 5 * entry];
    e[0] = static_cast<std::uint8_t>(subNextUnit_);
    e[1] = static_cast<std::uint8_t>(units);
    putLe16(e + 2, mod);
    // Stores the bytes used in the last unit: 20 bytes in 2 units store 4.
    e[4] = static_cast<std::uint8_t>(data.size() - (units - 1) * 16u);
    std::memcpy(&block[static_cast<std::size_t>(subNextUnit_) * 16], data.data(), data.size());
    // Advances past this value so the next one in the same sub-block starts right after it.
    subNextUnit_ += units;
    KELMORA_RETURN_IF_ERROR(writeRange(subBlock_, std::move(block)));
    ptr.offset = static_cast<std::uint32_t>(subBlock_);
    ptr.index = static_cast<std::uint8_t>(entry);
    ptr.mod = mod;
    return ptr;
}

}  // namespace kelmora::paradox
