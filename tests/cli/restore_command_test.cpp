// The command line's side of all-or-nothing runs: a run refused by its checks, the backup a
// run names, `restore` with its list, and an unfinished run put back when a client is opened.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "cli/care_command.h"
#include "cli/restore_command.h"
#include "demo/demo_suite.h"
#include "support/dir_snapshot.h"
#include "support/disk.h"
#include "support/temp_dir.h"

namespace kelmora::cli {
namespace {

namespace fs = std::filesystem;

using test::snapshotFiles;

// Exit code of one command run, with the text it wrote to standard output and standard error.
struct Outcome {
    int code;
    std::string out, err;
};

// Each test gets a fresh demo suite with 20 residents. Client 9999's files are snapshotted before
// anything runs, so restores can be compared against that state.
class RestoreCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        demo::DemoOptions options;
        options.residents = 20;
        ASSERT_TRUE(demo::writeDemoSuite(test::disk(), dir_.path(), options).isOk());
        original_ = snapshotFiles(clientDir());
    }
    // Paths are later built by appending names straight onto this, as in programDir() +
    // "Kelmora-Sicherung/9999/".
    std::string programDir() const { return dir_.file(""); }
    std::string clientDir() const { return dir_.path() + "/9999"; }
    // Runs the conversion; with list set, the tests expect a tab-separated list on standard output
    // instead.
    Outcome care(bool list = false) {
        CareOptions o;
        o.run.files = &test::disk();
        o.run.programDir = programDir();
        o.list = list;
        std::ostringstream out, err;
        const int code = runCare(o, out, err);
        return {code, out.str(), err.str()};
    }
    // With list set, prints the backups. Otherwise it puts back the backup given by name, or with
    // an empty name the one the tests expect (the only one the run made).
    Outcome restore(bool list, const std::string& backup = {}) {
        RestoreOptions o;
        o.run.files = &test::disk();
        o.run.programDir = programDir();
        o.list = list;
        o.backup = backup;
        std::ostringstream out, err;
        const int code = runRestore(o, out, err);
        return {code, out.str(), err.str()};
    }

    test::TempDir dir_;
    test::DirSnapshot original_;
};

TEST_F(RestoreCommandTest, ListsAndPutsBackABackup) {
    const Outcome run = care();
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string backups = dir_.file("Kelmora-Sicherung/9999/");
    // The first line of the run ("9999 | dd.MM.yyyy HH:mm:ss | ...") names the backup.
    EXPECT_EQ(run.out.find("Sicherung vor der Umstellung: " + backups), 29u) << run.out;
    // The run must have changed the files, or restoring them would prove nothing.
    ASSERT_NE(snapshotFiles(clientDir()), original_);

    const Outcome listed = restore(true);
    ASSERT_EQ(listed.code, 0) << listed.err;
    // The first row of the list is read as whitespace-separated words: name, kind, size, size
    // unit, state.
    std::istringstream rows(listed.out);
    std::string name, kind, size, unit, state;
    rows >> name >> kind >> size >> unit >> state;
    // 15 characters, matching the yyyyMMdd-HHmmss form used in the name given below.
    EXPECT_EQ(name.size(), 15u) << listed.out;
    EXPECT_EQ(kind, "Pflegestufen");
    EXPECT_EQ(state, "abgeschlossen");

    // A backup name that does not exist is bad input and gives exit 2.
    EXPECT_EQ(restore(false, "20000101-000000").code, 2);
    const Outcome restored = restore(false);
    ASSERT_EQ(restored.code, 0) << restored.err;
    EXPECT_NE(restored.out.find("| Sicherung " + backups + name + " vom "), std::string::npos)
        << restored.out;
    EXPECT_EQ(snapshotFiles(clientDir()), original_);
    // The files as they were before the restore are kept as a backup of their own.
    const Outcome after = restore(true);
    // The kind column is tab-separated, and the new backup is listed with the kind
    // "Wiederherstellung".
    EXPECT_NE(after.out.find("\tWiederherstellung\t"), std::string::npos) << after.out;
}

TEST_F(RestoreCommandTest, AnUnfinishedRunIsPutBackWhenTheClientIsOpened) {
    ASSERT_EQ(care().code, 0);
    // Make the finished run look like one whose process died before it ended.
    const std::string backups = programDir() + "Kelmora-Sicherung/9999/";
    // After one run there is exactly one backup folder, so the first entry is that run's.
    const auto entry = *fs::directory_iterator(backups);
    // Overwrites the backup's state file so that it says "unvollendet".
    std::ofstream(entry.path() / "Zustand.txt") << "Art: Pflegestufen\nZustand: unvollendet\n";

    const Outcome listed = care(true);
    ASSERT_EQ(listed.code, 0) << listed.err;
    // The header row still starts standard output; the warning about the rollback goes to standard
    // error only.
    EXPECT_EQ(listed.out.rfind("INTBNR\t", 0), 0u) << "the list stays clean: " << listed.out;
    EXPECT_NE(listed.err.find("Warnung: Ein unvollendeter Lauf vom "), std::string::npos)
        << listed.err;
    EXPECT_EQ(snapshotFiles(clientDir()), original_);
    // The rolled-back backup is then listed with the state "zurückgerollt".
    EXPECT_NE(restore(true).out.find("zurückgerollt"), std::string::npos);
}

TEST_F(RestoreCommandTest, AMissingTableRefusesTheRunWithExitCode1) {
    // Both the table and its .PX file are removed, so only the missing table is reported.
    fs::remove(clientDir() + "/GP_PSTUFEN.DB");
    fs::remove(clientDir() + "/GP_PSTUFEN.PX");
    const auto before = snapshotFiles(clientDir());
    const Outcome run = care();
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("Fehler: Die Tabelle GP_PSTUFEN.DB fehlt im Verzeichnis "),
              std::string::npos)
        << run.err;
    // The refused run changes nothing: no client file, no backup folder and no log, so the check
    // happens before any writing.
    EXPECT_EQ(snapshotFiles(clientDir()), before);
    EXPECT_FALSE(fs::exists(programDir() + "Kelmora-Sicherung"));
    EXPECT_FALSE(fs::exists(programDir() + "9999_Kelmora.log"));
}

}  // namespace
}  // namespace kelmora::cli
