// The repair command as IT staff call it after `check` reported a damaged table: its lines,
// its exit codes, and `check` pointing to it only where it can help.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/commands.h"
#include "core/text_case.h"
#include "support/disk.h"
#include "support/temp_dir.h"

namespace kelmora::cli {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<char>;

struct CommandRun {
    int code;
    std::string out, err;
};

CommandRun repair(const std::vector<std::string>& tables, bool ignoreLocks = false) {
    std::ostringstream out, err;
    const int code = repairTables(test::disk(), tables, {"123", ""}, ignoreLocks, out, err);
    return {code, out.str(), err.str()};
}

CommandRun check(const std::vector<std::string>& paths) {
    std::ostringstream out, err;
    const int code = checkTables(test::disk(), paths, {"123", ""}, out, err);
    return {code, out.str(), err.str()};
}

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void patch(const std::string& path, std::streamoff offset, const Bytes& bytes) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(offset);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(f.good());
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

bool containsIgnoringCase(const std::string& text, const std::string& part) {
    return contains(lowerCase(text), lowerCase(part));
}

// A copy of a keyed sample table whose header undercounts its records, as a writer that died
// before the header leaves it.
std::string undercounted(const test::TempDir& dir) {
    const std::string db = dir.copySample("leonhad__paradoxdriver/db/ORDERS.DB");
    patch(db, 6, {1, 0, 0, 0});
    return db;
}

// A copy whose first data block points to itself: the chain loops.
std::string looping(const test::TempDir& dir) {
    const std::string db = dir.copySample("leonhad__paradoxdriver/db/CUSTOMER.DB");
    const Bytes b = readFile(db);
    const auto headerSize =
        static_cast<unsigned char>(b[2]) | (static_cast<unsigned char>(b[3]) << 8);
    patch(db, headerSize, {1, 0});
    return db;
}

TEST(RepairCommand, MendsWhatCheckReportsAndSaysWhat) {
    KELMORA_REQUIRE_SAMPLES();
    test::TempDir dir;
    const std::string db = undercounted(dir);
    const CommandRun before = check({db});
    EXPECT_EQ(before.code, 1);
    EXPECT_TRUE(contains(before.out, " (Reparatur: kelmora-cli repair " + db + ")\n"))
        << before.out;

    const CommandRun run = repair({db});
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_TRUE(contains(run.out, db + ": Sicherung der Tabellenfamilie in " +
                                      dir.file("Kelmora-Reparatur/ORDERS-")))
        << run.out;
    EXPECT_TRUE(contains(run.out, db + ": Satzanzahl im Kopf (Offset 0x06) von 1 auf ")) << run.out;
    EXPECT_FALSE(contains(run.out, "nicht reparierbar")) << run.out;

    EXPECT_EQ(check({db}).out, db + ": OK\n");
    const CommandRun again = repair({db});
    EXPECT_EQ(again.code, 0);
    EXPECT_EQ(again.out, db + ": in Ordnung, nichts zu reparieren\n");
}

TEST(RepairCommand, ExitCodes) {
    KELMORA_REQUIRE_SAMPLES();
    test::TempDir dir;
    const std::string damaged = undercounted(dir);
    const Bytes damagedBytes = readFile(damaged);

    // Bad input: nothing is repaired, not even the tables named before it.
    const CommandRun missing = repair({damaged, dir.file("FEHLT.DB")});
    EXPECT_EQ(missing.code, 2);
    EXPECT_TRUE(contains(missing.err, "Fehler: " + dir.file("FEHLT.DB"))) << missing.err;
    EXPECT_EQ(readFile(damaged), damagedBytes);
    EXPECT_EQ(repair({dir.file("ORDERS.PX")}).code, 2);

    // Not mendable: named, exit 1, and `check` does not send the user to the repair.
    test::TempDir other;
    const std::string loop = looping(other);
    const Bytes loopBytes = readFile(loop);
    const CommandRun broken = repair({damaged, loop});
    EXPECT_EQ(broken.code, 1);
    EXPECT_TRUE(contains(broken.out, damaged + ": Satzanzahl im Kopf")) << broken.out;
    EXPECT_TRUE(contains(broken.out, loop + ": nicht reparierbar: die Tabelle lässt sich nicht"))
        << broken.out;
    EXPECT_EQ(readFile(loop), loopBytes);
    EXPECT_FALSE(fs::exists(fs::path(other.path()) / "Kelmora-Reparatur"));
    const CommandRun checked = check({loop});
    EXPECT_EQ(checked.code, 1);
    EXPECT_FALSE(contains(checked.out, "Reparatur")) << checked.out;
}

TEST(RepairCommand, RefusesWhileTheSuitesLockFilesLieBesideTheTable) {
    KELMORA_REQUIRE_SAMPLES();
    test::TempDir dir;
    const std::string db = undercounted(dir);
    const Bytes before = readFile(db);
    std::ofstream(dir.file("pdoxusrs.lck")) << "";

    const CommandRun refused = repair({db});
    EXPECT_EQ(refused.code, 1);
    // Windows finds the lock file under the name asked for, whatever its letter case.
    EXPECT_TRUE(containsIgnoringCase(refused.out,
                                     db + ": nicht repariert: im Verzeichnis liegt pdoxusrs.lck"))
        << refused.out;
    EXPECT_EQ(readFile(db), before);
    EXPECT_FALSE(fs::exists(dir.file("Kelmora-Reparatur")));

    const CommandRun forced = repair({db}, true);
    EXPECT_EQ(forced.code, 0) << forced.out;
    EXPECT_TRUE(containsIgnoringCase(
        forced.out, db + ": Sperrdateien übergangen (--ignore-locks): pdoxusrs.lck"))
        << forced.out;
    EXPECT_TRUE(contains(forced.out, ": Satzanzahl im Kopf")) << forced.out;
}

}  // namespace
}  // namespace kelmora::cli
