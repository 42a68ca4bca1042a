// Hostile and damaged table files: every fault must come back as a Status that names the file
// and, where there is one, the block or offset; never as a crash, a hang, a sanitizer report
// or a write. Damage is made on copies of real sample tables in a temporary directory.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "paradox/bytes.h"
#include "paradox/data_file.h"
#include "paradox/field_codec.h"
#include "paradox/table.h"
#include "paradox/table_checker.h"
#include "support/disk.h"
#include "support/temp_dir.h"

namespace kelmora::paradox {
namespace {

namespace fs = std::filesystem;
using FileBytes = std::vector<std::uint8_t>;

const char* const kCustomer = "leonhad__paradoxdriver/db/CUSTOMER.DB";
const char* const kTypes = "celebithil__Rparadox/TypSammlung.DB";
const char* const kEncrypted = "leonhad__paradoxdriver/encrypt/encrypted.db";
const char* const kEncryptedMemo = "leonhad__paradoxdriver/encrypt/encryptedmemo.db";
// The password "123" opens the encrypted samples; the unencrypted ones open with the same options.
const OpenOptions kOptions{"123", ""};

// Uses the same ios::ate sizing as readSample. It returns an empty buffer when the path does not
// open, which also covers a removed file in snapshots.
FileBytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    FileBytes bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// A fatal assertion in a void helper returns only from the helper. Callers therefore keep running
// after a failed write unless they check HasFatalFailure.
void writeFile(const std::string& path, const FileBytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// Maps each file name in the directory to its bytes. Comparing two snapshots detects any write,
// truncation, creation or removal in the table's directory.
std::map<std::string, FileBytes> snapshot(const std::string& dir) {
    std::map<std::string, FileBytes> files;
    for (const auto& e : fs::directory_iterator(dir))
        files[e.path().filename().string()] = readFile(e.path().string());
    return files;
}

// Converts through unsigned char because passing a negative char to tolower is undefined.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A header position as messages write it: "0x78".
std::string hexOffset(std::size_t offset) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%02zX", offset);
    return text;
}

std::string stemOf(const std::string& relative) {
    return fs::path(relative).stem().string();
}

// The message must say something and name a file of the table's family.
void expectNamesFamily(const std::string& message, const std::string& stem) {
    EXPECT_FALSE(message.empty());
    // Compares case-insensitively because file names in the family differ in case, for example
    // encryptedmemo.db beside encryptedmemo.mb.
    EXPECT_TRUE(contains(lower(message), lower(stem))) << "does not name the file: " << message;
}

// Every value of every record, each as a value or the failed Status.
using Grid = std::vector<std::vector<Result<Value>>>;

// Keeps a failed value instead of stopping, so one damaged blob does not hide the fields and
// records after it.
Grid readEverything(const Table& t) {
    Grid grid;
    for (std::size_t r = 0; r < t.recordCount(); ++r) {
        grid.emplace_back();
        for (std::size_t f = 0; f < t.fields().size(); ++f)
            grid.back().push_back(t.value(r, static_cast<int>(f)));
    }
    return grid;
}

// Reads the untouched sample as the reference. A failed open gives an empty grid with only a
// non-fatal failure, so a later size comparison catches it.
Grid intactValues(const std::string& relative) {
    auto t = Table::open(test::disk(), test::samplePath(relative), kOptions);
    EXPECT_TRUE(t.isOk()) << t.status().message();
    return t.isOk() ? readEverything(*t.value()) : Grid{};
}

// The size checks are fatal, so the indexing below stays in range. Record and field numbers are
// printed from 1.
void expectSameValues(const Grid& actual, const Grid& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t r = 0; r < actual.size(); ++r) {
        ASSERT_EQ(actual[r].size(), expected[r].size());
        for (std::size_t f = 0; f < actual[r].size(); ++f) {
            ASSERT_TRUE(actual[r][f].isOk()) << "record " << r + 1 << " field " << f + 1 << ": "
                                             << actual[r][f].status().message();
            ASSERT_TRUE(expected[r][f].isOk());
            EXPECT_EQ(actual[r][f].value(), expected[r][f].value())
                << "record " << r + 1 << " field " << f + 1;
        }
    }
}

// Where the blocks of a table lie, from the intact sample.
struct Layout {
    std::size_t headerSize = 0, blockSize = 0, recordSize = 0;
    std::vector<int> chain;
    std::map<int, std::size_t> dataEnd;  // block -> file offset just past its last record
    // Blocks are numbered from 1 and lie back to back after the header. With a 2048-byte header
    // and 2048-byte blocks, block 3 starts at 2048 + 2*2048 = 6144.
    std::size_t blockOffset(int block) const {
        return headerSize + static_cast<std::size_t>(block - 1) * blockSize;
    }
};

// Takes the geometry from the intact sample: chain is the blocks in chain order. dataEnd adds the
// 6-byte block header and the records actually in the block, so a block with 3 records of 34 bytes
// at 2048 ends at 2048 + 6 + 102 = 2156.
Layout layoutOf(const std::string& relative) {
    Layout l;
    auto df = DataFile::load(test::disk(), test::samplePath(relative));
    EXPECT_TRUE(df.isOk()) << df.status().message();
    if (!df.isOk()) return l;
    const Header& h = df.value()->header();
    l.headerSize = static_cast<std::size_t>(h.headerSize);
    l.blockSize = static_cast<std::size_t>(h.blockSize);
    l.recordSize = static_cast<std::size_t>(h.recordSize);
    l.chain = df.value()->chain();
    for (int b : l.chain)
        l.dataEnd[b] = l.blockOffset(b) + 6 +
                       static_cast<std::size_t>(df.value()->recordsInBlock(b)) * l.recordSize;
    return l;
}

// The low byte comes first, matching the little-endian fields of the header.
FileBytes le16Bytes(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
}
FileBytes le32Bytes(std::uint32_t v) {
    FileBytes b(4);
    putLe32(b.data(), v);
    return b;
}

// A write must be refused and leave every file of the table as it was.
void expectWritesRefused(Table& t, const std::string& dir) {
    const auto before = snapshot(dir);
    auto appended = t.append({Value(), Value("Damaged")});
    EXPECT_FALSE(appended.isOk()) << "append went through";
    if (!appended.isOk()) {
        EXPECT_FALSE(appended.status().message().empty());
    }
    Status updated = t.update(0, {{1, Value("Damaged")}});
    EXPECT_FALSE(updated.isOk()) << "update went through";
    EXPECT_TRUE(snapshot(dir) == before) << "a refused write changed the files";
}

// ------------------------------------------------------------------ edits

struct Edit {
    // For Write, offset is where the bytes go; for Truncate it is the new length; Remove ignores
    // it.
    enum class Kind { Write, Truncate, Remove } kind;
    std::string file;  // name within the table's directory
    std::size_t offset = 0;
    FileBytes bytes;
};

Edit put(const std::string& file, std::size_t offset, FileBytes bytes) {
    return {Edit::Kind::Write, file, offset, std::move(bytes)};
}
Edit cut(const std::string& file, std::size_t length) {
    return {Edit::Kind::Truncate, file, length, {}};
}
Edit drop(const std::string& file) {
    return {Edit::Kind::Remove, file, 0, {}};
}

// Edits are applied in order on the copy, so later edits see earlier ones. A write that reaches
// past the end first grows the file with zeros, while a truncate asserts that it never lengthens
// the file.
void applyEdits(const test::TempDir& dir, const std::vector<Edit>& edits) {
    for (const Edit& e : edits) {
        const std::string path = dir.file(e.file);
        if (e.kind == Edit::Kind::Remove) {
            ASSERT_TRUE(fs::remove(path)) << path;
            continue;
        }
        FileBytes b = readFile(path);
        if (e.kind == Edit::Kind::Truncate) {
            ASSERT_LE(e.offset, b.size());
            b.resize(e.offset);
        } else {
            if (b.size() < e.offset + e.bytes.size()) b.resize(e.offset + e.bytes.size(), 0);
            std::copy(e.bytes.begin(), e.bytes.end(),
                      b.begin() + static_cast<std::ptrdiff_t>(e.offset));
        }
        writeFile(path, b);
    }
}

// ------------------------------------------------------------------ truncation

TEST(DamagedFiles, TruncatedTables) {
    // Cuts the unencrypted samples at chosen offsets and decides from the layout whether open must
    // fail, and which message it must give, or must read the table unchanged.
    KELMORA_REQUIRE_SAMPLES();
    for (const char* sample : {kCustomer, kTypes}) {
        SCOPED_TRACE(sample);
        const Layout l = layoutOf(sample);
        const Grid intact = intactValues(sample);
        const std::string name = fs::path(sample).filename().string();
        const std::size_t size = fs::file_size(test::samplePath(sample));

        // Inside the header, around its end, and around each block's header, records and end.
        std::vector<std::size_t> cuts = {0, 1, 2, 5, 0x20, 0x57, 0x58, 0x77, 0x78, 0x100};
        cuts.insert(cuts.end(), {l.headerSize - 1, l.headerSize, l.headerSize + 1, l.headerSize + 5,
                                 l.headerSize + 6});
        for (int b : l.chain) {
            const std::size_t start = l.blockOffset(b);
            // For each block, the cuts hit its start, inside its 6-byte header, around its first
            // record, around the end of its data, and around the end of the block.
            for (std::size_t c : {start, start + 3, start + 6, start + 6 + l.recordSize - 1,
                                  start + 6 + l.recordSize, l.dataEnd.at(b) - 1, l.dataEnd.at(b),
                                  start + l.blockSize - 1, start + l.blockSize})
                cuts.push_back(c);
        }
        for (std::size_t cutAt : cuts) {
            // A cut past the end would lengthen the file, which the truncate edit forbids, so such
            // cuts are skipped.
            if (cutAt > size) continue;
            SCOPED_TRACE("cut at " + std::to_string(cutAt));
            test::TempDir dir;
            const std::string db = dir.copySample(sample);
            applyEdits(dir, {cut(name, cutAt)});
            auto t = Table::open(test::disk(), db, kOptions);

            // The first block of the chain whose records the cut reaches, and its predecessor.
            int damaged = 0, before = 0;
            // damaged is the first block in chain order whose data end lies past the cut, and
            // before is the block ahead of it, or 0 for the first block. With chain 1, 2, 3 and a
            // cut inside block 2's records, damaged is 2 and before is 1.
            for (int b : l.chain) {
                if (l.dataEnd.at(b) > cutAt) {
                    damaged = b;
                    break;
                }
                before = b;
            }
            // A cut inside the header must stop the open with a message about the header.
            if (cutAt < l.headerSize) {
                ASSERT_FALSE(t.isOk());
                EXPECT_TRUE(contains(t.status().message(), name + ": Kopf"))
                    << t.status().message();
            } else if (damaged != 0) {
                ASSERT_FALSE(t.isOk()) << "records cut off in block " << damaged;
                // A block cut off whole is named by the pointer to it, a block cut into by its
                // place in the file.
                const std::string where = cutAt <= l.blockOffset(damaged)
                                              ? name + ": Blockverweis " + std::to_string(damaged) +
                                                    " (nach Block " + std::to_string(before) + ")"
                                              : name + ": Block " + std::to_string(damaged) +
                                                    " (Position " +
                                                    std::to_string(l.blockOffset(damaged)) + ")";
                EXPECT_TRUE(contains(t.status().message(), where))
                    << t.status().message() << " should name " << where;
            } else {
                // Only unused bytes after the last record are gone.
                ASSERT_TRUE(t.isOk()) << t.status().message();
                EXPECT_TRUE(t.value()->data().problems().empty());
                expectSameValues(readEverything(*t.value()), intact);
            }
            // After a failed open the checker is run as well, and each of its messages must name
            // the table's family.
            if (!t.isOk()) {
                for (const auto& p : checkTable(test::disk(), db, kOptions))
                    expectNamesFamily(p, stemOf(sample));
            }
        }
    }
}

// An encrypted table cut anywhere: its cipher scrambles the bytes that are left, so which check
// fires is open, but the cut must never read as an intact table with different data.
TEST(DamagedFiles, TruncatedEncryptedTables) {
    // The layout and intact values still come from the unencrypted reading of the sample.
    KELMORA_REQUIRE_SAMPLES();
    struct Cuts {
        const char* sample;
        std::size_t headerStride, blockStride;
    };
    // The memo table's two memos are large: fewer cuts there.
    for (const Cuts& c : {Cuts{kEncrypted, 97, 41}, Cuts{kEncryptedMemo, 1021, 509}}) {
        const std::string name = fs::path(c.sample).filename().string();
        SCOPED_TRACE(name);
        const Layout l = layoutOf(c.sample);
        const Grid intact = intactValues(c.sample);
        const std::size_t size = fs::file_size(test::samplePath(c.sample));
        // The cut advances by headerStride inside the header and by blockStride after it. Because
        // the strides are not divisors of the block size, successive cuts fall at different
        // positions within the blocks.
        for (std::size_t cutAt = 0; cutAt < size;
             cutAt += cutAt < l.headerSize ? c.headerStride : c.blockStride) {
            SCOPED_TRACE("cut at " + std::to_string(cutAt));
            test::TempDir dir;
            const std::string db = dir.copySample(c.sample);
            applyEdits(dir, {cut(name, cutAt)});
            auto t = Table::open(test::disk(), db, kOptions);
            // Which check fires is open here, so a failed open need only name the family.
            if (!t.isOk()) {
                expectNamesFamily(t.status().message(), stemOf(c.sample));
                continue;
            }
            const Grid grid = readEverything(*t.value());
            // When the open reports a problem, every failed value must name the family and every
            // write must be refused.
            if (!t.value()->data().problems().empty()) {
                for (const auto& row : grid)
                    for (const auto& v : row)
                        if (!v.isOk()) expectNamesFamily(v.status().message(), stemOf(c.sample));
                expectWritesRefused(*t.value(), dir.path());
                continue;
            }
            // With no problem reported, the data must equal the intact data, so a cut can never
            // read as a different but valid table.
            expectSameValues(grid, intact);
        }
    }
}

// ------------------------------------------------------------------ damaged headers and blocks

enum class Outcome {
    Refused,  // open fails; the message holds every `expect` text
    Problem,  // open reads the table but reports a problem holding every `expect` text
    Either,   // one of the two, naming the file
};

struct DamageCase {
    const char* label;
    std::vector<Edit> edits;
    Outcome outcome;
    std::vector<std::string> expect;
};

// Each case damages a fresh copy of the customer table. It then checks how the open turns out and
// which texts the message holds, that the checker finds something, and that nothing writes to the
// damaged files.
TEST(DamagedFiles, HeadersAndBlockChains) {
    KELMORA_REQUIRE_SAMPLES();
    const Layout l = layoutOf(kCustomer);
    // The cases edit blocks 1 to 4, so the sample must have at least four.
    ASSERT_GE(l.chain.size(), 4u);
    const std::string db = "CUSTOMER.DB";
    const auto blockAt = [&](int b) { return l.blockOffset(b); };
    const auto where = [&](int b) {
        return db + ": Block " + std::to_string(b) + " (Position " + std::to_string(blockAt(b)) +
               ")";
    };
    const std::size_t fieldTypes = 0x78;  // level 7: descriptors after the 0x58..0x77 extension
    // The record count read from the intact sample; cases set the stored count one above it, one
    // below it, or to extreme values.
    const std::uint32_t records = static_cast<std::uint32_t>(intactValues(kCustomer).size());
    const auto rs = static_cast<std::uint32_t>(l.recordSize);

    // Each expect entry is a substring that the open error, or the joined problem list, must
    // contain.
    std::vector<DamageCase> cases = {
        {"header size too small", {put(db, 0x02, le16Bytes(0x10))}, Outcome::Refused, {db, "0x02"}},
        {"header size past the end",
         {put(db, 0x02, le16Bytes(0xFFFF))},
         Outcome::Refused,
         {db, "65535"}},
        {"header size off by one",
         {put(db, 0x02, le16Bytes(static_cast<std::uint32_t>(l.headerSize + 1)))},
         Outcome::Either,
         {db}},
        {"record size zero", {put(db, 0x00, le16Bytes(0))}, Outcome::Refused, {db, "Satzlänge 0"}},
        {"record size one short",
         {put(db, 0x00, le16Bytes(rs - 1))},
         Outcome::Refused,
         {db, std::to_string(rs - 1)}},
        {"record size one long",
         {put(db, 0x00, le16Bytes(rs + 1))},
         Outcome::Refused,
         {db, std::to_string(rs + 1)}},
        {"record size larger than a block",
         {put(db, 0x00, le16Bytes(static_cast<std::uint32_t>(l.blockSize)))},
         Outcome::Refused,
         {db, "Satzlänge"}},
        {"block size code 0",
         {put(db, 0x05, {0})},
         Outcome::Refused,
         {db, "Blockgrößen-Code 0", "0x05"}},
        {"block size code 33",
         {put(db, 0x05, {33})},
         Outcome::Refused,
         {db, "Blockgrößen-Code 33"}},
        {"block size code 255", {put(db, 0x05, {255})}, Outcome::Refused, {db, "0x05"}},
        {"block size halved",
         {put(db, 0x05, {static_cast<std::uint8_t>(l.blockSize / 2048)})},
         Outcome::Either,
         {db}},
        {"block size doubled",
         {put(db, 0x05, {static_cast<std::uint8_t>(l.blockSize / 512)})},
         Outcome::Either,
         {db}},
        {"file type of an index", {put(db, 0x04, {1})}, Outcome::Refused, {db, "Kopf"}},
        {"file type of a secondary index",
         {put(db, 0x04, {5})},
         Outcome::Refused,
         {db, "Dateityp 5"}},
        {"unknown file type", {put(db, 0x04, {9})}, Outcome::Refused, {db, "Dateityp 9", "0x04"}},
        {"no fields",
         {put(db, 0x21, le16Bytes(0))},
         Outcome::Refused,
         {db, "Feldanzahl 0", "0x21"}},
        {"one field too many", {put(db, 0x21, le16Bytes(11))}, Outcome::Refused, {db, "Kopf"}},
        {"field count past the header",
         {put(db, 0x21, le16Bytes(255))},
         Outcome::Refused,
         {db, "Kopf"}},
        {"more key fields than fields",
         {put(db, 0x23, le16Bytes(11))},
         Outcome::Refused,
         {db, "0x23"}},
        {"alpha field of size 0",
         {put(db, fieldTypes + 3, {0})},
         Outcome::Refused,
         {db, "Feld 2 hat die ungültige Größe 0"}},
        {"memo leader too short",
         {put(db, fieldTypes + 17, {5})},
         Outcome::Refused,
         {db, "Feld 9 hat die ungültige Größe 5"}},
        {"block count zero",
         {put(db, 0x0C, le16Bytes(0))},
         Outcome::Refused,
         {db, "Blockverweis 1", "sie hat 0 Blöcke"}},
        {"block count one short",
         {put(db, 0x0C, le16Bytes(static_cast<std::uint32_t>(l.chain.size() - 1)))},
         Outcome::Refused,
         {db, "Blockverweis " + std::to_string(l.chain.size())}},
        {"block count far beyond the file",
         {put(db, 0x0C, le16Bytes(0xFFFF))},
         Outcome::Problem,
         {db, "Kopf, Position 0x0C: zählt 65535 Blöcke"}},
        {"first block out of range",
         {put(db, 0x0E, le16Bytes(9))},
         Outcome::Refused,
         {db, "Blockverweis 9 (nach Block 0)"}},
        {"no first block but records",
         {put(db, 0x0E, le16Bytes(0))},
         Outcome::Refused,
         {db, "0x0E"}},
        {"next pointer out of range",
         {put(db, blockAt(3), le16Bytes(9))},
         Outcome::Refused,
         {db, "Blockverweis 9 (nach Block 3)"}},
        {"next pointer out of range, high",
         {put(db, blockAt(1), le16Bytes(0xFFFF))},
         Outcome::Refused,
         {db, "Blockverweis 65535 (nach Block 1)"}},
        {"chain loops back to the first block",
         {put(db, blockAt(2), le16Bytes(1))},
         Outcome::Refused,
         {where(1), "im Kreis"}},
        {"block points at itself",
         {put(db, blockAt(2), le16Bytes(2))},
         Outcome::Refused,
         {where(2), "im Kreis"}},
        {"last-record offset not a record boundary",
         {put(db, blockAt(1) + 4, le16Bytes(1))},
         Outcome::Refused,
         {where(1), "Position des letzten Satzes (1)"}},
        {"last-record offset past the block",
         {put(db, blockAt(2) + 4, le16Bytes(0x7FFF))},
         Outcome::Refused,
         {where(2), "Position des letzten Satzes (32767)"}},
        {"last-record offset one record past the block",
         {put(db, blockAt(4) + 4,
              le16Bytes(static_cast<std::uint32_t>((l.blockSize - 6) / l.recordSize) * rs))},
         Outcome::Refused,
         {where(4)}},
        // Counts that do not add up: the table reads, but must not be written.
        {"record count one high",
         {put(db, 0x06, le32Bytes(records + 1))},
         Outcome::Problem,
         {db, "0x06"}},
        {"record count one low",
         {put(db, 0x06, le32Bytes(records - 1))},
         Outcome::Problem,
         {db, "0x06"}},
        {"record count zero", {put(db, 0x06, le32Bytes(0))}, Outcome::Problem, {db, "0x06"}},
        {"record count huge",
         {put(db, 0x06, le32Bytes(0xFFFFFFFFu))},
         Outcome::Problem,
         {db, "0x06"}},
        {"blocks in use wrong",
         {put(db, 0x0A, le16Bytes(static_cast<std::uint32_t>(l.chain.size() + 1)))},
         Outcome::Problem,
         {db, "0x0A"}},
        {"last block wrong", {put(db, 0x10, le16Bytes(2))}, Outcome::Problem, {db, "0x10"}},
        {"previous pointer wrong",
         {put(db, blockAt(3) + 2, le16Bytes(1))},
         Outcome::Problem,
         {where(3), "Verweis auf den vorigen Block"}},
        {"chain cut short", {put(db, blockAt(3), le16Bytes(0))}, Outcome::Problem, {db, "0x06"}},
        {"block emptied",
         {put(db, blockAt(2) + 4, le16Bytes(0x10000u - rs))},
         Outcome::Problem,
         {db, "0x06"}},
    };
    // Unknown field type codes, for the first and a later field.
    for (int code : {0x00, 0x07, 0x08, 0x0A, 0x0B, 0x11, 0x13, 0x19, 0x80, 0xFF}) {
        // Each field descriptor takes 2 bytes from 0x78, so field 2's type byte is at 0x7A. For
        // code 0x11 in field 2 the message must hold "0x7A", field 2 and the decimal code 17.
        for (int field : {1, 2}) {
            const std::size_t at = fieldTypes + 2 * static_cast<std::size_t>(field - 1);
            cases.push_back(
                {"unknown type code",
                 {put(db, at, {static_cast<std::uint8_t>(code)})},
                 Outcome::Refused,
                 {db, "Kopf, Position " + hexOffset(at) + ": Feld " + std::to_string(field) +
                          " hat den unbekannten Typcode " + std::to_string(code)}});
        }
    }

    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        test::TempDir dir;
        const std::string path = dir.copySample(kCustomer);
        applyEdits(dir, c.edits);
        // Taken after the damage and before the open, so the final comparison catches writes by
        // opening, reading or checking, including the refused writes tried below.
        const auto damaged = snapshot(dir.path());
        auto t = Table::open(test::disk(), path, kOptions);
        std::string message;
        if (!t.isOk()) {
            message = t.status().message();
        } else {
            // Problems are joined into one text, so the expected parts can match an open error or
            // a reported problem alike.
            for (const auto& p : t.value()->data().problems()) message += p + "\n";
        }
        if (c.outcome == Outcome::Refused) {
            ASSERT_FALSE(t.isOk()) << "opened";
        }
        if (c.outcome == Outcome::Problem) {
            ASSERT_TRUE(t.isOk()) << message;
            EXPECT_FALSE(message.empty()) << "no problem reported";
        }
        // Either accepts a failed open or a reported problem, but not a clean read of the damaged
        // file.
        if (c.outcome == Outcome::Either) {
            EXPECT_FALSE(message.empty()) << "read as if intact";
        }
        for (const auto& part : c.expect)
            EXPECT_TRUE(contains(message, part)) << message << "lacks " << part;

        // A table that opens must still read record by record; a value that fails must name the
        // family, and any reported problem must block writes.
        if (t.isOk()) {
            // Still readable record by record; failures (blobs) name the family.
            for (const auto& row : readEverything(*t.value()))
                for (const auto& v : row)
                    if (!v.isOk()) expectNamesFamily(v.status().message(), "CUSTOMER");
            if (!t.value()->data().problems().empty()) expectWritesRefused(*t.value(), dir.path());
        }
        const auto problems = checkTable(test::disk(), path, kOptions);
        // The checker must find something for every case, including those where the open itself
        // reports nothing.
        EXPECT_FALSE(problems.empty()) << "check found nothing";
        for (const auto& p : problems) expectNamesFamily(p, "CUSTOMER");
        EXPECT_TRUE(snapshot(dir.path()) == damaged) << "reading or checking wrote to the files";
    }
}

