#include "paradox/header.h"

#include <cstring>

#include "paradox/bytes.h"

namespace kelmora::paradox {
namespace {

// Reads a NUL-terminated string at pos, failing when it runs past end.
bool readCString(std::span<const std::uint8_t> b, std::size_t& pos, std::size_t end,
                 std::string& out) {
    std::size_t start = pos;
    while (pos < end && b[pos] != 0) ++pos;
    if (pos >= end) return false;
    out.assign(reinterpret_cast<const char*>(b.data() + start), pos - start);
    ++pos;
    return true;
}

}  // namespace

bool Header::hasExtension() const {
    return !isIndexTree() && versionId >= 5;
}

bool Header::isSecondaryData() const {
    return fileType == FileType::SecondaryData || fileType == FileType::SecondaryDataMaint ||
           fileType == FileType::SecondaryDataG || fileType == FileType::SecondaryDataGMaint;
}

int Header::level() const {
    if (versionId <= 3) return 3;
    if (versionId == 4) return 35;
    if (versionId <= 9) return 4;
    if (versionId <= 11) return 5;
    return 7;
}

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
        return Status::corrupt(fileName + ": header: " + what);
    };
    if (b.size() < hdr::kFixedEnd) return corrupt("file is shorter than a Paradox header");
    Header h;
    h.recordSize = le16(&b[hdr::kRecordSize]);
    h.headerSize = le16(&b[hdr::kHeaderSize]);
    const int type = b[hdr::kFileType];
    if (type > 8) return corrupt("unknown file type " + std::to_string(type) + " at offset 0x04");
    h.fileType = static_cast<FileType>(type);
    const int code = b[hdr::kBlockSizeCode];
    if (code < 1 || code > 32)
        return corrupt("block size code " + std::to_string(code) + " at offset 0x05 is not 1..32");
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
        return corrupt("header size " + std::to_string(h.headerSize) +
                       " at offset 0x02 is too small");
    if (static_cast<std::size_t>(h.headerSize) > b.size())
        return corrupt("header size " + std::to_string(h.headerSize) +
                       " is larger than the file (" + std::to_string(b.size()) + " bytes)");
    if (h.numFields < 1 || h.numFields > 255)
        return corrupt("field count " + std::to_string(h.numFields) +
                       " at offset 0x21 is not 1..255");
    if (h.recordSize < 1 || h.recordSize > h.blockSize - 6)
        return corrupt("record size " + std::to_string(h.recordSize) + " does not fit a block of " +
                       std::to_string(h.blockSize) + " bytes");
    h.raw.assign(b.begin(), b.begin() + h.headerSize);

    const bool ext = h.hasExtension();
    if (ext && h.headerSize < hdr::kExtEnd)
        return corrupt("level 4+ header shorter than 0x78 bytes");
    h.encryptionKey = ext ? le32(&b[hdr::kEncryption2]) : le32(&b[hdr::kEncryption1]);
    if (ext) h.codePage = le16(&b[hdr::kCodePage]);

    const std::size_t end = static_cast<std::size_t>(h.headerSize);
    const std::size_t n = static_cast<std::size_t>(h.numFields);
    std::size_t pos = ext ? hdr::kExtEnd : hdr::kFixedEnd;
    if (pos + 2 * n > end) return corrupt("field descriptors run past the header");
    int offset = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t typeCode = b[pos + 2 * i];
        const int sizeByte = b[pos + 2 * i + 1];
        auto t = fieldTypeFromCode(typeCode);
        if (!t)
            return corrupt("field " + std::to_string(i + 1) + " has unknown type code " +
                           std::to_string(typeCode) + " at offset " + std::to_string(pos + 2 * i));
        FieldDef f;
        f.type = *t;
        f.sizeByte = sizeByte;
        f.size = fieldByteSize(*t, sizeByte);
        if (f.size <= 0 || (isBlobType(*t) && f.size < 10))
            return corrupt("field " + std::to_string(i + 1) + " has invalid size " +
                           std::to_string(sizeByte));
        f.offset = offset;
        offset += f.size;
        h.fields.push_back(f);
    }
    pos += 2 * n;
    if (h.isIndexTree()) {
        // Index trees store keys plus block number, count and one unknown word.
        if (offset + 6 != h.recordSize)
            return corrupt("key length " + std::to_string(offset) +
                           " + 6 differs from record size " + std::to_string(h.recordSize));
    } else if (offset != h.recordSize) {
        return corrupt("fields take " + std::to_string(offset) + " bytes but the record size is " +
                       std::to_string(h.recordSize));
    }

    const std::size_t tableNameLen = h.versionId >= 12 ? 261 : 79;
    pos += 4;                            // in-memory pointer to the table name
    if (!h.isIndexTree()) pos += 4 * n;  // in-memory pointers to the field names
    if (pos + tableNameLen > end) {
        // Compact level-3.0 index headers may end inside the name; keep what is there.
        if (!h.isIndexTree()) return corrupt("table name runs past the header");
    } else {
        std::size_t nameEnd = pos;
        while (nameEnd < pos + tableNameLen && b[nameEnd]) ++nameEnd;
        h.tableName.assign(reinterpret_cast<const char*>(&b[pos]), nameEnd - pos);
    }
    pos += tableNameLen;
    if (h.isIndexTree()) return h;

    for (std::size_t i = 0; i < n; ++i) {
        if (!readCString(b, pos, end, h.fields[i].name))
            return corrupt("name of field " + std::to_string(i + 1) + " runs past the header");
    }
    if (!ext) return h;

    std::size_t numbersAt = hdr::kExt + le16(&b[hdr::kFieldNumbersOffset]);
    if (numbersAt < pos || numbersAt + 2 * n > end) numbersAt = pos;
    if (numbersAt + 2 * n <= end) {
        for (std::size_t i = 0; i < n; ++i) h.fieldNumbers.push_back(le16(&b[numbersAt + 2 * i]));
        pos = numbersAt + 2 * n;
    }
    std::size_t sortAt = hdr::kExt + le16(&b[hdr::kSortNameOffset]);
    if (sortAt < hdr::kExtEnd || sortAt >= end) sortAt = pos;
    if (!readCString(b, sortAt, end, h.sortName)) h.sortName.clear();
    if (h.fileType == FileType::SecondaryDataG || h.fileType == FileType::SecondaryDataGMaint) {
        std::size_t nameAt = hdr::kExt + le16(&b[hdr::kIndexNameOffset]);
        if (nameAt < end) (void)readCString(b, nameAt, end, h.indexName);
    }
    return h;
}

}  // namespace kelmora::paradox
