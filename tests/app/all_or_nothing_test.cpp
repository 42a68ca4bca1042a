// Whole conversion runs either complete or leave every file as it was: the backup comes
// before the first write, a failing run rolls back, a run that died is put back at the next
// open of the client, and a restore gives byte-identical files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "app/backup.h"
#include "app/client_lock.h"
#include "app/conversion_log.h"
#include "app/file_copy.h"
#include "app/restore.h"
#include "app/run_guard.h"
#include "billing/billing_conversion.h"
#include "app/care_overview.h"
#include "data/table_needs.h"
#include "demo/demo_suite.h"
#include "paradox/table_checker.h"
#include "platform/fault_file_system.h"
#include "platform/path.h"
#include "platform/utf8_path.h"
#include "support/byte_text.h"
#include "support/dir_snapshot.h"
#include "support/disk.h"
#include "support/power_cut_file_system.h"
#include "support/recorder.h"
#include "support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace kelmora::app {
namespace {

namespace fs = std::filesystem;
using platform::FaultFileSystem;

using Snapshot = test::DirSnapshot;
using test::fileBytes;

Snapshot snapshot(const std::string& dir) {
    return test::snapshotFiles(dir);
}

// A demo suite written once, copied afresh for every run.
class DemoSuite {
  public:
    static const DemoSuite& get() {
        static DemoSuite suite;
        return suite;
    }
    void copyTo(const std::string& programDir) const {
        fs::copy(dir_.path(), programDir, fs::copy_options::recursive);
    }

  private:
    DemoSuite() {
        demo::DemoOptions options;
        options.residents = 24;
        Status s = demo::writeDemoSuite(test::disk(), dir_.path(), options);
        EXPECT_TRUE(s.isOk()) << s.message();
    }
    test::TempDir dir_;
};

enum class Kind { Care, Billing };

// One client copied from the demo, and a run on it through a given file system, as the
// command line and the wizard do it: checks, backup, run, finish or roll back.
class Client {
  public:
    Client() {
        DemoSuite::get().copyTo(root_.path() + "/suite");
        before_ = snapshot(clientDir());
        logBefore_ = logBytes();
    }
    std::string programDir() const { return root_.path() + "/suite/"; }
    std::string clientDir() const { return programDir() + "9999"; }
    ClientPlace place() const { return {programDir(), "9999", clientDir()}; }
    std::string logPath() const { return programDir() + "9999_Kelmora.log"; }
    std::string logBytes() const { return fs::exists(logPath()) ? fileBytes(logPath()) : ""; }
    const Snapshot& before() const { return before_; }
    // The log lines written since the copy was made (as UTF-8).
    std::vector<std::string> newLogLines() const {
        std::istringstream in(test::iconvToUtf8(logBytes().substr(logBefore_.size()), "CP1252"));
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }

    Status run(Kind kind, platform::FileSystem& fsys, test::Recorder& feedback) {
        // The session's private directory lies outside the suite, made as a front end makes
        // it before the session starts; the writes counted are the suite's.
        fs::create_directories(root_.file("tmp"));
        auto started = data::Session::start({root_.file("tmp"), programDir(), ""}, fsys);
        if (!started.isOk()) return started.status();
        auto session = std::move(started).value();
        ConversionLog log(fsys, programDir(), "9999", feedback);
        if (kind == Kind::Care) {
            app::CareOverview conversion(*session, clientDir(), "01.01.2017");
            KELMORA_RETURN_IF_ERROR(conversion.load());
            KELMORA_RETURN_IF_ERROR(conversion.checkBeforeRun());
            RunGuard guard(*session, place(), RunKind::CareLevels, log);
            return runAllOrNothing(guard, feedback, [&](Feedback& held) {
                return conversion.run(log, held, "13.12.2026").status();
            });
        }
        billing::ServiceTypeList list(*session, clientDir());
        KELMORA_RETURN_IF_ERROR(list.fill("PG_").status());
        list.selectAll();
        billing::BillingConversion conversion(*session, clientDir(), "9999", "01.01.2017",
                                              "13.12.2026", {});
        KELMORA_RETURN_IF_ERROR(conversion.checkBeforeRun(list));
        RunGuard guard(*session, place(), RunKind::Billing, log);
        return runAllOrNothing(guard, feedback, [&](Feedback& held) {
            return conversion.run(list, log, held).status();
        });
    }

    // What the next open of the client does: put back an unfinished run.
    Result<std::optional<Backup>> open(test::Recorder& feedback) {
        ConversionLog log(test::disk(), programDir(), "9999", feedback);
        return recoverUnfinishedRun(test::disk(), place(), log, feedback);
    }

