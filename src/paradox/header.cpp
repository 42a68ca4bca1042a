/*
 * Parses the fixed part of a Paradox file header, the level-4+ extension block and the variable
 * field descriptions into a Header. It validates sizes and counts, and reports corruption with the
 * file name and, where known, the byte position. The raw header bytes are kept so that store can
 * later patch only the counters in place. Index trees stop after the table name, while tables and
 * .X files go on to field names and, with the extension, to field numbers, sort name and index
 * name.
 */
#include "paradox/header.h"

#include <cstring>

#include "paradox/bytes.h"
#include "paradox/wording.h"

namespace kelmora::paradox {
namespace {

// Reads a NUL-terminated string at pos, failing when it runs past end.
bool readCString(std::span<const std::uint8_t> b, std::size_t& pos, std::size_t end,
                 std::string& out) {
    // On success pos ends just past the terminator; on failure it is left where the scan stopped.
    std::size_t start = pos;
    while (pos < end && b[pos] != 0) ++pos;
    if (pos >= end) return false;
    out.assign(reinterpret_cast<const char*>(b.data() + start), pos - start);
    ++pos;
    return true;
}

}  // namespace

// For example, a .DB with versionId 5 has the extension block, while a .PX with the same versionId
// does not.
bool Header::hasExtension() const {
    return !isIndexTree() && versionId >= 5;
}

bool Header::isSecondaryData() const {
    return fileType == FileType::SecondaryData || fileType == FileType::SecondaryDataMaint ||
           fileType == FileType::SecondaryDataG || fileType == FileType::SecondaryDataGMaint;
}

// For example, versionId 4 gives 35, 7 gives 4, 11 gives 5, and anything from 12 up gives 7.
int Header::level() const {
    if (versionId <= 3) return 3;
    if (versionId == 4) return 35;
    if (versionId <= 9) return 4;
    if (versionId <= 11) return 5;
    return 7;
}

// Only the counters are written back and everything else in raw stays as parsed. The total block
// count goes both to its own slot and to kMaxBlocks. Index trees get their root block and level
// count, other files their auto-increment counter.
void Header::store() {
    std::uint8_t* p = raw.data();
    putLe32(p + hdr::kRecords, records);
    putLe16(p + hdr::kUsedBlocks, static_cast<std::uint32_t>(usedBlocks));
    putLe16(p + hdr::kTotalBlocks, static_cast<std::uint32_t>(totalBlocks));
    putLe16(p + hdr::kFirstBlock, static_cast<std::uint32_t>(firstBlock));
    putLe16(p + hdr::kLastBlock, static_cast<std::uint32_t>(lastBlock));
    putLe16(p + hdr::kMaxBlocks, static_cast<std::uint32_t>(totalBlocks));
    putLe16(p + hdr::kFreeList, static_cast<std::uint32_t>(freeList));
    if (isIndexTree()) {
        putLe16(p + hdr::kIndexRoot, static_cast<std::uint32_t>(indexRoot));
        p[hdr::kIndexLevels] = static_cast<std::uint8_t>(indexLevels);
    } else {
        putLe32(p + hdr::kAutoInc, autoInc);
    }
}

Result<Header> parseHeader(std::span<const std::uint8_t> b, const std::string& fileName) {
    auto corrupt = [&](const std::string& what) {
        return Status::corrupt(fileName + ": Kopf: " + what);
    };
    auto corruptAt = [&](std::size_t offset, const std::string& what) {
        return Status::corrupt(fileName + ": Kopf, Position " + hexPosition(offset) + ": " + what);
    };
    // The fixed part up to 0x58 must be present before any offset below is read.
    if (b.size() < hdr::kFixedEnd)
        return corrupt("die Datei ist mit " + counted(b.size(), "Byte", "Bytes") +
                       " kürzer als ein Paradox-Dateikopf");
    Header h;
    h.recordSize = le16(&b[hdr::kRecordSize]);
    h.headerSize = le16(&b[hdr::kHeaderSize]);
    const int type = b[hdr::kFileType];
    if (type > 8) return corruptAt(hdr::kFileType, "unbekannter Dateityp " + std::to_string(type));
    h.fileType = static_cast<FileType>(type);
    const int code = b[hdr::kBlockSizeCode];
    if (code < 1 || code > 32)
        return corruptAt(hdr::kBlockSizeCode, "Blockgrößen-Code " + std::to_string(code) +
                                                  " liegt nicht zwischen 1 und 32");
    // Codes 1..32 give blocks from 1024 to 32768 bytes; for example, code 4 means 4096 bytes.
    h.blockSize = code * 1024;
    h.records = le32(&b[hdr::kRecords]);
    h.usedBlocks = le16(&b[hdr::kUsedBlocks]);
    h.totalBlocks = le16(&b[hdr::kTotalBlocks]);
    h.firstBlock = le16(&b[hdr::kFirstBlock]);
    h.lastBlock = le16(&b[hdr::kLastBlock]);
    h.indexRoot = le16(&b[hdr::kIndexRoot]);
    h.indexLevels = b[hdr::kIndexLevels];
    h.numFields = le16(&b[hdr::kNumFields]);
    h.keyFields = le16(&b[hdr::kKeyFields]);
    h.sortCode = b[hdr::kSortCode];
    h.versionId = b[hdr::kVersionId];
    h.autoInc = le32(&b[hdr::kAutoInc]);
    h.freeList = le16(&b[hdr::kFreeList]);

    if (h.headerSize < hdr::kFixedEnd)
        return corruptAt(hdr::kHeaderSize,
                         "Kopfgröße " + std::to_string(h.headerSize) + " ist zu klein");
    if (static_cast<std::size_t>(h.headerSize) > b.size())
        return corruptAt(hdr::kHeaderSize, "Kopfgröße " + std::to_string(h.headerSize) +
                                               " ist größer als die Datei (" +
                                               counted(b.size(), "Byte", "Bytes") + ")");
    if (h.numFields < 1 || h.numFields > 255)
        return corruptAt(hdr::kNumFields, "Feldanzahl " + std::to_string(h.numFields) +
                                              " liegt nicht zwischen 1 und 255");
    // A record must fit in a block after its six leading bytes, so with 2048-byte blocks the
    // record size may be at most 2042.
    if (h.recordSize < 1 || h.recordSize > h.blockSize - 6)
        return corruptAt(hdr::kRecordSize, "Satzlänge " + std::to_string(h.recordSize) +
                                               " passt nicht in einen Block von " +
                                               std::to_string(h.blockSize) + " Bytes");
    // raw is stored only after the size checks, so it always holds exactly headerSize bytes.
    h.raw.assign(b.begin(), b.begin() + h.headerSize);

    const bool ext = h.hasExtension();
    if (ext && h.headerSize < hdr::kExtEnd)
        return corrupt("der Kopf einer Datei ab Version 4 ist kürzer als 0x78 Bytes");
    // Files with the extension keep the key at 0x5C, older ones at 0x25.
    h.encryptionKey = ext ? le32(&b[hdr::kEncryption2]) : le32(&b[hdr::kEncryption1]);
    if (ext) h.codePage = le16(&b[hdr::kCodePage]);

    const std::size_t end = static_cast<std::size_t>(h.headerSize);
    const std::size_t n = static_cast<std::size_t>(h.numFields);
    std::size_t pos = ext ? hdr::kExtEnd : hdr::kFixedEnd;
    // Each field description is two bytes: a type code followed by the size byte.
    if (pos + 2 * n > end) return corrupt("die Feldbeschreibungen reichen über den Kopf hinaus");
    int offset = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t typeCode = b[pos + 2 * i];
        const int sizeByte = b[pos + 2 * i + 1];
        auto t = fieldTypeFromCode(typeCode);
        if (!t)
            return corruptAt(pos + 2 * i, "Feld " + std::to_string(i + 1) +
                                              " hat den unbekannten Typcode " +
                                              std::to_string(typeCode));
        FieldDef f;
        f.type = *t;
        f.sizeByte = sizeByte;
        f.size = fieldByteSize(*t, sizeByte);
        // Alpha with size byte 0 gives size 0 and is rejected. Blob fields need room for at least
        // the 10-byte blob pointer.
        if (f.size <= 0 || (isBlobType(*t) && f.size < 10))
            return corruptAt(pos + 2 * i + 1, "Feld " + std::to_string(i + 1) +
                                                  " hat die ungültige Größe " +
                                                  std::to_string(sizeByte));
        // Offsets accumulate in header order, so each field starts where the sizes of all earlier
        // fields end.
        f.offset = offset;
        offset += f.size;
        h.fields.push_back(f);
    }
    pos += 2 * n;
    if (h.isIndexTree()) {
        // Index trees store keys plus block number, count and one unknown word.
        if (offset + 6 != h.recordSize)
            return corruptAt(hdr::kRecordSize, "Schlüssellänge " + std::to_string(offset) +
                                                   " + 6 weicht von der Satzlänge " +
                                                   std::to_string(h.recordSize) + " ab");
    } else if (offset != h.recordSize) {
        return corruptAt(hdr::kRecordSize,
                         "die Felder belegen " +
                             counted(static_cast<std::uint64_t>(offset), "Byte", "Bytes") +
                             ", die Satzlänge ist aber " + std::to_string(h.recordSize));
    }