// ------------------------------------------------------------------ the blob file

struct BlobCase {
    const char* label;
    const char* sample;
    std::vector<Edit> edits;
    std::string names;  // what every memo failure must name
    bool opens;         // whether the .MB itself still opens
};

// Damage limited to the blob file must never stop the table. The record count stays the same, and
// only fields whose blob lives in the .MB may fail; each such failure must name the file and the
// record.
TEST(DamagedFiles, MissingOrDamagedBlobFile) {
    KELMORA_REQUIRE_SAMPLES();
    const std::vector<BlobCase> cases = {
        {"missing", kCustomer, {drop("CUSTOMER.MB")}, ".MB", false},
        {"empty", kCustomer, {cut("CUSTOMER.MB", 0)}, "CUSTOMER.MB", false},
        {"shorter than its header", kCustomer, {cut("CUSTOMER.MB", 100)}, "CUSTOMER.MB", false},
        {"header block type wrong",
         kCustomer,
         {put("CUSTOMER.MB", 0, {5})},
         "CUSTOMER.MB: Position 0",
         false},
        {"only the header left",
         kCustomer,
         {cut("CUSTOMER.MB", 4096)},
         "CUSTOMER.MB: Position",
         true},
        {"cut inside the blobs",
         kCustomer,
         {cut("CUSTOMER.MB", 4096 + 4096 + 100)},
         "CUSTOMER.MB: Position",
         true},
        {"blob blocks zeroed",
         kCustomer,
         {put("CUSTOMER.MB", 4096, FileBytes(65536 - 4096, 0))},
         "CUSTOMER.MB: Position",
         true},
        {"blob blocks marked free",
         kCustomer,
         {put("CUSTOMER.MB", 4096, {4}), put("CUSTOMER.MB", 8192, {4})},
         "CUSTOMER.MB: Position",
         true},
        {"suballocated entries cleared",
         kCustomer,
         {put("CUSTOMER.MB", 4096 + 12, FileBytes(5 * 64, 0))},
         "CUSTOMER.MB: Position",
         true},
        {"blob length changed",
         kCustomer,
         {put("CUSTOMER.MB", 8192 + 3, le32Bytes(7))},
         "CUSTOMER.MB: Position",
         true},
        {"encrypted, missing", kEncryptedMemo, {drop("encryptedmemo.mb")}, ".MB", false},
        {"encrypted, cut to the header",
         kEncryptedMemo,
         {cut("encryptedmemo.mb", 4096)},
         "encryptedmemo.mb: Position",
         true},
        {"encrypted, blobs zeroed",
         kEncryptedMemo,
         {put("encryptedmemo.mb", 4096, FileBytes(8192, 0))},
         "encryptedmemo.mb: Position",
         true},
        {"encrypted, header scrambled",
         kEncryptedMemo,
         {put("encryptedmemo.mb", 0, FileBytes(256, 0))},
         "encryptedmemo.mb",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Grid intact = intactValues(c.sample);
        test::TempDir dir;
        const std::string path = dir.copySample(c.sample);
        applyEdits(dir, c.edits);
        const auto damaged = snapshot(dir.path());
        auto opened = Table::open(test::disk(), path, kOptions);
        // Fatal, because the loops below need the table.
        ASSERT_TRUE(opened.isOk())
            << "a damaged .MB must not stop the table: " << opened.status().message();
        Table& t = *opened.value();
        ASSERT_EQ(t.recordCount(), intact.size());
        int failed = 0;
        for (std::size_t r = 0; r < t.recordCount(); ++r) {
            for (std::size_t f = 0; f < t.fields().size(); ++f) {
                const FieldDef& field = t.fields()[f];
                auto v = t.value(r, static_cast<int>(f));
                // Blob pointers are decoded only for blob field types; other fields get a default
                // pointer.
                const BlobPointer ptr =
                    isBlobType(field.type)
                        ? decodeBlobPointer(field, t.data().record(r) + field.offset)
                        : BlobPointer{};
                // A blob counts as kept in the .MB when its length exceeds the field size less 10.
                // A field that fails without meeting this test depends on something other than the
                // .MB.
                const bool inBlobFile = ptr.length > static_cast<std::uint32_t>(field.size - 10);
                if (!v.isOk()) {
                    ++failed;
                    EXPECT_TRUE(inBlobFile)
                        << "record " << r + 1 << " field " << f + 1
                        << " does not depend on the .MB: " << v.status().message();
                    EXPECT_TRUE(contains(v.status().message(), c.names)) << v.status().message();
                    // The record number in the message is 1-based, as "Satz" followed by r + 1.
                    EXPECT_TRUE(contains(v.status().message(), "Satz " + std::to_string(r + 1)))
                        << v.status().message();
                    continue;
                }
                // What still reads (other fields, blobs the damage missed) reads right.
                EXPECT_EQ(v.value(), intact[r][f].value())
                    << "record " << r + 1 << " field " << f + 1;
            }
        }
        // Each case damages something that some record needs, so at least one value must fail.
        EXPECT_GT(failed, 0) << "the damage went unnoticed";
        // When the .MB itself cannot open, every blob stored there must fail; none may be filled
        // in from somewhere else.
        if (!c.opens) {
            for (std::size_t r = 0; r < t.recordCount(); ++r)
                for (std::size_t f = 0; f < t.fields().size(); ++f) {
                    const FieldDef& field = t.fields()[f];
                    if (isBlobType(field.type) &&
                        decodeBlobPointer(field, t.data().record(r) + field.offset).length >
                            static_cast<std::uint32_t>(field.size - 10)) {
                        EXPECT_FALSE(t.value(r, static_cast<int>(f)).isOk())
                            << "record " << r + 1 << ": a blob read without its .MB";
                    }
                }
        }
        const auto problems = checkTable(test::disk(), path, kOptions);
        EXPECT_FALSE(problems.empty());
        for (const auto& p : problems) expectNamesFamily(p, stemOf(c.sample));
        // Writes are tried only when the .MB does not open, since the damage in the other cases
        // may not lie where a write would notice it.
        if (!c.opens) expectWritesRefused(t, dir.path());
        EXPECT_TRUE(snapshot(dir.path()) == damaged);
    }
}

// ------------------------------------------------------------------ indexes

// A .PX for CUSTOMER.DB whose keys (nine Alpha fields of 255 bytes) are longer than the
// table's blocks; its first entries are correct, so only the key length is wrong.
FileBytes longKeyIndex(const fs::path& dir, const Layout& l) {
    // Starts from the sample's .PX header, cut to the table's header size, and appends one 16 KiB
    // block (block size code 16).
    FileBytes px = readFile((dir / "CUSTOMER.PX").string());
    const FileBytes db = readFile((dir / "CUSTOMER.DB").string());
    px.resize(l.headerSize);
    // Each entry is the key plus a 2-byte block number and a 2-byte record count, so 2295 + 6 =
    // 2301 bytes.
    const std::size_t keyLen = 9 * 255, entry = keyLen + 6, blockSize = 16 * 1024;
    putLe16(&px[0x00], static_cast<std::uint32_t>(entry));
    px[0x05] = 16;
    putLe32(&px[0x06], static_cast<std::uint32_t>(l.chain.size()));
    // Nine fields, whose descriptors from 0x58 each get the size byte 0xFF.
    putLe16(&px[0x21], 9);
    for (std::size_t i = 0; i < 9; ++i) {
        px[0x58 + 2 * i] = 0x01;
        px[0x58 + 2 * i + 1] = 0xFF;
    }
    FileBytes block(blockSize, 0);
    // Holds the offset of the last entry counted from the first one, so with four entries it is 3
    // * 2301 = 6903.
    putLe16(&block[4], static_cast<std::uint32_t>((l.chain.size() - 1) * entry));
    for (std::size_t i = 0; i < l.chain.size(); ++i) {
        std::uint8_t* e = &block[6 + i * entry];
        // The key bytes are copied from the start of each data block's first record. The copy
        // stops at the end of the .DB, leaving zeros past it.
        const std::size_t from = l.blockOffset(l.chain[i]) + 6;
        for (std::size_t k = 0; k < keyLen && from + k < db.size(); ++k) e[k] = db[from + k];
        // Block numbers and counts are big-endian with the high bit set, the same form as the
        // bytes {0x80, 0x03} written by the entry cases below.
        putBe(e + keyLen, 2, static_cast<std::uint64_t>(l.chain[i]) + 0x8000);
        putBe(
            e + keyLen + 2, 2,
            static_cast<std::uint64_t>((l.dataEnd.at(l.chain[i]) - from) / l.recordSize) + 0x8000);
    }
    px.insert(px.end(), block.begin(), block.end());
    return px;
}

// Index damage must never stop or change the table: it opens and reads exactly as intact, and only
// the checker reports the damage, naming the damaged file.
TEST(DamagedFiles, DamagedIndexes) {
    KELMORA_REQUIRE_SAMPLES();
    const Layout l = layoutOf(kCustomer);
    const Grid intact = intactValues(kCustomer);
    const std::string px = "CUSTOMER.PX", x = "CUSTOMER.X06", y = "CUSTOMER.Y06";
    // The entry offsets below start from pxBlock, where the first block of each index file begins.
    const std::size_t pxBlock = 2048;  // header size of the sample's .PX, .X06 and .Y06
    const std::size_t keyLen = 4, xKeyLen = 19;
    const fs::path sampleDir = fs::path(test::samplePath(kCustomer)).parent_path();
    const FileBytes xHeader = readFile((sampleDir / x).string());
    // The offset is computed from the sample's own .X06 header, as 0x58 plus the 16-bit value at
    // 0x66. The "missing field" case writes 99 at that position.
    const std::size_t xFieldNumbers = 0x58 + le16(&xHeader[0x66]);

    // Entry offsets: pxBlock + 6 skips the block header, and a further keyLen (or xKeyLen) reaches
    // the block number of the first entry, with the count 2 bytes after it.
    std::vector<DamageCase> cases = {
        {"primary index missing",
         {drop(px)},
         Outcome::Problem,
         {"CUSTOMER.DB", "Primärindex (.PX)"}},
        {"primary index empty", {cut(px, 0)}, Outcome::Problem, {px, "Kopf"}},
        {"primary index header cut", {cut(px, 100)}, Outcome::Problem, {px, "Kopf"}},
        {"primary index blocks gone", {cut(px, pxBlock)}, Outcome::Problem, {px}},
        {"primary index of the wrong type", {put(px, 0x04, {2})}, Outcome::Problem, {px, "Kopf"}},
        {"root out of range",
         {put(px, 0x1E, le16Bytes(9))},
         Outcome::Problem,
         {px, "Indexblock 9"}},
        {"no index levels", {put(px, 0x20, {0})}, Outcome::Problem, {px, "0 Datenblöcke"}},
        {"one level too many", {put(px, 0x20, {2})}, Outcome::Problem, {px, "Indexblock"}},
        {"entry count in the header",
         {put(px, 0x06, le32Bytes(5))},
         Outcome::Problem,
         {px, "zählt 5 Einträge"}},
        {"last-entry offset",
         {put(px, pxBlock + 4, le16Bytes(31))},
         Outcome::Problem,
         {px, "Position des letzten Eintrags (31)"}},
        {"entry names another data block",
         {put(px, pxBlock + 6 + keyLen, {0x80, 0x03})},
         Outcome::Problem,
         {px, "Datenblock 3"}},
        {"entry counts wrong",
         {put(px, pxBlock + 6 + keyLen + 2, {0x80, 0x63})},
         Outcome::Problem,
         {px, "zählt 99"}},
        {"entry key wrong",
         {put(px, pxBlock + 6, {0x00})},
         Outcome::Problem,
         {px, "ersten Schlüssel"}},
        {"entry block number past the index",
         {put(px, pxBlock + 6 + keyLen, {0xFF, 0xFF})},
         Outcome::Problem,
         {px}},
        {"secondary data cut", {cut(x, pxBlock)}, Outcome::Problem, {x, "Blockverweis 1"}},
        {"secondary data counts wrong",
         {put(x, 0x06, le32Bytes(19))},
         Outcome::Problem,
         {x, "0x06"}},
        {"secondary data out of order",
         {put(x, pxBlock + 6, FileBytes(21, 0xFF))},
         Outcome::Problem,
         {x, "Reihenfolge"}},
        {"secondary data names a missing field",
         {put(x, xFieldNumbers, le16Bytes(99))},
         Outcome::Problem,
         {x, "Tabellenfeld 99"}},
        {"secondary tree missing", {drop(y)}, Outcome::Problem, {y, "fehlt"}},
        {"secondary tree counts wrong",
         {put(y, pxBlock + 6 + xKeyLen + 2, {0x80, 0x13})},
         Outcome::Problem,
         {y, "zählt 19"}},
        {"secondary tree root out of range",
         {put(y, 0x1E, le16Bytes(7))},
         Outcome::Problem,
         {y, "Indexblock 7"}},
        // Hostile: an index whose keys are longer than the table's records.
        {"primary keys longer than the records",
         {put(px, 0, longKeyIndex(sampleDir, l))},
         Outcome::Problem,
         {px, "länger als die Sätze"}},
        // Hostile: an index record whose last field is too short to hold the block number, on
        // an empty index that is otherwise consistent.
        {"secondary block number of one byte",
         {put(x, 0x00, le16Bytes(20)), put(x, 0x78 + 4, {0x09}), put(x, 0x06, le32Bytes(0)),
          put(x, 0x0A, le16Bytes(0)), put(x, 0x0C, le16Bytes(0)), put(x, 0x0E, le16Bytes(0)),
          put(x, 0x10, le16Bytes(0)), put(y, 0x06, le32Bytes(0)), put(y, 0x20, {0})},
         Outcome::Problem,
         {x}},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        test::TempDir dir;
        const std::string path = dir.copySample(kCustomer);
        applyEdits(dir, c.edits);
        const auto damaged = snapshot(dir.path());

        // The table reads without its indexes.
        auto t = Table::open(test::disk(), path, kOptions);
        // Fatal, because reading and checking need the open table.
        ASSERT_TRUE(t.isOk()) << t.status().message();
        expectSameValues(readEverything(*t.value()), intact);

        const auto problems = checkTable(test::disk(), path, kOptions);
        std::string all;
        for (const auto& p : problems) {
            expectNamesFamily(p, "CUSTOMER");
            all += p + "\n";
        }
        EXPECT_FALSE(problems.empty()) << "check found nothing";
        for (const auto& part : c.expect)
            EXPECT_TRUE(contains(all, part)) << all << "lacks " << part;
        // Index damage is read but never repaired, so every file must stay exactly as damaged.
        EXPECT_TRUE(snapshot(dir.path()) == damaged) << "reading or checking wrote to the files";
    }
}

// ------------------------------------------------------------------ byte flips

// Byte ranges to damage: [from, to) every `stride` bytes, relative to each block of
// `blockSize` bytes from `blocksFrom` when `perBlock` is set.
struct Span {
    std::size_t from, to, stride;
    bool perBlock = false;
};

struct FlipTarget {
    const char* sample;  // the table
    std::string file;    // the file of its family to damage
    std::size_t blocksFrom, blockSize;
    std::vector<Span> spans;
    std::size_t everyValueBelow = 0;  // offsets below get every damage value, others one
};

// A span without perBlock runs once from offset 0, since the step of size ends the outer loop. A
// per-block span repeats from blocksFrom every blockSize. For {0, 6, 1, true} with blocksFrom 2048
// in an 8192-byte file, the offsets are 2048..2053, 4096..4101 and 6144..6149.
std::vector<std::size_t> offsetsOf(const FlipTarget& t, std::size_t size) {
    std::vector<std::size_t> at;
    for (const Span& s : t.spans) {
        for (std::size_t base = s.perBlock ? t.blocksFrom : 0; base < size;
             base += s.perBlock ? t.blockSize : size) {
            // Offsets stop at the end of the file, so a short last block is only partly probed.
            for (std::size_t i = s.from; i < s.to && base + i < size; i += s.stride)
                at.push_back(base + i);
        }
    }
    return at;
}

// Reads everything and checks the table; failures must be messages naming the family.
void exercise(const std::string& dbPath, const std::string& stem) {
    // Does everything a reader would do with the damaged file: open, list problems, read every
    // value and run the checker. Each message along the way must name the family.
    auto t = Table::open(test::disk(), dbPath, kOptions);
    if (!t.isOk()) {
        expectNamesFamily(t.status().message(), stem);
    } else {
        for (const auto& p : t.value()->data().problems()) expectNamesFamily(p, stem);
        for (const auto& row : readEverything(*t.value()))
            for (const auto& v : row)
                if (!v.isOk()) expectNamesFamily(v.status().message(), stem);
    }
    for (const auto& p : checkTable(test::disk(), dbPath, kOptions)) expectNamesFamily(p, stem);
}

// Damages one byte at a time in every file of the sample families and runs the full read and check
// after each change.
TEST(DamagedFiles, ByteFlipsInRealTables) {
    KELMORA_REQUIRE_SAMPLES();
    // Header counters, sizes and pointers densely, the rest of a header and the records sparsely;
    // in blocks the 6-byte block header always.
    const std::vector<Span> tableHeader = {
        {0x00, 0x26, 1}, {0x26, 0x78, 7}, {0x78, 0x8C, 1}, {0x8C, 0x800, 211}};
    const std::vector<Span> indexHeader = {{0x00, 0x26, 1}, {0x26, 0x5C, 7}, {0x5C, 0x800, 211}};
    // Secondary index files share the parsers exercised above: their headers more sparsely.
    const std::vector<Span> xHeader = {{0x00, 0x26, 2}, {0x26, 0x78, 7}, {0x78, 0x7E, 1}};
    const std::vector<Span> yHeader = {{0x00, 0x26, 2}, {0x26, 0x5C, 7}, {0x5C, 0x60, 1}};
    // Takes the shared header spans by value and appends per-file spans, so each target gets its
    // own list.
    auto with = [](std::vector<Span> spans, std::initializer_list<Span> more) {
        spans.insert(spans.end(), more);
        return spans;
    };
    const std::vector<FlipTarget> targets = {
        {kCustomer, "CUSTOMER.DB", 2048, 2048,
         with(tableHeader, {{0, 6, 1, true}, {6, 2048, 509, true}}), 0x12},
        {kCustomer, "CUSTOMER.PX", 2048, 2048,
         with(indexHeader, {{0, 6, 1, true}, {6, 46, 3, true}}), 0x12},
        {kCustomer, "CUSTOMER.X06", 2048, 2048,
         with(xHeader, {{0, 6, 1, true}, {6, 6 + 21 * 20, 23, true}})},
        {kCustomer, "CUSTOMER.Y06", 2048, 2048, with(yHeader, {{0, 6, 1, true}, {6, 31, 2, true}})},
        // .MB: header, the suballocated block's header and entries, the single block's header.
        {kCustomer,
         "CUSTOMER.MB",
         0,
         4096,
         {{0, 0x16, 2}, {4096, 4096 + 12, 1}, {4096 + 12, 4096 + 0x150, 29}, {8192, 8192 + 12, 1}}},
        {kTypes, "TypSammlung.DB", 2048, 2048,
         with(tableHeader, {{0x8C, 0xB0, 1}, {0, 6, 1, true}, {6, 2048, 29, true}}), 0x26},
        {kTypes,
         "TypSammlung.MB",
         0,
         4096,
         {{0, 0x16, 1}, {4096, 4096 + 12, 1}, {4096 + 12, 4096 + 0x150, 7}}},
        {kEncrypted, "encrypted.db", 2048, 2048,
         with(tableHeader, {{0x5C, 0x60, 1}, {0, 256, 5, true}}), 0x26},
        // Each byte of an encrypted .MB decrypts into one byte of its 256-byte chunk; the two
        // memos here are large, so only a few.
        {kEncryptedMemo, "encryptedmemo.mb", 0, 4096, {{0, 256, 127}, {4096, 4096 + 256, 256}}},
    };
    // Keeps the bytes of every file whose stem matches a sample, compared case-insensitively, so
    // the end of the test can show that no sample on disk was touched.
    std::map<std::string, FileBytes> originals;
    for (const auto& target : targets)
        for (const auto& e :
             fs::directory_iterator(fs::path(test::samplePath(target.sample)).parent_path()))
            if (lower(e.path().stem().string()) == lower(stemOf(target.sample)))
                originals[e.path().string()] = readFile(e.path().string());

    for (const auto& target : targets) {
        SCOPED_TRACE(target.file);
        test::TempDir dir;
        const std::string db = dir.copySample(target.sample);
        const std::string path = dir.file(target.file);
        const FileBytes original = readFile(path);
        ASSERT_FALSE(original.empty());
        std::size_t n = 0;
        for (std::size_t at : offsetsOf(target, original.size())) {
            // Sizes, counts and block pointers of a header get every value, other bytes one
            // each in turn.
            const std::uint8_t flipped = static_cast<std::uint8_t>(original[at] ^ 0x80);
            std::vector<std::uint8_t> values = {0x00, 0xFF, flipped};
            // Below everyValueBelow each offset gets all three values. Above it, one value in turn
            // chosen by n, so the offset with n = 4 gets 0xFF. n counts every offset, including
            // the dense ones.
            if (at >= target.everyValueBelow) values = {values[n % 3]};
            ++n;
            for (std::uint8_t v : values) {
                // Writing a byte's own value would damage nothing; for example, 0x00 is skipped on
                // a byte that is already zero.
                if (v == original[at]) continue;
                SCOPED_TRACE("offset " + std::to_string(at) + " = " + std::to_string(v));
                FileBytes damaged = original;
                damaged[at] = v;
                writeFile(path, damaged);
                exercise(db, stemOf(target.sample));
                // Fatal, because a file written during reading would no longer be the damage under
                // test.
                ASSERT_TRUE(readFile(path) == damaged) << "the damaged file was written to";
                // Stops the whole test at the first fatal failure rather than repeating it for
                // every remaining offset.
                if (HasFatalFailure()) return;
            }
        }
        writeFile(path, original);
    }
    // The damage happened only on copies, so every sample file must still hold its original bytes.
    for (const auto& [path, bytes] : originals)
        EXPECT_TRUE(readFile(path) == bytes) << "sample changed: " << path;
}

}  // namespace
}  // namespace kelmora::paradox