  private:
    test::TempDir root_;
    Snapshot before_;
    std::string logBefore_;
};

std::string lastWords(const std::vector<std::string>& lines) {
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        if (*it != " " && *it != ConversionLog::separator()) return *it;
    return {};
}

bool everyTableChecks(const std::string& dir) {
    for (const auto& [name, bytes] : snapshot(dir)) {
        if (name.size() < 3 || name.substr(name.size() - 3) != ".DB") continue;
        auto problems = paradox::checkTable(test::disk(), dir + "/" + name, {});
        if (!problems.empty()) {
            ADD_FAILURE() << name << ": " << problems.front();
            return false;
        }
    }
    return true;
}

TEST(AllOrNothing, TheBackupIsWrittenAndVerifiedBeforeTheFirstTableWrite) {
    for (Kind kind : {Kind::Care, Kind::Billing}) {
        Client client;
        FaultFileSystem counting(test::disk(), -1);
        test::Recorder feedback;
        ASSERT_TRUE(client.run(kind, counting, feedback).isOk());
        const auto& written = counting.written();
        const std::string tables = client.clientDir() + "/";
        const std::string backups = client.programDir() + kBackupFolder + "/9999/";
        // Nothing but the backup is written until it is complete and the run marked
        // unfinished; then the log (its first line names the backup) and the tables.
        const auto firstOther =
            std::find_if(written.begin(), written.end(),
                         [&](const std::string& p) { return p.rfind(backups, 0) != 0; });
        ASSERT_NE(firstOther, written.end());
        EXPECT_TRUE(std::any_of(firstOther, written.end(),
                                [&](const std::string& p) { return p.rfind(tables, 0) == 0; }));
        bool stateWritten = false;
        for (auto it = written.begin(); it != firstOther; ++it)
            stateWritten |= it->find("Zustand.txt") != std::string::npos;
        // After it, only its state and the reserve the rollback may need (given up at the end).
        for (auto it = firstOther; it != written.end(); ++it)
            EXPECT_TRUE(it->rfind(backups, 0) != 0 ||
                        it->find("Zustand.txt") != std::string::npos ||
                        it->find("Reserve.kelmora-neu") != std::string::npos)
                << *it << ": backup written after the run began";
        EXPECT_TRUE(stateWritten) << "the run is marked unfinished before its first write";

        // The backup holds every table-family file and the log as they were, by manifest.
        BackupStore store(test::disk(), client.programDir(), "9999");
        auto listed = store.list();
        ASSERT_TRUE(listed.isOk());
        ASSERT_EQ(listed.value().size(), 1u);
        const Backup& backup = listed.value()[0];
        EXPECT_EQ(backup.state, BackupState::Finished);
        EXPECT_EQ(backup.kind, kind == Kind::Care ? "Pflegestufen" : "Abrechnung");
        EXPECT_EQ(backup.files.size(), client.before().size());  // the demo has no log yet
        for (const auto& [name, bytes] : client.before()) {
            const auto found =
                std::find_if(backup.files.begin(), backup.files.end(),
                             [&](const BackupFile& f) { return f.path == "9999/" + name; });
            ASSERT_NE(found, backup.files.end()) << name;
            EXPECT_EQ(found->size, bytes.size());
            EXPECT_EQ(fileBytes(backup.dir + "/9999/" + name), bytes) << name;
            EXPECT_EQ(found->sha256,
                      digestFile(test::disk(), backup.dir + "/9999/" + name).value().sha256);
        }
        // The run's first log line names the backup.
        const auto lines = client.newLogLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines[0].find("Sicherung vor der Umstellung: " + backup.dir), std::string::npos)
            << lines[0];
    }
}

TEST(AllOrNothing, AFailedBackupWritesNothing) {
    // Every write of the backup in turn fails (disk full, no rights): the run is refused and
    // neither the tables nor the log change.
    Client probe;
    FaultFileSystem counting(test::disk(), -1);
    test::Recorder ignored;
    ASSERT_TRUE(probe.run(Kind::Care, counting, ignored).isOk());
    const std::string backups = probe.programDir() + kBackupFolder;
    long backupWrites = 0;
    for (const auto& p : counting.written())
        if (p.rfind(backups, 0) == 0)
            ++backupWrites;
        else
            break;
    ASSERT_GT(backupWrites, 3);
    for (long n = 1; n <= backupWrites; ++n) {
        Client client;
        FaultFileSystem failing(test::disk(), n, FaultFileSystem::Fault::DiskFull);
        test::Recorder feedback;
        const Status s = client.run(Kind::Care, failing, feedback);
        EXPECT_FALSE(s.isOk()) << "write " << n;
        EXPECT_EQ(snapshot(client.clientDir()), client.before()) << "write " << n;
        EXPECT_TRUE(client.newLogLines().empty()) << "write " << n;
        ASSERT_FALSE(feedback.messages.empty());
        EXPECT_EQ(feedback.messages[0].rfind(
                      "E:Vor der Umstellung konnte keine Sicherung geschrieben werden: ", 0),
                  0u)
            << feedback.messages[0];
        // Nothing of the failed backup is left to be mistaken for a usable one.
        BackupStore store(test::disk(), client.programDir(), "9999");
        const auto left = store.list();
        ASSERT_TRUE(left.isOk());
        for (const auto& b : left.value()) EXPECT_EQ(b.state, BackupState::Incomplete);
    }
}