    // Files with versionId 12 or more reserve 261 bytes for the table name, earlier ones 79.
    const std::size_t tableNameLen = h.versionId >= 12 ? 261 : 79;
    pos += 4;                            // in-memory pointer to the table name
    if (!h.isIndexTree()) pos += 4 * n;  // in-memory pointers to the field names
    if (pos + tableNameLen > end) {
        // Compact level-3.0 index headers may end inside the name; keep what is there.
        if (!h.isIndexTree()) return corrupt("der Tabellenname reicht über den Kopf hinaus");
    } else {
        // The name ends at its first NUL or at the reserved length, whichever comes first.
        std::size_t nameEnd = pos;
        while (nameEnd < pos + tableNameLen && b[nameEnd]) ++nameEnd;
        h.tableName.assign(reinterpret_cast<const char*>(&b[pos]), nameEnd - pos);
    }
    pos += tableNameLen;
    // Index trees carry no field names or extension data, so parsing ends here for them.
    if (h.isIndexTree()) return h;

    for (std::size_t i = 0; i < n; ++i) {
        if (!readCString(b, pos, end, h.fields[i].name))
            return corrupt("der Name von Feld " + std::to_string(i + 1) +
                           " reicht über den Kopf hinaus");
    }
    if (!ext) return h;

    // The stored offset is relative to 0x58, so a stored 0x100 points at 0x158. An offset before
    // the current position, or one whose numbers would run past the header, falls back to the
    // bytes right after the field names. If even those do not fit, fieldNumbers stays empty.
    std::size_t numbersAt = hdr::kExt + le16(&b[hdr::kFieldNumbersOffset]);
    if (numbersAt < pos || numbersAt + 2 * n > end) numbersAt = pos;
    if (numbersAt + 2 * n <= end) {
        for (std::size_t i = 0; i < n; ++i) h.fieldNumbers.push_back(le16(&b[numbersAt + 2 * i]));
        pos = numbersAt + 2 * n;
    }
    std::size_t sortAt = hdr::kExt + le16(&b[hdr::kSortNameOffset]);
    // The sort name uses the same fallback; an unterminated one becomes empty rather than an
    // error.
    if (sortAt < hdr::kExtEnd || sortAt >= end) sortAt = pos;
    if (!readCString(b, sortAt, end, h.sortName)) h.sortName.clear();
    // Only .XGn files name their index, and an unterminated name leaves indexName empty without
    // failing.
    if (h.fileType == FileType::SecondaryDataG || h.fileType == FileType::SecondaryDataGMaint) {
        std::size_t nameAt = hdr::kExt + le16(&b[hdr::kIndexNameOffset]);
        if (nameAt < end) (void)readCString(b, nameAt, end, h.indexName);
    }
    return h;
}

}  // namespace kelmora::paradox
