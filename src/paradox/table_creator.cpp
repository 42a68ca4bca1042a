/*
 * Builds the bytes of new, empty Paradox files and writes them: a level 4, 5 or 7 table header,
 * its .PX header, an empty .MB, and .Xnn/.Ynn or .XGn/.YGn pairs for secondary indexes. Each
 * header is assembled as raw bytes and then run through parseHeader, so the returned Header
 * carries the fields a reader would parse. createTable validates its options, encodes field names
 * into the chosen code page and writes the .DB before the other files. addSecondaryIndex rebuilds
 * those options from an existing table's header and writes one more pair.
 */
#include "paradox/table_creator.h"

#include <cstring>
#include <ctime>

#include "core/code_page.h"
#include "paradox/blob_file.h"
#include "paradox/bytes.h"
#include "paradox/cipher.h"
#include "paradox/data_file.h"
#include "paradox/table.h"
#include "platform/local_time.h"
#include "platform/path.h"

namespace kelmora::paradox {
namespace {

// Maps the table level to the header's version id: 7 and above give 12, 5 gives 11, and every
// other level gives 9 (so 4 gives 9).
int versionIdFor(int level) {
    return level >= 7 ? 12 : level == 5 ? 11 : 9;
}

// A field whose name is already encoded, so its byte length is what the header stores.
struct RawField {
    std::string name;  // bytes in the table's code page
    FieldType type;
    int sizeByte;
};

// Builds a level 4+ header for a table or an X file.
Result<Header> buildDataHeader(FileType type, const std::vector<RawField>& fields,
                               const std::vector<std::uint16_t>& fieldNumbers, int keyFields,
                               const CreateOptions& o, std::uint32_t key,
                               const std::string& tableName, const std::string& indexName,
                               int firstIndexed) {
    const int n = static_cast<int>(fields.size());
    const int version = versionIdFor(o.level);
    // Slot size for the table name. The name is cut to tn - 1 bytes, so at least one zero byte
    // always follows it.
    const std::size_t tn = version >= 12 ? 261 : 79;
    // The header's variable part, copied in after hdr::kExtEnd. Any offset taken from it is
    // hdr::kExtEnd + var.size() at that moment.
    std::vector<std::uint8_t> var;
    auto put16 = [&](std::uint32_t v) {
        var.push_back(static_cast<std::uint8_t>(v));
        var.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    int recordSize = 0;
    for (const auto& f : fields) {
        var.push_back(static_cast<std::uint8_t>(f.type));
        // Fixed-size types store their byte count (N: 8, D: 4, ...), as Paradox writes them
        // and other readers take the field length from it; BCD stores its decimals.
        var.push_back(static_cast<std::uint8_t>(
            f.type == FieldType::Bcd ? f.sizeByte : fieldByteSize(f.type, f.sizeByte)));
        recordSize += fieldByteSize(f.type, f.sizeByte);
    }
    // 4 + 4n zero bytes come before the table name; three fields give 16.
    var.insert(var.end(), 4 + 4 * static_cast<std::size_t>(n), 0);
    std::string tname = tableName.substr(0, tn - 1);
    var.insert(var.end(), tname.begin(), tname.end());
    var.insert(var.end(), tn - tname.size(), 0);
    for (const auto& f : fields) {
        var.insert(var.end(), f.name.begin(), f.name.end());
        var.push_back(0);
    }
    // Kept as an absolute position; the header stores it relative to hdr::kExt.
    const std::size_t numbersAt = hdr::kExtEnd + var.size();
    for (auto v : fieldNumbers) put16(v);
    const std::size_t sortAt = hdr::kExtEnd + var.size();
    var.insert(var.end(), o.sortName.begin(), o.sortName.end());
    var.push_back(0);
    std::size_t indexNameAt = 0;
    if (!indexName.empty()) {
        indexNameAt = hdr::kExtEnd + var.size();
        var.insert(var.end(), indexName.begin(), indexName.end());
        var.push_back(0);
    }
    const std::size_t used = hdr::kExtEnd + var.size();
    // Rounds up to a multiple of 0x800. A used size of 0x900 gives 0x1000; exactly 0x800 stays
    // 0x800.
    const std::size_t headerSize = (used + 0x7FF) / 0x800 * 0x800;
    const int blockSize = o.blockSizeKiB * 1024;
    // A record must fit in a block less 6 bytes, so a 4 KiB block takes records of up to 4090
    // bytes.
    if (recordSize > blockSize - 6)
        return Status::invalidArgument(tableName + ": Sätze von " + std::to_string(recordSize) +
                                       " Bytes passen nicht in Blöcke von " +
                                       std::to_string(blockSize) + " Bytes");
    std::vector<std::uint8_t> raw(headerSize, 0);
    std::uint8_t* p = raw.data();
    putLe16(p + hdr::kRecordSize, static_cast<std::uint32_t>(recordSize));
    putLe16(p + hdr::kHeaderSize, static_cast<std::uint32_t>(headerSize));
    p[hdr::kFileType] = static_cast<std::uint8_t>(type);
    p[hdr::kBlockSizeCode] = static_cast<std::uint8_t>(o.blockSizeKiB);
    p[hdr::kFirstIndexedField] = static_cast<std::uint8_t>(firstIndexed);
    putLe16(p + 0x12, 12);
    putLe16(p + hdr::kNumFields, static_cast<std::uint32_t>(n));
    putLe16(p + hdr::kKeyFields, static_cast<std::uint32_t>(keyFields));
    putLe32(p + hdr::kEncryption1, 0xFF00FF00u);
    p[hdr::kSortCode] = static_cast<std::uint8_t>(o.sortCode);
    // Only X files reach this branch, because tables pass a table type.
    if (type != FileType::KeyedTable && type != FileType::UnkeyedTable) {
        p[hdr::kIndexCounter] = 0xFF;
    }
    p[hdr::kChangeCount1] = 1;
    p[hdr::kVersionId] = static_cast<std::uint8_t>(version);
    // Only headers built without a password key get these two bytes.
    if (!key) {
        p[0x3E] = 0x1F;
        p[0x3F] = 0x0F;
    }
    putLe16(p + hdr::kUsedHeader, static_cast<std::uint32_t>(used));
    p[0x56] = 0x20;
    // Both words are 0x0100 plus the version id, for example 0x010C at version 12.
    putLe16(p + hdr::kExt, 0x0100u + static_cast<std::uint32_t>(version));
    putLe16(p + hdr::kExt + 2, 0x0100u + static_cast<std::uint32_t>(version));
    putLe32(p + hdr::kEncryption2, key);
    putLe32(p + hdr::kUpdateTime, static_cast<std::uint32_t>(platform::currentTime()));
    putLe16(p + hdr::kHiFieldId, static_cast<std::uint32_t>(n + 1));
    putLe16(p + hdr::kFieldNumbersOffset, static_cast<std::uint32_t>(numbersAt - hdr::kExt));
    // Left at zero unless an index name was written into the variable part.
    if (indexNameAt)
        putLe16(p + hdr::kIndexNameOffset, static_cast<std::uint32_t>(indexNameAt - hdr::kExt));
    putLe16(p + hdr::kCodePage, static_cast<std::uint32_t>(o.codePage));
    p[0x6C] = 1;
    p[0x6D] = 1;
    putLe16(p + hdr::kSortNameOffset, static_cast<std::uint32_t>(sortAt - hdr::kExt));
    std::memcpy(p + hdr::kExtEnd, var.data(), var.size());
    return parseHeader(raw, tableName);
}

// Create mode, the header bytes alone, and a sync: an empty file holds nothing beyond its header,
// and it is durable before the caller writes the next file.
Status writeEmpty(platform::FileSystem& fs, const std::string& path, const Header& h) {
    KELMORA_ASSIGN_OR_RETURN(auto file, fs.open(path, platform::OpenMode::Create));
    KELMORA_RETURN_IF_ERROR(file->writeAt(0, h.raw));
    return file->sync();
}

// Writes the empty .Xnn/.Ynn pair of one secondary index of the table with header `h`.
Status writeSecondary(platform::FileSystem& fs, const std::string& stem, const Header& h,
                      const std::vector<RawField>& raw, const CreateOptions& o,
                      const std::string& tableName, const SecondarySpec& spec, int& composite) {
    auto refuse = [&](const std::string& why) {
        return Status::invalidArgument(tableName + ": " + why);
    };
    // An index with no fields is refused before any file is written.
    if (spec.fields.empty()) return refuse("ein Sekundärindex braucht Felder");
    std::vector<RawField> xf;
    std::vector<std::uint16_t> xnums;
    // Table positions are 0-based in the spec and stored 1-based in the X header.
    for (int i : spec.fields) {
        if (i < 0 || i >= static_cast<int>(raw.size()))
            return refuse("Indexfeld " + std::to_string(i + 1) + " gibt es nicht");
        xf.push_back(raw[static_cast<std::size_t>(i)]);
        xnums.push_back(static_cast<std::uint16_t>(i + 1));
    }
    // The primary key fields follow the indexed fields, numbered by their position within the X
    // file. Indexing field 2 of a table with one key field gives numbers {3, 2}, and Blk Num then
    // adds 3.
    for (int k = 0; k < o.keyFields; ++k) {
        xf.push_back(raw[static_cast<std::size_t>(k)]);
        xnums.push_back(static_cast<std::uint16_t>(xf.size()));
    }
    xf.push_back({"Blk Num", FieldType::Short, 0});
    xnums.push_back(static_cast<std::uint16_t>(xf.size()));
    // One case-sensitive, unnamed field gets a name from its 1-based position in two hex digits:
    // field 9 gives .X0A/.Y0A. Any other index takes the next composite counter in hex (.XG0,
    // .XG1, ...), and the counter advances for each such index.
    const bool single = spec.fields.size() == 1 && !spec.caseInsensitive && spec.name.empty();
    char suffix[16];
    if (single)
        std::snprintf(suffix, sizeof suffix, "%02X", spec.fields[0] + 1);
    else
        std::snprintf(suffix, sizeof suffix, "G%X", composite++);
    const FileType xt = single ? FileType::SecondaryDataMaint : FileType::SecondaryDataGMaint;
    // Every X field except the closing Blk Num counts as key. The key is 0, so the X header is
    // unencrypted. An unnamed composite index is called "Index", and the first indexed field is
    // given 1-based.
    KELMORA_ASSIGN_OR_RETURN(
        Header xh, buildDataHeader(xt, xf, xnums, static_cast<int>(xf.size()) - 1, o, 0, tableName,
                                   single ? "" : (spec.name.empty() ? "Index" : spec.name),
                                   spec.fields[0] + 1));
    if (spec.caseInsensitive) xh.raw[hdr::kXFlags] = 0x01;
    // The X header takes its index counter and second change count from the table header.
    xh.raw[hdr::kXIndexCounter] = h.raw[hdr::kChangeCount1];
    xh.raw[hdr::kChangeCount2] = h.raw[hdr::kChangeCount2];
    // The .X file is written before its .Y, whose header is derived from the X header.
    KELMORA_RETURN_IF_ERROR(writeEmpty(fs, stem + ".X" + suffix, xh));
    const Header yh =
        makeIndexHeader(xh, single ? FileType::SecondaryTree : FileType::SecondaryTreeG);
    KELMORA_RETURN_IF_ERROR(writeEmpty(fs, stem + ".Y" + suffix, yh));
    return Status::ok();
}

}  // namespace

Result<FieldSpec> parseFieldSpec(const std::string& name, const std::string& typeText) {
    if (typeText.empty())
        return Status::invalidArgument("Feld \"" + name + "\": kein Typ angegeben");
    // The first letter selects the type; any digits after it become sizeByte, so "A20" gives Alpha
    // width 20 and "N" leaves 0.
    auto type = fieldTypeFromLetter(typeText[0]);
    if (!type) return Status::invalidArgument("Feld \"" + name + "\": unbekannter Typ " + typeText);
    FieldSpec f{name, *type, 0};
    if (typeText.size() > 1) f.sizeByte = std::stoi(typeText.substr(1));
    // An Alpha field with no width (sizeByte 0) is refused here.
    if (*type == FieldType::Alpha && (f.sizeByte < 1 || f.sizeByte > 255))
        return Status::invalidArgument("Feld \"" + name +
                                       "\": die Breite eines Alpha-Felds muss zwischen 1 und "
                                       "255 liegen");
    // Blobs store their leader length plus 10, with a default leader of 1: "M" gives 11 and "M10"
    // gives 20.
    if (isBlobType(*type)) f.sizeByte = (f.sizeByte ? f.sizeByte : 1) + 10;
    if (*type == FieldType::Bytes && (f.sizeByte < 1 || f.sizeByte > 255))
        return Status::invalidArgument("Feld \"" + name +
                                       "\": die Länge eines Bytes-Felds muss zwischen 1 und "
                                       "255 liegen");
    if (*type == FieldType::Bcd && f.sizeByte > 32)
        return Status::invalidArgument("Feld \"" + name +
                                       "\": ein BCD-Feld hat 0 bis 32 Nachkommastellen");
    return f;
}

Header makeIndexHeader(const Header& table, FileType type) {
    // For an X file header, every field but the closing Blk Num is a key field; for a table
    // header, its own keyFields are.
    const int keyFields = table.isSecondaryData() ? table.numFields - 1 : table.keyFields;
    const std::size_t tn = table.versionId >= 12 ? 261 : 79;
    // The fixed part, 2 bytes per key field, 4 bytes and the table name slot, rounded up to 0x800
    // below.
    const std::size_t used = hdr::kFixedEnd + 2 * static_cast<std::size_t>(keyFields) + 4 + tn;
    const std::size_t headerSize = (used + 0x7FF) / 0x800 * 0x800;
    std::vector<std::uint8_t> raw(headerSize, 0);
    std::uint8_t* p = raw.data();
    int keyLen = 0;
    for (int i = 0; i < keyFields; ++i) {
        const FieldDef& f = table.fields[static_cast<std::size_t>(i)];
        p[hdr::kFixedEnd + 2 * i] = static_cast<std::uint8_t>(f.type);
        p[hdr::kFixedEnd + 2 * i + 1] = static_cast<std::uint8_t>(f.sizeByte);
        keyLen += f.size;
    }
    // Index records hold the key bytes plus 6, so key fields of sizes 20 and 4 give 30.
    putLe16(p + hdr::kRecordSize, static_cast<std::uint32_t>(keyLen + 6));
    putLe16(p + hdr::kHeaderSize, static_cast<std::uint32_t>(headerSize));
    p[hdr::kFileType] = static_cast<std::uint8_t>(type);
    p[hdr::kBlockSizeCode] = static_cast<std::uint8_t>(table.blockSize / 1024);
    putLe16(p + 0x12, 17);
    putLe16(p + hdr::kIndexRoot, 1);
    putLe16(p + hdr::kNumFields, static_cast<std::uint32_t>(keyFields));
    p[hdr::kSortCode] = static_cast<std::uint8_t>(table.sortCode);
    p[hdr::kIndexCounter] = table.raw[hdr::kChangeCount1];
    p[hdr::kVersionId] = static_cast<std::uint8_t>(table.versionId);
    putLe32(p + hdr::kAutoInc, 1);
    // The name is cut to tn - 1 bytes, so a zero byte always ends it.
    std::memcpy(p + hdr::kFixedEnd + 2 * keyFields + 4, table.tableName.data(),
                std::min(table.tableName.size(), tn - 1));
    auto parsed = parseHeader(raw, "index");
    // A header that does not parse yields a default Header rather than an error.
    return parsed.isOk() ? std::move(parsed).value() : Header{};
}

Status createTable(platform::FileSystem& fs, const std::string& dbPath,
                   const std::vector<FieldSpec>& fields, const CreateOptions& o) {
    const std::string tableName = platform::baseName(dbPath);
    auto refuse = [&](const std::string& why) {
        return Status::invalidArgument(tableName + ": " + why);
    };
    // All options are checked before any file exists, so a refusal here writes nothing.
    if (o.level != 4 && o.level != 5 && o.level != 7)
        return refuse("die Tabellenversion muss 4, 5 oder 7 sein");
    if (o.blockSizeKiB < 1 || o.blockSizeKiB > 32)
        return refuse("die Blockgröße muss zwischen 1 und 32 KiB liegen");
    if (fields.empty() || fields.size() > 255) return refuse("eine Tabelle hat 1 bis 255 Felder");
    if (o.keyFields < 0 || o.keyFields > static_cast<int>(fields.size()))
        return refuse("mehr Schlüsselfelder als Felder");
    // The code page is opened only to encode field names; one that cannot be opened is reported as
    // unsupported.
    const std::string cpName = CodePage::nameForNumber(o.codePage);
    auto opened = CodePage::open(cpName);
    if (!opened.isOk())
        return Status::unsupported(tableName + ": die Codepage " + cpName +
                                   " wird nicht unterstützt");
    const auto cp = std::move(opened).value();
    std::vector<RawField> raw;
    bool blobs = false;
    for (const auto& f : fields) {
        auto name = cp->encode(f.name);
        if (!name.isOk())
            return refuse("der Feldname \"" + f.name + "\" lässt sich in der Codepage " + cpName +
                          " nicht darstellen");
        raw.push_back({name.value(), f.type, f.sizeByte});
        blobs = blobs || isBlobType(f.type);
    }
    // Table field numbers run 1..n in declaration order.
    std::vector<std::uint16_t> numbers;
    for (std::size_t i = 0; i < fields.size(); ++i)
        numbers.push_back(static_cast<std::uint16_t>(i + 1));
    const std::uint32_t key = passwordKey(o.password);
    KELMORA_ASSIGN_OR_RETURN(
        Header h, buildDataHeader(o.keyFields ? FileType::KeyedTable : FileType::UnkeyedTable, raw,
                                  numbers, o.keyFields, o, key, tableName, "", 0));
    // The .DB comes first, then the .MB, the .PX and the secondary index pairs.
    KELMORA_RETURN_IF_ERROR(writeEmpty(fs, dbPath, h));
    const std::string stem = platform::withoutExtension(dbPath);
    if (blobs) KELMORA_RETURN_IF_ERROR(BlobFile::create(fs, stem + ".MB", key));
    if (o.keyFields > 0)
        KELMORA_RETURN_IF_ERROR(
            writeEmpty(fs, stem + ".PX", makeIndexHeader(h, FileType::PrimaryIndex)));
    else if (!o.secondary.empty())
        return refuse("Sekundärindizes brauchen eine Tabelle mit Primärschlüssel");

    // A single counter is shared by all specs, so composite names do not repeat within one table.
    int composite = 0;
    for (const auto& spec : o.secondary)
        KELMORA_RETURN_IF_ERROR(writeSecondary(fs, stem, h, raw, o, tableName, spec, composite));
    return Status::ok();
}

Status addSecondaryIndex(platform::FileSystem& fs, const std::string& dbPath,
                         const std::string& fieldName, const OpenOptions& options) {
    KELMORA_ASSIGN_OR_RETURN(auto table, Table::open(fs, dbPath, options));
    const Header& h = table->header();
    const std::string tableName = platform::baseName(dbPath);
    const int field = table->fieldIndex(fieldName);
    if (field < 0) return Status::notFound(tableName + ": das Feld \"" + fieldName + "\" fehlt");
    if (h.keyFields <= 0)
        return Status::unsupported(tableName +
                                   ": Sekundärindizes brauchen eine Tabelle mit Primärschlüssel");
    // The table's own settings, so that the index is one the suite would have made.
    CreateOptions o;
    // Inverts versionIdFor: version ids of 12 and above give level 7, 11 gives level 5, and any
    // other gives level 4.
    o.level = h.versionId >= 12 ? 7 : h.versionId == 11 ? 5 : 4;
    o.blockSizeKiB = h.blockSize / 1024;
    // A header code page of 0 is treated as 437.
    o.codePage = h.codePage ? h.codePage : 437;
    o.sortName = h.sortName;
    o.sortCode = h.sortCode;
    o.keyFields = h.keyFields;
    std::vector<RawField> raw;
    for (const auto& f : table->fields()) {
        // Field names are held in UTF-8 and are encoded back into the table's code page for the
        // header.
        auto name = table->codePage().encode(f.name);
        if (!name.isOk()) return name.status();
        raw.push_back({name.value(), f.type, f.sizeByte});
    }
    SecondarySpec spec;
    // One case-sensitive, unnamed field always takes the .Xnn naming, so the composite counter
    // stays unused.
    spec.fields = {field};
    int composite = 0;
    // The copy is needed because h refers into the table, which is released on the next line.
    const Header tableHeader = h;
    table.reset();  // the new files are written with the table let go
    return writeSecondary(fs, platform::withoutExtension(dbPath), tableHeader, raw, o, tableName,
                          spec, composite);
}

}  // namespace kelmora::paradox