TEST(AllOrNothing, CopiesMadeTwoAtATimeKeepTheirOrderAndNameTheFailure) {
    // The real disk copies two files at once, largest first; the digests still come back in
    // the order asked, and a failure names its own source, whichever copy finished first.
    test::TempDir dir;
    std::vector<CopyJob> jobs;
    for (int i = 0; i < 5; ++i) {
        const std::string from = dir.path() + "/q" + std::to_string(i);
        std::ofstream(from, std::ios::binary)
            << std::string(1000 + (i * 700001) % 3000000, static_cast<char>('a' + i));
        jobs.push_back({from, dir.path() + "/z" + std::to_string(i), fs::file_size(from)});
    }
    auto copied = copyFilesVerified(test::disk(), jobs);
    ASSERT_TRUE(copied.isOk()) << copied.status().message();
    ASSERT_EQ(copied.value().size(), jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        EXPECT_EQ(copied.value()[i].sha256, digestFile(test::disk(), jobs[i].from).value().sha256);
        EXPECT_EQ(fileBytes(jobs[i].to), fileBytes(jobs[i].from));
    }

    jobs[3].from = dir.path() + "/fehlt";
    auto failed = copyFilesVerified(test::disk(), jobs);
    ASSERT_FALSE(failed.isOk());
    EXPECT_NE(failed.status().message().find(jobs[3].from + " konnte nicht nach " + jobs[3].to),
              std::string::npos)
        << failed.status().message();
}

// Stops a whole run at every n-th write (sampled) as if the process died, or fails the n-th
// write with "disk full"; afterwards the next open of the client must find either the files
// as they were or the complete run, and the log must not claim work the tables lack.
class WholeRunFaults : public ::testing::TestWithParam<std::tuple<Kind, FaultFileSystem::Fault>> {};

TEST_P(WholeRunFaults, LeaveTheFilesAsTheyWereOrTheRunComplete) {
    const auto [kind, fault] = GetParam();
    Client probe;
    FaultFileSystem counting(test::disk(), -1);
    test::Recorder ignored;
    ASSERT_TRUE(probe.run(kind, counting, ignored).isOk());
    const long total = static_cast<long>(counting.written().size());
    // Every one of the first writes (the backup), then evenly spread ones, and the last
    // writes of the run (where it is marked finished), and one past them.
    std::set<long> points;
    for (long n = 1; n <= std::min<long>(total, 40); ++n) points.insert(n);
    for (long n = 40; n <= total; n += std::max<long>(1, total / 40)) points.insert(n);
    for (long n = std::max<long>(1, total - 3); n <= total + 1; ++n) points.insert(n);
    int rolledBack = 0, completed = 0;
    for (long n : points) {
        Client client;
        FaultFileSystem failing(test::disk(), n, fault);
        test::Recorder during;
        const Status s = client.run(kind, failing, during);
        test::Recorder reopening;
        auto reopened = client.open(reopening);
        ASSERT_TRUE(reopened.isOk()) << "write " << n << ": " << reopened.status().message();
        const auto lines = client.newLogLines();
        if (snapshot(client.clientDir()) == client.before()) {
            ++rolledBack;
            // Either the run never wrote its first line, or the log says that it was undone.
            if (!lines.empty()) {
                EXPECT_NE(lastWords(lines).find("zurückgespielt"), std::string::npos)
                    << "write " << n << ": " << lastWords(lines);
            }
            if (fault == FaultFileSystem::Fault::DiskFull && s.isOk())
                ADD_FAILURE() << "write " << n << ": success reported for a run that left nothing";
        } else {
            ++completed;
            EXPECT_TRUE(s.isOk() || fault == FaultFileSystem::Fault::Stop)
                << "write " << n << ": " << s.message();
            EXPECT_FALSE(reopened.value().has_value()) << "write " << n;
            EXPECT_TRUE(everyTableChecks(client.clientDir())) << "write " << n;
            BackupStore store(test::disk(), client.programDir(), "9999");
            EXPECT_EQ(store.list().value().at(0).state, BackupState::Finished) << "write " << n;
        }
    }
    EXPECT_GT(rolledBack, 10);
    EXPECT_GT(completed, 0);
}

INSTANTIATE_TEST_SUITE_P(CareAndBilling, WholeRunFaults,
                         ::testing::Combine(::testing::Values(Kind::Care, Kind::Billing),
                                            ::testing::Values(FaultFileSystem::Fault::Stop,
                                                              FaultFileSystem::Fault::DiskFull)),
                         [](const auto& test) {
                             return std::string(std::get<0>(test.param) == Kind::Care ? "Care"
                                                                                      : "Billing") +
                                    (std::get<1>(test.param) == FaultFileSystem::Fault::Stop
                                         ? "ProcessDies"
                                         : "DiskFull");
                         });

