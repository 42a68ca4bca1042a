#pragma once
// The header of a Paradox file (.DB, .PX, .Xnn/.XGn, .Ynn/.YGn): parsed once, kept as raw
// bytes, and patched field by field when the engine writes; nothing it does not understand
// is ever regenerated.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"
#include "paradox/field_type.h"

namespace kelmora::paradox {

enum class FileType : std::uint8_t {
    KeyedTable = 0,
    PrimaryIndex = 1,
    UnkeyedTable = 2,
    SecondaryData = 3,        // .Xnn, not maintained
    SecondaryTree = 4,        // .Ynn
    SecondaryDataMaint = 5,   // .Xnn, maintained
    SecondaryDataG = 6,       // .XGn, not maintained
    SecondaryTreeG = 7,       // .YGn
    SecondaryDataGMaint = 8,  // .XGn, maintained
};

// Offsets of the header fields the engine reads or patches.
namespace hdr {
constexpr int kRecordSize = 0x00, kHeaderSize = 0x02, kFileType = 0x04, kBlockSizeCode = 0x05,
              kRecords = 0x06, kUsedBlocks = 0x0A, kTotalBlocks = 0x0C, kFirstBlock = 0x0E,
              kLastBlock = 0x10, kModified1 = 0x14, kFirstIndexedField = 0x15, kIndexRoot = 0x1E,
              kIndexLevels = 0x20, kNumFields = 0x21, kKeyFields = 0x23, kEncryption1 = 0x25,
              kSortCode = 0x29, kModified2 = 0x2A, kIndexCounter = 0x2C, kChangeCount1 = 0x2D,
              kChangeCount2 = 0x2E, kXIndexCounter = 0x2F, kWriteProtected = 0x38,
              kVersionId = 0x39, kMaxBlocks = 0x3A, kAutoInc = 0x49, kFreeList = 0x4D,
              kIndexUpdate = 0x4F, kUsedHeader = 0x51, kXFlags = 0x55, kExt = 0x58,
              kEncryption2 = 0x5C, kUpdateTime = 0x60, kHiFieldId = 0x64,
              kFieldNumbersOffset = 0x66, kIndexNameOffset = 0x68, kCodePage = 0x6A,
              kSortNameOffset = 0x6E, kFixedEnd = 0x58, kExtEnd = 0x78;
}  // namespace hdr

struct Header {
    std::vector<std::uint8_t> raw;  // exactly headerSize bytes
    FileType fileType = FileType::KeyedTable;
    int versionId = 0;
    int recordSize = 0;
    int headerSize = 0;
    int blockSize = 0;
    std::uint32_t records = 0;
    int usedBlocks = 0, totalBlocks = 0, firstBlock = 0, lastBlock = 0;
    int indexRoot = 0, indexLevels = 0;
    int numFields = 0, keyFields = 0;
    std::uint32_t encryptionKey = 0;
    int sortCode = 0;
    std::uint32_t autoInc = 0;
    int freeList = 0;
    int codePage = 0;       // 0: none named
    std::string tableName;  // raw bytes as stored
    std::string sortName;   // language driver name ("ascii", "ANSIINTL"); empty before level 4
    std::string indexName;  // .XGn only
    std::vector<FieldDef> fields;             // names still in the file's code page bytes
    std::vector<std::uint16_t> fieldNumbers;  // level 4+ DB/X only

    bool hasExtension() const;  // the 0x58..0x77 block of level 4+ tables and X files
    bool isTable() const {
        return fileType == FileType::KeyedTable || fileType == FileType::UnkeyedTable;
    }
    bool isIndexTree() const {
        return fileType == FileType::PrimaryIndex || fileType == FileType::SecondaryTree ||
               fileType == FileType::SecondaryTreeG;
    }
    bool isSecondaryData() const;
    int level() const;  // 3 (3.0), 35 (3.5), 4, 5, 7

    // Writes the mutable counters back into raw.
    void store();
};

// Parses the header at the start of `bytes` (the whole file or at least its header).
Result<Header> parseHeader(std::span<const std::uint8_t> bytes, const std::string& fileName);

}  // namespace kelmora::paradox
