// What the engine tells the user when a table cannot be read or written: German, naming the
// file (and the block or header position where there is one), with the status code callers
// act on, and without the English of the system or of the Paradox terms.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "paradox/table.h"
#include "paradox/table_creator.h"
#include "platform/fault_file_system.h"
#include "support/disk.h"
#include "support/temp_dir.h"

namespace kelmora::paradox {
namespace {

namespace fs = std::filesystem;

// A short name for the real file system that the cases use unless they wrap it in a fault system.
platform::FileSystem& disk() {
    return test::disk();
}

// Each case built on createCareLevels must report this file name in its message.
const char* const kTable = "GP_PSTUFEN.DB";

// A keyed table of three records: GP_PSTUFEN.DB and its .PX.
std::string createCareLevels(const test::TempDir& dir) {
    const std::string path = dir.file(kTable);
    CreateOptions o;
    o.keyFields = 1;
    // One key field makes the table keyed, so a primary index file is created beside it.
    const Status created = createTable(
        disk(), path, {{"BNR", FieldType::Long, 0}, {"PSTUFE", FieldType::Alpha, 4}}, o);
    EXPECT_TRUE(created.isOk()) << created.message();
    auto t = Table::open(disk(), path, {});
    EXPECT_TRUE(t.isOk()) << t.status().message();
    // If opening fails, the path is returned anyway, and the case's own provoke step reports the
    // failure.
    if (!t.isOk()) return path;
    // The records are numbered 1 to 3, so the 4 that appendThrough adds is a new key.
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(t.value()->append({Value(i), Value("PS" + std::to_string(i))}).isOk());
    return path;
}

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty vector.
std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeAt(const std::string& path, std::size_t offset, const std::vector<std::uint8_t>& b) {
    // Opening for both reading and writing keeps the file's length, whereas output alone would
    // truncate it.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(offset));
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    ASSERT_TRUE(f.good()) << path;
}

// The status of appending a record to the table, opened through `fs`.
Status appendThrough(platform::FileSystem& fs, const std::string& path) {
    // Returns whichever step fails first, opening or appending.
    auto t = Table::open(fs, path, {});
    if (!t.isOk()) return t.status();
    auto row = t.value()->append({Value(4), Value("PS4")});
    return row.isOk() ? Status::ok() : row.status();
}

Status openStatus(const std::string& path, const std::string& password = "") {
    // The options are the password and an empty second string.
    auto t = Table::open(disk(), path, {password, ""});
    return t.isOk() ? Status::ok() : t.status();
}

struct MessageCase {
    const char* label;
    // Gets the case's fresh temporary directory and returns the status it provokes.
    std::function<Status(const test::TempDir&)> provoke;
    Status::Code code;
    // A file name the message must contain.
    std::string fileName;
    std::vector<std::string> parts;  // German words the message must hold
};

// English words of the old messages and of the system's error texts; German words with the
// same letters are capitalised ("Block 7", "Primärindex"), so the comparison keeps case.
const char* const kEnglish[] = {"failed",  "cannot",  "not found", "expected",   "block ",
                                "offset ", "record",  "table ",    "password",   "file ",
                                "header",  "missing", "No such",   "Permission", "No space"};

TEST(GermanMessages, NameTheFileInGerman) {
    // The wrong-password case opens a table from the sample collection through test::samplePath.
    KELMORA_REQUIRE_SAMPLES();
    const std::vector<MessageCase> cases = {
        {"missing file",
         [](const test::TempDir& dir) { return openStatus(dir.file("FEHLT.DB")); },
         Status::Code::NotFound,
         "FEHLT.DB",
         {"Datei nicht gefunden"}},
        {"table created in a missing directory",
         [](const test::TempDir& dir) {
             // The directory "fehlt" is never created, so creating the table fails with NotFound.
             return createTable(disk(), dir.file("fehlt/NEU.DB"), {{"Nr", FieldType::Long, 0}}, {});
         },
         Status::Code::NotFound,
         "NEU.DB",
         {"Anlegen fehlgeschlagen: Verzeichnis nicht gefunden"}},
        {"directory in place of a table",
         [](const test::TempDir& dir) {
             // A directory with a table's name must be reported as a directory, not as a damaged
             // table.
             fs::create_directory(dir.file("ORDNER.DB"));
             return openStatus(dir.file("ORDNER.DB"));
         },
         Status::Code::Error,
         "ORDNER.DB",
         {"Lesen fehlgeschlagen: ist ein Verzeichnis"}},
        {"read-only file",
         [](const test::TempDir& dir) {
             const std::string path = createCareLevels(dir);
             // The fault file system wraps the real disk, and makeReadOnly makes opening this file
             // for writing fail.
             platform::FaultFileSystem fsys(test::disk(), -1);
             fsys.makeReadOnly(path);
             return appendThrough(fsys, path);
         },
         Status::Code::Error,
         kTable,
         {"Öffnen zum Schreiben fehlgeschlagen: keine Berechtigung"}},
        {"disk full",
         [](const test::TempDir& dir) {
             const std::string path = createCareLevels(dir);
             // The expected message places the failed write in block 1.
             platform::FaultFileSystem fsys(test::disk(), 1,
                                            platform::FaultFileSystem::Fault::DiskFull);
             return appendThrough(fsys, path);
         },
         Status::Code::Error,
         kTable,
         {"Block 1: ", "Schreiben fehlgeschlagen: kein Platz mehr auf dem Datenträger"}},
        {"wrong password",
         [](const test::TempDir&) {
             return openStatus(test::samplePath("leonhad__paradoxdriver/encrypt/encrypted.db"),
                               "falsch");
         },
         Status::Code::WrongPassword,
         "encrypted.db",
         {"mit einem anderen als dem eingestellten Kennwort geschützt"}},
        {"truncated file",
         [](const test::TempDir& dir) {
             const std::string path = createCareLevels(dir);
             const auto bytes = readFile(path);
             // Bytes 2 and 3 hold the header size, low byte first.
             const std::size_t headerSize = bytes.at(2) | (bytes.at(3) << 8);
             // Into the first record of block 1.
             fs::resize_file(path, headerSize + 7);
             return openStatus(path);
         },
         Status::Code::Corrupt,
         kTable,
         {"Block 1 (Position ", "die Sätze reichen über das Dateiende hinaus"}},
        {"damaged header",
         [](const test::TempDir& dir) {
             const std::string path = createCareLevels(dir);
             // Writes two zero bytes at header position 0x21, where the message reports the field
             // count 0.
             writeAt(path, 0x21, {0, 0});
             return openStatus(path);
         },
         Status::Code::Corrupt,
         kTable,
         {"Kopf, Position 0x21: Feldanzahl 0 liegt nicht zwischen 1 und 255"}},
        {"table refused for writing",
         [](const test::TempDir& dir) {
             const std::string path = createCareLevels(dir);
             // Overwrites the four bytes at 0x06 with 7 while the block chain holds 3 records.
             // Opening still works, but writing is refused with Unsupported and the message asks
             // for a repair first.
             writeAt(path, 0x06, {7, 0, 0, 0});
             return appendThrough(disk(), path);
         },
         Status::Code::Unsupported,
         kTable,
         {"nicht geschrieben", "Kopf, Position 0x06: zählt 7 Sätze, die Blockkette enthält 3",
          "zuerst repariert"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets its own directory, so files from one case cannot affect another.
        test::TempDir dir;
        const Status s = c.provoke(dir);
        ASSERT_FALSE(s.isOk());
        EXPECT_EQ(s.code(), c.code) << s.message();
        const std::string& message = s.message();
        // The file name is checked apart from the German parts, since the path around it differs
        // per run.
        EXPECT_NE(message.find(c.fileName), std::string::npos) << message;
        for (const auto& part : c.parts)
            EXPECT_NE(message.find(part), std::string::npos) << message << "\nlacks: " << part;
        // The directory is the test's own; only the words of the message count.
        std::string words = message;
        // The search restarts after each erase, so every occurrence of the directory path is
        // removed, wherever it appears.
        for (auto at = words.find(dir.path()); at != std::string::npos; at = words.find(dir.path()))
            words.erase(at, dir.path().size());
        // The comparison keeps case, so German words that share these letters in capitals, such as
        // "Block 7", pass.
        for (const char* english : kEnglish)
            EXPECT_EQ(words.find(english), std::string::npos) << message << "\nholds: " << english;
    }
}

// germanSystemError maps errno values to German text. Related errors share one wording, such as
// EACCES and EPERM, or ENOSPC and EDQUOT. EDQUOT and ETXTBSY are tested only where the platform
// defines them.
TEST(GermanMessages, SystemErrorsInGermanWords) {
    // An unknown number such as 4711 falls back to "Systemfehler" followed by the number.
    const std::vector<std::pair<int, std::string>> cases = {
        {ENOENT, "Datei nicht gefunden"},
        {EACCES, "keine Berechtigung"},
        {EPERM, "keine Berechtigung"},
        {ENOSPC, "kein Platz mehr auf dem Datenträger"},
#ifdef EDQUOT
        {EDQUOT, "kein Platz mehr auf dem Datenträger"},
#endif
        {EROFS, "Datenträger ist schreibgeschützt"},
        {EBUSY, "Datei wird von einem anderen Programm benutzt"},
#ifdef ETXTBSY
        {ETXTBSY, "Datei wird von einem anderen Programm benutzt"},
#endif
        {EAGAIN, "Datei wird von einem anderen Programm benutzt"},
        {EIO, "Ein-/Ausgabefehler des Datenträgers"},
        {EISDIR, "ist ein Verzeichnis, keine Datei"},
        {ENOTDIR, "ein Teil des Pfades ist kein Verzeichnis"},
        {EMFILE, "zu viele geöffnete Dateien"},
        {ENFILE, "zu viele geöffnete Dateien"},
        {4711, "Systemfehler 4711"},
    };
    for (const auto& [errnoValue, words] : cases)
        EXPECT_EQ(platform::germanSystemError(errnoValue), words) << "errno " << errnoValue;
}

}  // namespace
}  // namespace kelmora::paradox