#ifdef _WIN32
TEST(AllOrNothing, ATableAnotherProgramWritesRefusesTheRunBeforeAnyWrite) {
    // The suite has the care-level table open and lets others read it only, as a program
    // that writes it does: the run reads the overview, then finds it cannot write there.
    Client client;
    const std::string table = client.clientDir() + "/GP_PSTUFEN.DB";
    HANDLE held =
        ::CreateFileW(platform::utf8Path(table).c_str(), GENERIC_READ | GENERIC_WRITE,
                      FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    test::Recorder feedback;
    const Status s = client.run(Kind::Care, test::disk(), feedback);
    ::CloseHandle(held);
    ASSERT_FALSE(s.isOk());
    EXPECT_NE(s.message().find("wird von einem anderen Programm benutzt"), std::string::npos)
        << s.message();
    EXPECT_NE(s.message().find("GP_PSTUFEN.DB"), std::string::npos) << s.message();
    EXPECT_EQ(snapshot(client.clientDir()), client.before());
    EXPECT_FALSE(fs::exists(client.programDir() + kBackupFolder));
}
#endif

TEST(AllOrNothing, AFailingRunRollsBackAtOnce) {
    // The first write into a table fails with "disk full": the run itself puts the files
    // back, says so, and the next open finds nothing to do.
    Client probe;
    FaultFileSystem counting(test::disk(), -1);
    test::Recorder ignored;
    ASSERT_TRUE(probe.run(Kind::Billing, counting, ignored).isOk());
    const auto& written = counting.written();
    long n = 1;
    while (written[static_cast<std::size_t>(n - 1)].rfind(probe.clientDir() + "/", 0) != 0 ||
           written[static_cast<std::size_t>(n - 1)].find("Kelmora-Probe") != std::string::npos)
        ++n;
    n += 5;  // a few table writes in

    Client client;
    FaultFileSystem failing(test::disk(), n, FaultFileSystem::Fault::DiskFull);
    test::Recorder feedback;
    EXPECT_FALSE(client.run(Kind::Billing, failing, feedback).isOk());
    EXPECT_EQ(snapshot(client.clientDir()), client.before());
    const auto lines = client.newLogLines();
    EXPECT_NE(lastWords(lines).find("Umstellung abgebrochen: alle Tabellen wurden aus der "
                                    "Sicherung "),
              std::string::npos)
        << lastWords(lines);
    EXPECT_TRUE(std::any_of(feedback.messages.begin(), feedback.messages.end(), [](const auto& m) {
        return m.rfind("I:Die Umstellung wurde abgebrochen. Alle Tabellen wurden", 0) == 0;
    }));
    BackupStore store(test::disk(), client.programDir(), "9999");
    EXPECT_EQ(store.list().value().at(0).state, BackupState::RolledBack);
    test::Recorder reopening;
    auto reopened = client.open(reopening);
    ASSERT_TRUE(reopened.isOk());
    EXPECT_FALSE(reopened.value().has_value());
    EXPECT_TRUE(reopening.messages.empty());
}

TEST(Restore, PutsBackEveryFileAndRemovesTableFilesCreatedSince) {
    Client client;
    test::Recorder feedback;
    ASSERT_TRUE(client.run(Kind::Care, test::disk(), feedback).isOk());
    ASSERT_NE(snapshot(client.clientDir()), client.before());
    // Files that came later: a table family of its own, an index in another letter case, a
    // leftover of an interrupted write, and a file that is no table at all.
    for (const char* name :
         {"GP_NEU.DB", "GP_NEU.PX", "gp_pstufen.x09", "GP_PSTUFEN.PX.kelmora-tmp"})
        std::ofstream(client.clientDir() + "/" + name) << "neu";
    std::ofstream(client.clientDir() + "/Notiz.txt") << "bleibt";

    BackupStore store(test::disk(), client.programDir(), "9999");
    const Backup backup = store.list().value().at(0);
    auto restored = store.restore(backup);
    ASSERT_TRUE(restored.isOk()) << restored.status().message();
    Snapshot now = snapshot(client.clientDir());
    EXPECT_EQ(now.erase("Notiz.txt"), 1u);
    EXPECT_EQ(now, client.before());
    EXPECT_EQ(restored.value().removed, 3);
    EXPECT_GT(restored.value().putBack, 0);
    EXPECT_GT(restored.value().unchanged, 0);  // the tables the run only read
}

TEST(Restore, ADamagedBackupPutsNothingBack) {
    Client client;
    test::Recorder feedback;
    ASSERT_TRUE(client.run(Kind::Care, test::disk(), feedback).isOk());
    const Snapshot converted = snapshot(client.clientDir());
    BackupStore store(test::disk(), client.programDir(), "9999");
    const Backup backup = store.list().value().at(0);
    {
        std::fstream f(backup.dir + "/9999/GP_PSTUFEN.DB",
                       std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(3000);
        f.put('\x55');
    }
    auto restored = store.restore(backup);
    ASSERT_FALSE(restored.isOk());
    EXPECT_NE(restored.status().message().find("9999/GP_PSTUFEN.DB"), std::string::npos)
        << restored.status().message();
    EXPECT_EQ(snapshot(client.clientDir()), converted);
}

// Everything a run needs is checked before it writes: a missing or unwritable table, or a
// missing field, refuses the run with a message naming it, and nothing changes.
TEST(RunChecks, RefuseBeforeAnyWrite) {
    struct Case {
        Kind kind;
        std::string remove;    // a file taken away
        std::string readOnly;  // a file that cannot be opened for writing
        std::string named;     // what the message must name
    };
    const Case cases[] = {
        {Kind::Care, "GP_PSTUFEN.DB", "", "GP_PSTUFEN.DB"},
        {Kind::Care, "GP_BTRStamm.DB", "", "GP_BTRStamm.DB"},
        {Kind::Care, "", "GP_PSTUFEN.DB", "GP_PSTUFEN.DB"},
        {Kind::Care, "", "GP_PSTUFEN.PX", "GP_PSTUFEN.PX"},
        {Kind::Billing, "GP_ANWFormen.DB", "", "GP_ANWFormen.DB"},
        {Kind::Billing, "ABR_BTR_LA.DB", "", "ABR_BTR_LA.DB"},
        {Kind::Billing, "ABR_KONTIERUNG.DB", "", "ABR_KONTIERUNG.DB"},
        {Kind::Billing, "", "ABR_BTR_LA.DB", "ABR_BTR_LA.DB"},
        {Kind::Billing, "", "ABR_BERFORMEL.MB", "ABR_BERFORMEL.MB"},
        {Kind::Billing, "", "GP_ANWFormen.X02", "GP_ANWFormen.X02"},
    };
    for (const auto& c : cases) {
        Client client;
        if (!c.remove.empty()) {
            const std::string stem = c.remove.substr(0, c.remove.find('.'));
            for (const auto& [name, bytes] : client.before())
                if (name.substr(0, name.find('.')) == stem)
                    fs::remove(client.clientDir() + "/" + name);
        }
        const Snapshot before = snapshot(client.clientDir());
        FaultFileSystem fsys(test::disk(), -1);
        if (!c.readOnly.empty()) fsys.makeReadOnly(client.clientDir() + "/" + c.readOnly);
        test::Recorder feedback;
        const Status s = client.run(c.kind, fsys, feedback);
        const std::string what = c.remove + c.readOnly;
        ASSERT_FALSE(s.isOk()) << what;
        EXPECT_NE(s.message().find(c.named), std::string::npos) << what << ": " << s.message();
        EXPECT_TRUE(fsys.written().empty()) << what << ": " << fsys.written().front();
        EXPECT_EQ(snapshot(client.clientDir()), before) << what;
        EXPECT_FALSE(fs::exists(client.programDir() + kBackupFolder)) << what;
    }
}

TEST(RunChecks, AMissingFieldIsNamed) {
    Client client;
    auto started =
        data::Session::start({client.programDir() + "tmp", client.programDir(), ""}, test::disk());
    ASSERT_TRUE(started.isOk());
    auto& session = *started.value();
    const data::TableNeed needs[] = {{"GP_PSTUFEN.DB", {"BNR", "PSTUFE", "Pflegestufe"}, true}};
    const Status s = data::checkTableNeeds(session, client.clientDir(), {needs[0]});
    ASSERT_FALSE(s.isOk());
    EXPECT_EQ(s.message(), "Der Tabelle GP_PSTUFEN.DB in " + client.clientDir() +
                               " fehlt das Feld Pflegestufe.");
}

// A run that fails on one write of a table and says it rolled back must leave every file as
// it was: no table a step or the list of service types still holds may write after the
// rollback (the list's cursor on ABR_LaDetail.DB once flushed its waiting changes when it
// was let go, after the files were back). Every write of the first service type's tables
// fails once, then a sample of the rest; the writes after the failure go through.
TEST(AllOrNothing, ARolledBackBillingRunLeavesEveryFileAsItWas) {
    Client probe;
    FaultFileSystem counting(test::disk(), -1);
    test::Recorder ignored;
    ASSERT_TRUE(probe.run(Kind::Billing, counting, ignored).isOk());
    const auto& written = counting.written();
    long first = 0;  // the first write to a table (after the backup)
    while (first < static_cast<long>(written.size()) &&
           (written[static_cast<std::size_t>(first)].find("/suite/9999/") == std::string::npos ||
            written[static_cast<std::size_t>(first)].find("Kelmora-Probe") != std::string::npos))
        ++first;
    ASSERT_LT(first, static_cast<long>(written.size()));
    int rolledBack = 0;
    for (long n = first + 1; n <= static_cast<long>(written.size()); n += n < first + 80 ? 1 : 9) {
        Client client;
        FaultFileSystem failing(test::disk(), n, FaultFileSystem::Fault::DiskFull);
        test::Recorder during;
        if (client.run(Kind::Billing, failing, during).isOk()) continue;
        ++rolledBack;
        EXPECT_TRUE(snapshot(client.clientDir()) == client.before())
            << "write " << n << " (" << written[static_cast<std::size_t>(n - 1)] << ")";
        EXPECT_NE(lastWords(client.newLogLines()).find("unverändert zurückgespielt"),
                  std::string::npos)
            << "write " << n;
    }
    EXPECT_GT(rolledBack, 80);
}

// A run that says it finished must survive the power going off a second later: every table
// file, the log and the directories are synced before the state says "finished".
TEST(AllOrNothing, AFinishedRunSurvivesAPowerCut) {
    for (Kind kind : {Kind::Care, Kind::Billing}) {
        Client client;
        test::PowerCutFileSystem disk;
        test::Recorder during;
        ASSERT_TRUE(client.run(kind, disk, during).isOk());
        const Snapshot after = snapshot(client.clientDir());
        ASSERT_NE(after, client.before());
        disk.cut();
        EXPECT_TRUE(snapshot(client.clientDir()) == after)
            << (kind == Kind::Care ? "care" : "billing");
        test::Recorder reopening;
        auto reopened = client.open(reopening);
        ASSERT_TRUE(reopened.isOk()) << reopened.status().message();
        EXPECT_FALSE(reopened.value().has_value());
        EXPECT_TRUE(everyTableChecks(client.clientDir()));
        BackupStore store(test::disk(), client.programDir(), "9999");
        EXPECT_EQ(store.list().value().at(0).state, BackupState::Finished);
    }
}

// A state that says "finished" over a table of the run that the disk did not keep whole means
// that the run did not finish: the next open puts the backup back and says so.
TEST(AllOrNothing, AFinishedRunWithADamagedTableIsPutBackAtTheNextOpen) {
    Client client;
    test::Recorder during;
    ASSERT_TRUE(client.run(Kind::Care, test::disk(), during).isOk());
    BackupStore store(test::disk(), client.programDir(), "9999");
    const Backup backup = store.list().value().at(0);
    EXPECT_EQ(backup.runTables, std::vector<std::string>{"GP_PSTUFEN.DB"});
    // The index as it was before the run: what a lost write leaves behind.
    const std::string index = client.clientDir() + "/GP_PSTUFEN.PX";
    const std::string saved = fileBytes(backup.dir + "/9999/GP_PSTUFEN.PX");
    std::ofstream(index, std::ios::binary | std::ios::trunc) << saved;
    const auto finished = fs::last_write_time(platform::utf8Path(backup.dir + "/Zustand.txt"));
    fs::last_write_time(platform::utf8Path(index), finished - std::chrono::seconds(5));
    ASSERT_FALSE(
        paradox::checkTable(test::disk(), client.clientDir() + "/GP_PSTUFEN.DB", {}).empty());

    test::Recorder reopening;
    auto reopened = client.open(reopening);
    ASSERT_TRUE(reopened.isOk()) << reopened.status().message();
    ASSERT_TRUE(reopened.value().has_value());
    EXPECT_TRUE(snapshot(client.clientDir()) == client.before());
    ASSERT_EQ(reopening.messages.size(), 1u);
    EXPECT_NE(reopening.messages[0].find("nicht vollständig auf der Platte angekommen"),
              std::string::npos)
        << reopening.messages[0];
    EXPECT_EQ(store.list().value().at(0).state, BackupState::RolledBack);
}

TEST(Restore, AManifestThatDoesNotProveItselfIsRefusedBeforeAnythingIsWritten) {
    Client client;
    test::Recorder feedback;
    ASSERT_TRUE(client.run(Kind::Care, test::disk(), feedback).isOk());
    BackupStore store(test::disk(), client.programDir(), "9999");
    const Backup backup = store.list().value().at(0);
    // A line taken out of the manifest: the restore once deleted the live file it no longer named.
    const std::string manifest = backup.dir + "/Manifest.tsv";
    std::string text = fileBytes(manifest);
    const auto px = text.find("9999/GP_PSTUFEN.PX");
    ASSERT_NE(px, std::string::npos);
    text.erase(px, text.find('\n', px) - px + 1);
    std::ofstream(manifest, std::ios::binary | std::ios::trunc) << text;
    const Snapshot tables = snapshot(client.clientDir());
    const std::size_t backups = store.list().value().size();

    ConversionLog log(test::disk(), client.programDir(), "9999", feedback);
    auto restored = restoreClient(test::disk(), client.place(), "", log);
    ASSERT_FALSE(restored.isOk());
    EXPECT_NE(restored.status().message().find("Prüfsumme"), std::string::npos)
        << restored.status().message();
    EXPECT_TRUE(snapshot(client.clientDir()) == tables);
    EXPECT_EQ(store.list().value().size(), backups);  // no copy of the files as they are
    EXPECT_EQ(store.list().value().at(0).state, BackupState::Incomplete);
}

TEST(AllOrNothing, ABackupCutOffWhileCopyingIsRemovedAtTheNextRun) {
    Client client;
    const std::string cutOff =
        client.programDir() + std::string(kBackupFolder) + "/9999/20260101-120000";
    fs::create_directories(cutOff + "/9999");
    std::ofstream(cutOff + "/9999/GP_PSTUFEN.DB") << "halb";
    BackupStore store(test::disk(), client.programDir(), "9999");
    ASSERT_EQ(store.list().value().at(0).state, BackupState::Incomplete);
    test::Recorder feedback;
    ASSERT_TRUE(client.run(Kind::Care, test::disk(), feedback).isOk());
    EXPECT_FALSE(fs::exists(cutOff));
    const auto lines = client.newLogLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.find("Unvollständige Sicherung " + cutOff) != std::string::npos;
    }));
}

// A run never starts on a damaged table: the checks before the first write find what
// `check` and `repair` find, and name the table, the fault and the way out.
TEST(RunChecks, ADamagedTableIsRefusedBeforeAnyWrite) {
    struct Case {
        Kind kind;
        const char* file;
        std::function<void(const std::string& path)> damage;
        const char* fault;  // a part of the message that names the fault
    };
    const Case cases[] = {
        {Kind::Care, "GP_PSTUFEN.PX", [](const std::string& p) { fs::remove(p); }, "PX"},
        {Kind::Care, "GP_PSTUFEN.DB",
         [](const std::string& p) {
             // A block appended that the header does not count, as a writer that died leaves it.
             const std::string bytes = fileBytes(p);
             std::ofstream(p, std::ios::binary | std::ios::app)
                 << bytes.substr(bytes.size() - 4096);
         },
         "GP_PSTUFEN.DB"},
        {Kind::Billing, "ABR_BTR_LA.PX",
         [](const std::string& p) {
             std::fstream f(p, std::ios::binary | std::ios::in | std::ios::out);
             f.seekp(2048 + 6);
             f << "\xff\xff\xff\xff";
         },
         "ABR_BTR_LA"},
        {Kind::Billing, "GP_ANWFormen.X02",
         [](const std::string& p) {
             fs::remove(p);
             fs::remove(p.substr(0, p.size() - 3) + "Y02");
         },
         "KBZ"},
    };
    for (const auto& c : cases) {
        Client client;
        c.damage(client.clientDir() + "/" + c.file);
        const Snapshot before = snapshot(client.clientDir());
        FaultFileSystem fsys(test::disk(), -1);
        test::Recorder feedback;
        const Status s = client.run(c.kind, fsys, feedback);
        ASSERT_FALSE(s.isOk()) << c.file;
        EXPECT_NE(s.message().find(c.fault), std::string::npos) << c.file << ": " << s.message();
        // The list of service types, read through the missing index, names it first.
        if (std::string(c.file) != "GP_ANWFormen.X02") {
            EXPECT_NE(s.message().find("kelmora-cli repair"), std::string::npos)
                << c.file << ": " << s.message();
        }
        EXPECT_TRUE(fsys.written().empty()) << c.file << ": " << fsys.written().front();
        EXPECT_EQ(snapshot(client.clientDir()), before) << c.file;
    }
}

// When the run's end cannot be recorded (the state file cannot be replaced), the user hears
// one error with the cause and the rollback, not "erfolgreich beendet" before it.
TEST(AllOrNothing, ARunWhoseEndCannotBeRecordedEndsWithOneError) {
    Client probe;
    FaultFileSystem counting(test::disk(), -1);
    test::Recorder ignored;
    ASSERT_TRUE(probe.run(Kind::Care, counting, ignored).isOk());
    const auto& written = counting.written();
    long last = 0;  // the write that marks the run finished: the last one of the state file
    for (long n = 1; n <= static_cast<long>(written.size()); ++n)
        if (written[static_cast<std::size_t>(n - 1)].find("Zustand.txt") != std::string::npos)
            last = n;
    ASSERT_GT(last, 0);
    Client client;
    FaultFileSystem failing(test::disk(), last, FaultFileSystem::Fault::DiskFull);
    test::Recorder feedback;
    EXPECT_FALSE(client.run(Kind::Care, failing, feedback).isOk());
    EXPECT_TRUE(snapshot(client.clientDir()) == client.before());
    ASSERT_EQ(feedback.messages.size(), 1u) << feedback.messages.front();
    EXPECT_EQ(
        feedback.messages[0].rfind("E:Das Ende der Umstellung konnte nicht vermerkt werden: ", 0),
        0u)
        << feedback.messages[0];
    EXPECT_NE(feedback.messages[0].find("unverändert zurückgespielt"), std::string::npos);
    const auto lines = client.newLogLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("FEHLER!!! Das Ende der Umstellung konnte nicht vermerkt werden") !=
               std::string::npos;
    }));
}

// A line of the log that cannot be written in the middle of a run: the run has no full record,
// so it is undone like any other failure.
TEST(AllOrNothing, ALogLineLostMidRunRollsTheRunBack) {
    Client probe;
    FaultFileSystem counting(test::disk(), -1);
    test::Recorder ignored;
    ASSERT_TRUE(probe.run(Kind::Care, counting, ignored).isOk());
    const auto& written = counting.written();
    long n = 0, tableWrites = 0;
    for (long i = 1; i <= static_cast<long>(written.size()) && n == 0; ++i) {
        const std::string& p = written[static_cast<std::size_t>(i - 1)];
        if (p.find("/9999/GP_PSTUFEN") != std::string::npos) ++tableWrites;
        if (tableWrites > 3 && p.find("9999_Kelmora.log") != std::string::npos) n = i;
    }
    ASSERT_GT(n, 0);
    Client client;
    FaultFileSystem failing(test::disk(), n, FaultFileSystem::Fault::DiskFull);
    test::Recorder feedback;
    const Status s = client.run(Kind::Care, failing, feedback);
    EXPECT_FALSE(s.isOk());
    EXPECT_NE(s.message().find("Protokoll"), std::string::npos) << s.message();
    EXPECT_TRUE(snapshot(client.clientDir()) == client.before());
}

TEST(RunChecks, ADirectoryThatTakesNoNewFilesIsFoundBeforeTheFirstTableWrite) {
    Client client;
    FaultFileSystem fsys(test::disk(), -1);
    fsys.makeReadOnly(client.clientDir() + "/Kelmora-Probe.kelmora-neu");
    test::Recorder feedback;
    const Status s = client.run(Kind::Care, fsys, feedback);
    ASSERT_FALSE(s.isOk());
    EXPECT_NE(s.message().find("können keine neuen Dateien angelegt werden"), std::string::npos)
        << s.message();
    for (const auto& p : fsys.written())
        EXPECT_NE(p.rfind(client.clientDir() + "/GP_", 0), 0u) << p << " written";
    EXPECT_TRUE(snapshot(client.clientDir()) == client.before());
    BackupStore store(test::disk(), client.programDir(), "9999");
    EXPECT_TRUE(store.list().value().empty());  // the backup made for the run is gone again
    ASSERT_EQ(feedback.messages.size(), 1u);
    EXPECT_EQ(feedback.messages[0].rfind("E:Die Umstellung wurde nicht gestartet: ", 0), 0u);
}

TEST(RunChecks, TheRoomNeededIsTheRoomNamed) {
    const std::uint64_t mb = 1024 * 1024;
    SpaceNeed need;
    need.backup = 30 * mb;
    need.growth = 5 * mb;
    need.reserve = 2 * mb;
    EXPECT_EQ(need.total(), 30 * mb + 3 * mb / 2 + 5 * mb + 2 * mb + mb);
    EXPECT_EQ(spaceRefusal(need, need.total(), "/prog"), "");
    const std::string refused = spaceRefusal(need, 38 * mb, "/prog");
    EXPECT_EQ(refused,
              "Zu wenig freier Speicher in /prog für die Umstellung: nötig sind 39,5 MB "
              "(Sicherung 30,0 MB, Zuwachs der Tabellen bis zu 5,0 MB, Reserve für ein "
              "Zurückspielen 2,0 MB), frei sind 38,0 MB.");
    // One byte short still reads as short: the needed figure rounds up, the free one down.
    const std::string justShort = spaceRefusal(need, need.total() - 1, "/prog");
    EXPECT_NE(justShort.find("nötig sind 39,5 MB"), std::string::npos) << justShort;
    EXPECT_NE(justShort.find("frei sind 39,4 MB"), std::string::npos) << justShort;
}

// One writer per client: deleting a file cannot take the lock away (POSIX locks the directory
// itself; Windows' Kelmora.lock cannot be deleted while held), and readers are refused while a
// writer holds it and take nothing that a writer would need.
TEST(ClientLocks, DeletingAFileDoesNotLetASecondWriterIn) {
    test::TempDir dir;
    const std::string clientDir = dir.file("9999");
    fs::create_directories(clientDir);
    auto writer = ClientLock::acquire(clientDir);
    ASSERT_TRUE(writer.isOk()) << writer.status().message();
    std::error_code ignored;
    fs::remove(clientDir + "/Kelmora.lock", ignored);  // Windows refuses while it is held
    EXPECT_FALSE(ClientLock::acquire(clientDir).isOk());
    auto reader = ClientLock::acquire(clientDir, ClientLock::Mode::Shared);
    ASSERT_FALSE(reader.isOk());
    EXPECT_NE(reader.status().message().find("Mandant wird bereits bearbeitet"), std::string::npos);
    writer.value().reset();
    auto first = ClientLock::acquire(clientDir, ClientLock::Mode::Shared);
    auto second = ClientLock::acquire(clientDir, ClientLock::Mode::Shared);
    EXPECT_TRUE(first.isOk() && second.isOk());           // readers share
    EXPECT_FALSE(ClientLock::acquire(clientDir).isOk());  // and keep a writer out meanwhile
}

}  // namespace
}  // namespace kelmora::app
