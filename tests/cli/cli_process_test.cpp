// kelmora-cli as a process, as IT staff and scripts start it: every command reaches its code,
// a second Kelmora on the same client is refused while the first holds it, and the suite's
// lock files stop a run unless --ignore-locks is given (which the log records).

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/client_lock.h"
#include "demo/demo_suite.h"
#include "support/disk.h"
#include "support/temp_dir.h"

namespace kelmora::cli {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    int code;
    std::string output;  // stdout and stderr together
};

// Runs a shell command line and collects what it prints.
Outcome runCommand(const std::string& commandLine) {
    // Merges stderr into stdout, so the German error messages the CLI prints to stderr land in the
    // same `output` that the tests search.
    const std::string command = commandLine + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    std::array<char, 4096> buffer{};
    // Reads in 4096-byte chunks until `fread` returns 0 at end of stream, so output of any length
    // is collected.
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        output.append(buffer.data(), n);
    // `pclose` waits for the shell and returns its raw wait status. A process ended by a signal
    // has no exit code and is reported as -1, which no test expects.
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

Outcome runCli(const std::string& args) {
    // Arguments go through the shell unquoted and are split at spaces. A path holding a space or a
    // trailing blank has to be quoted by the caller, as the demo-name test does.
    return runCommand(std::string(KELMORA_CLI) + " " + args);
}

// Snapshot of every table in `dir`: each ".DB" file's name followed by its bytes, all in one
// string. Comparing two snapshots catches a table that was changed, added or removed.
std::string tables(const std::string& dir) {
    std::string all;
    for (const auto& e : fs::directory_iterator(dir)) {
        // The comparison is case-sensitive, so a lower-case ".db" file, like the second spelling
        // made in `TwoSpellingsOfOneTableAreRefusedEverywhere`, is not part of the snapshot.
        if (e.path().extension() != ".DB") continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        all += e.path().filename().string() + ss.str();
    }
    return all;
}

TEST(CliProcess, EveryCommandIsDispatched) {
    // With no arguments the CLI prints its usage and exits 2. Each command must appear there as
    // "kelmora-cli <command>".
    const Outcome usage = runCli("");
    EXPECT_EQ(usage.code, 2);
    for (const char* command :
         {"demo", "care", "billing", "report", "restore", "repair", "dump", "check"}) {
        EXPECT_NE(usage.output.find(std::string("kelmora-cli ") + command), std::string::npos)
            << command;
        // Wrong use of each command gets its own message, not "unbekannter Befehl".
        const Outcome wrong = runCli(std::string(command) + " a b c --program-dir /nirgends");
        EXPECT_EQ(wrong.output.find("unbekannter Befehl"), std::string::npos) << command;
        EXPECT_NE(wrong.code, 0) << command;
    }
}

TEST(CliProcess, TheOptionParserSpeaksGerman) {
    struct Case {
        const char* args;
        const char* message;
    };
    const Case cases[] = {
        {"care --bogus", "Fehler: unbekannte Option --bogus"},
        {"care --prefix", "Fehler: nach --prefix fehlt ein Wert"},
        {"care --list=3", "Fehler: nach --list ist kein Wert erlaubt"},
        {"care --key-date 31.02.2017", "Fehler: Der Stichtag \"31.02.2017\" ist kein Datum"},
        {"care --client 12345", "Fehler: Die Mandantennummer \"12345\" ist länger als 4 Zeichen."},
    };
    for (const auto& c : cases) {
        const Outcome r = runCli(c.args);
        EXPECT_EQ(r.code, 2) << c.args;
        // `rfind(message, 0) == 0` holds only when the output starts with the message. The
        // complaint must be the first thing printed, not buried in other text.
        EXPECT_EQ(r.output.rfind(c.message, 0), 0u) << c.args << ": " << r.output;
    }
    // Asked for, the usage is no error.
    const Outcome help = runCli("--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.output.rfind("Aufruf: kelmora-cli BEFEHL", 0), 0u) << help.output;
}

TEST(CliProcess, ASecondKelmoraOnTheClientIsRefusedAndTheSuitesLocksStopARun) {
    test::TempDir dir;
    demo::DemoOptions options;
    options.residents = 20;
    ASSERT_TRUE(demo::writeDemoSuite(test::disk(), dir.path(), options).isOk());
    // `writeDemoSuite` puts the demo client 9999 in its own subdirectory of the program directory.
    const std::string clientDir = dir.path() + "/9999";
    const std::string before = tables(clientDir);

    // Another process holds the client while this one tries to convert it.
    int ready[2], release[2];
    // Two pipes form a handshake. `ready` carries the child's 'y' or 'n' after it tries the lock,
    // and `release` keeps the child blocked, holding the lock, until the parent writes to it.
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        // The child keeps `lock` alive while it blocks reading `release`, so the client stays held
        // for every CLI call the parent makes in between.
        auto lock = app::ClientLock::acquire(clientDir);
        char c = lock.isOk() ? 'y' : 'n';
        (void)!::write(ready[1], &c, 1);
        (void)!::read(release[0], &c, 1);
        ::_exit(0);
    }
    char c = 0;
    // Blocks until the child has tried the lock. Without this wait the CLI could run before the
    // lock exists and succeed.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    const Outcome refused = runCli("care --program-dir " + dir.path());
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.output.find("Mandant wird bereits bearbeitet"), std::string::npos)
        << refused.output;
    // Commands that only read say so too, and neither they nor the refusal create a file.
    const Outcome listing = runCli("care --list --program-dir " + dir.path());
    EXPECT_EQ(listing.code, 1);
    EXPECT_NE(listing.output.find("Mandant wird bereits bearbeitet"), std::string::npos);
    const Outcome dumped = runCli("dump " + clientDir + "/GP_PSTUFEN.DB");
    EXPECT_EQ(dumped.code, 1);
    EXPECT_NE(dumped.output.find("bearbeitet"), std::string::npos) << dumped.output;
    // Even `check`, which only reads, is refused with exit 1 while another process holds the
    // client.
    const Outcome checked = runCli("check " + clientDir);
    EXPECT_EQ(checked.code, 1);
    EXPECT_FALSE(fs::exists(clientDir + "/Kelmora.lock"));
    EXPECT_EQ(tables(clientDir), before);
    // A refused run must not have started a backup: no Kelmora-Sicherung directory is made under
    // the program directory.
    EXPECT_FALSE(fs::exists(dir.path() + "/Kelmora-Sicherung"));
    (void)!::write(release[1], &c, 1);
    ::waitpid(holder, nullptr, 0);

    // The suite's lock file: refused, then let through on request, which the log records.
    std::ofstream(clientDir + "/PARADOX.LCK") << "";
    // By now the holder has exited, so the only obstacle left is the empty PARADOX.LCK file
    // written just above. Its mere presence is enough for the refusal.
    const Outcome locked = runCli("care --program-dir " + dir.path());
    EXPECT_EQ(locked.code, 1);
    EXPECT_NE(locked.output.find("Fehler: Die Tabellen von Mandant 9999 scheinen geöffnet zu sein "
                                 "(PARADOX.LCK gefunden). Bitte KMV.curo und KMV.velbo auf allen "
                                 "Arbeitsplätzen schließen."),
              std::string::npos)
        << locked.output;
    // The refusal on the lock file changes no table, unlike the forced run below.
    EXPECT_EQ(tables(clientDir), before);
    // With --ignore-locks the same conversion runs and exits 0. The output names the lock files
    // passed over, and the tables do change, which proves something was really written.
    const Outcome forced = runCli("care --ignore-locks --program-dir " + dir.path());
    EXPECT_EQ(forced.code, 0) << forced.output;
    EXPECT_NE(forced.output.find("Sperrdateien der Suite (PARADOX.LCK)"), std::string::npos);
    EXPECT_NE(tables(clientDir), before);
    // Reading needs no permission: the list is printed despite the lock file.
    EXPECT_EQ(runCli("care --list --program-dir " + dir.path()).code, 0);
}

// Fixture giving each test a fresh temporary program directory with a 20-resident demo suite for
// client 9999. `ASSERT_TRUE` in `SetUp` stops the test if the suite cannot be written.
class CliOnDemo : public ::testing::Test {
  protected:
    // A failed `ASSERT` here returns from `SetUp` only; gtest then skips the test body.
    void SetUp() override {
        demo::DemoOptions options;
        options.residents = 20;
        ASSERT_TRUE(demo::writeDemoSuite(test::disk(), dir_.path(), options).isOk());
    }
    // The temporary directory itself serves as the program directory passed with --program-dir.
    std::string programDir() const { return dir_.path(); }
    // `writeDemoSuite` places the one demo client under the program directory as "9999".
    std::string clientDir() const { return dir_.path() + "/9999"; }
    test::TempDir dir_;
};

TEST_F(CliOnDemo, PreviewsAndThePruefListeWriteNothingAndPrintAsTextOrPdf) {
    const std::string before = tables(clientDir());
    // Six read-only commands, each run twice: once printing text to stdout and once writing a PDF.
    // None of them may change a table.
    for (const std::string command :
         {"care --preview", "billing --preview", "care --preview --detail",
          "billing --preview --detail", "care --check-law", "billing --check-law"}) {
        const Outcome text = runCli(command + " --program-dir " + programDir());
        EXPECT_EQ(text.code, 0) << command << ": " << text.output;
        EXPECT_NE(text.output.find("für Mandant 9999 zum Stichtag 01.01.2017"), std::string::npos)
            << command << ": " << text.output;
        // The appendix line appears exactly when the command contains --detail, and is absent
        // otherwise.
        EXPECT_EQ(text.output.find("Anhang: alle Änderungen") != std::string::npos,
                  command.find("--detail") != std::string::npos)
            << command;
        // The PDF is removed after each command. A file left by the previous command therefore
        // cannot pass the "%PDF" header check for the next.
        const std::string pdf = dir_.file("ausgabe.pdf");
        const Outcome printed =
            runCli(command + " --program-dir " + programDir() + " --pdf " + pdf);
        EXPECT_EQ(printed.code, 0) << command << ": " << printed.output;
        std::ifstream in(pdf, std::ios::binary);
        std::string head(4, '\0');
        in.read(head.data(), 4);
        // Only the first four bytes are compared, the signature every PDF file starts with.
        EXPECT_EQ(head, "%PDF") << command;
        fs::remove(pdf);
    }
    // The snapshot taken before all twelve runs must still match afterwards.
    EXPECT_TRUE(tables(clientDir()) == before);
}

TEST_F(CliOnDemo, ACommandRefusesOptionsThatAreNotItsOwn) {
    const std::string before = tables(clientDir());
    // Both prefixes are refused with exit 2 by `billing`, and the message quotes the prefix as
    // typed.
    for (const std::string prefix : {"PGNEU_", "P-G"}) {
        const Outcome r = runCli("billing --prefix " + prefix + " --program-dir " + programDir());
        EXPECT_EQ(r.code, 2) << prefix << ": " << r.output;
        EXPECT_NE(r.output.find("Das Präfix \"" + prefix + "\""), std::string::npos) << r.output;
    }
    // Each argument list pairs a command with an option it does not take, or with two options that
    // exclude each other. Any of the three complaints counts, but the exit code must be 2.
    for (const std::string args :
         {"care --prefix X", "report compressed --text --prefix PG_", "restore --list --grade 1=G2",
          "care --preview --check-law", "billing --pdf x.pdf", "dump --seed 3 x.DB",
          "care --detail", "report compressed --text --detail"}) {
        const Outcome r = runCli(args + " --program-dir " + programDir());
        EXPECT_EQ(r.code, 2) << args << ": " << r.output;
        EXPECT_TRUE(r.output.find("gehört nicht zu") != std::string::npos ||
                    r.output.find("schließen einander aus") != std::string::npos ||
                    r.output.find("gehört zu --preview") != std::string::npos)
            << args << ": " << r.output;
    }
    EXPECT_TRUE(tables(clientDir()) == before);
    // No backup directory is made for a run refused at option parsing.
    EXPECT_FALSE(fs::exists(programDir() + "/Kelmora-Sicherung"));
}

// The service types are read through their index on KBZ: check names it when its files are
// gone, a run is refused, and repair makes it anew from the suite's definition of the table.
TEST_F(CliOnDemo, AMissingIndexTheSuiteNeedsIsNamedAndMadeAnewByRepair) {
    const std::string table = clientDir() + "/GP_ANWFormen.DB";
    // Removing both index files leaves GP_ANWFormen.DB itself intact; only its index on KBZ is
    // gone.
    fs::remove(clientDir() + "/GP_ANWFormen.X02");
    fs::remove(clientDir() + "/GP_ANWFormen.Y02");
    const Outcome checked = runCli("check " + table);
    EXPECT_EQ(checked.code, 1);
    EXPECT_NE(checked.output.find("Sekundärindex auf dem Feld KBZ"), std::string::npos)
        << checked.output;
    // The conversion is refused, and its message tells the user which repair command to run.
    const Outcome refused = runCli("billing --program-dir " + programDir());
    EXPECT_NE(refused.code, 0);
    EXPECT_NE(refused.output.find("kelmora-cli repair"), std::string::npos) << refused.output;
    const Outcome repaired = runCli("repair " + table);
    EXPECT_EQ(repaired.code, 0) << repaired.output;
    EXPECT_NE(repaired.output.find("neu angelegt"), std::string::npos) << repaired.output;
    EXPECT_EQ(runCli("check " + table).code, 0);
    // After the repair, `billing` can read the service types again.
    EXPECT_EQ(runCli("billing --list --program-dir " + programDir()).code, 0);

    // Damaged index blocks: saved beside the table, then the index is made anew as well.
    {
        // Opening with `in|out` keeps the existing bytes; only the overwritten range changes.
        std::fstream x(clientDir() + "/GP_ANWFormen.X02",
                       std::ios::binary | std::ios::in | std::ios::out);
        // Forty 0xFF bytes are written some way into the index file, so `check` finds it damaged
        // and exits 1.
        x.seekp(2048 + 6);
        x << std::string(40, '\xff');
    }
    EXPECT_EQ(runCli("check " + table).code, 1);
    const Outcome again = runCli("repair " + table);
    EXPECT_EQ(again.code, 0) << again.output;
    EXPECT_NE(again.output.find("beschädigter Sekundärindex auf KBZ gesichert"), std::string::npos)
        << again.output;
    EXPECT_EQ(runCli("check " + table).code, 0);
}

#ifdef KELMORA_GUI
// The wizard's help needs no display.
TEST(WizardHelp, PrintsWithoutADisplay) {
    // `env -u` clears every display variable before starting the wizard binary, so `--help` must
    // work with no display.
    const Outcome r =
        runCommand(std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ") +
                   KELMORA_GUI + " --help");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(r.output.rfind("Aufruf: kelmora [--program-dir VERZEICHNIS]", 0), 0u) << r.output;
}
#endif

// A write-protected table (the read-only attribute on Windows, no write bit here): a run is
// refused before anything is written; a restore puts the file back all the same and leaves
// it protected, as it was.
TEST_F(CliOnDemo, WriteProtectedTablesAreNamedBeforeARunAndKeptByARestore) {
    const std::string levels = clientDir() + "/GP_PSTUFEN.DB";
    // The original permissions are kept so the file can be made writable again before the real
    // run.
    const auto writable = fs::status(levels).permissions();
    // Write permission is taken from owner, group and others alike, so no one can write the file.
    fs::permissions(levels,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const std::string before = tables(clientDir());
    const Outcome refused = runCli("care --program-dir " + programDir());
    EXPECT_EQ(refused.code, 1) << refused.output;
    EXPECT_NE(refused.output.find("schreibgeschützt: GP_PSTUFEN.DB"), std::string::npos)
        << refused.output;
    EXPECT_TRUE(tables(clientDir()) == before);
    // The refusal comes before the backup: no backup directory for client 9999 is made.
    EXPECT_FALSE(fs::exists(programDir() + "/Kelmora-Sicherung/9999"));

    fs::permissions(levels, writable);
    // A real conversion now succeeds, changes GP_PSTUFEN.DB and leaves the backup that the restore
    // below uses.
    ASSERT_EQ(runCli("care --program-dir " + programDir()).code, 0);
    // The table is protected again before the restore, which must write it anyway.
    fs::permissions(levels,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const Outcome restored = runCli("restore --program-dir " + programDir());
    EXPECT_EQ(restored.code, 0) << restored.output;
    // `before` was taken before the conversion, so equality means the restore brought back the
    // pre-conversion tables.
    EXPECT_TRUE(tables(clientDir()) == before);  // the care levels as they were
    // After the restore the owner still has no write bit; the protection survives the restore.
    EXPECT_EQ(fs::status(levels).permissions() & fs::perms::owner_write, fs::perms::none);
}

// Names Windows cuts short or reserves are refused before anything is written, in German.
TEST_F(CliOnDemo, TheDemoRefusesNamesWindowsWouldNotKeep) {
    for (const std::string name : {"punkt.", "blank ", "CON", "NUL", "COM1", "nul.txt"}) {
        const std::string dir = dir_.file("neu/" + name);
        // The path is quoted so the shell keeps the trailing blank of "blank " instead of dropping
        // it.
        const Outcome r = runCli("demo \"" + dir + "\"");
        EXPECT_EQ(r.code, 2) << name << ": " << r.output;
        EXPECT_NE(r.output.find("ist nicht möglich"), std::string::npos) << r.output;
        // The refusal must be the CLI's own German message, not a "Systemfehler" from a failed
        // file operation.
        EXPECT_EQ(r.output.find("Systemfehler"), std::string::npos) << r.output;
        EXPECT_FALSE(fs::exists(dir_.file("neu"))) << name;
    }
}

TEST_F(CliOnDemo, CheckOnADirectoryWithoutTablesSaysSo) {
    fs::create_directories(dir_.file("leer"));
    const Outcome r = runCli("check " + dir_.file("leer"));
    // A directory with no .DB file is an error, exit 1, not a silent success with nothing checked.
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.output.find("liegt keine Paradox-Tabelle (.DB); es wurde nichts geprüft"),
              std::string::npos)
        << r.output;
}

TEST_F(CliOnDemo, AClientNotFoundSaysWhereItLookedAndWhatIsThere) {
    const Outcome r = runCli("care --client 42 --program-dir " + programDir());
    EXPECT_EQ(r.code, 2);
    // The message names the directory searched and the clients found there; here only 9999 exists.
    EXPECT_NE(r.output.find("Fehler: Mandant 42 nicht gefunden!\nGesucht in " + programDir() +
                            "; vorhandene Mandanten: 9999."),
              std::string::npos)
        << r.output;
}

TEST_F(CliOnDemo, TwoSpellingsOfOneTableAreRefusedEverywhere) {
    // On a case-sensitive file system both spellings exist side by side. The `tables` snapshot
    // still holds only the upper-case one.
    fs::copy_file(clientDir() + "/GP_PSTUFEN.DB", clientDir() + "/gp_pstufen.db");
    const std::string before = tables(clientDir());
    // `care`, `check`, `dump` and `repair` must each refuse and name both spellings,
    // comma-separated, in the order shown.
    for (const std::string& args :
         {"care --program-dir " + programDir(), "check " + clientDir() + "/GP_PSTUFEN.DB",
          "dump " + clientDir() + "/GP_PSTUFEN.DB", "repair " + clientDir() + "/GP_PSTUFEN.DB"}) {
        const Outcome r = runCli(args);
        EXPECT_NE(r.code, 0) << args;
        EXPECT_NE(r.output.find("GP_PSTUFEN.DB, gp_pstufen.db"), std::string::npos)
            << args << ": " << r.output;
    }
    EXPECT_EQ(tables(clientDir()), before);
}

TEST_F(CliOnDemo, ConversionsOnlyWhereTheSuiteOffersThemAndTablesWhateverTheCaseTyped) {
    // Without KelmoraTool.DLL, `billing` exits 2 with a message naming the program directory,
    // while `care` still runs.
    fs::remove(programDir() + "/KelmoraTool.DLL");
    const Outcome billing = runCli("billing --list --program-dir " + programDir());
    EXPECT_EQ(billing.code, 2);
    EXPECT_NE(billing.output.find("KelmoraTool.DLL) ist in " + programDir()), std::string::npos)
        << billing.output;
    EXPECT_EQ(runCli("care --list --program-dir " + programDir()).code, 0);
    // Only once both CURO.EXE and VELBO.EXE are gone is `care` refused with exit 2.
    fs::remove(programDir() + "/CURO.EXE");
    fs::remove(programDir() + "/VELBO.EXE");
    const Outcome care = runCli("care --list --program-dir " + programDir());
    EXPECT_EQ(care.code, 2);
    EXPECT_NE(care.output.find("nicht installiert"), std::string::npos) << care.output;

    // dump and check find GP_PSTUFEN.DB when it is typed in lower case.
    const Outcome dump = runCli("dump " + clientDir() + "/gp_pstufen.db");
    EXPECT_EQ(dump.code, 0) << dump.output;
    // `substr(0, 80)` only shortens the failure message.
    EXPECT_EQ(dump.output.rfind("INTNR,", 0), 0u) << dump.output.substr(0, 80);
    const Outcome check = runCli("check " + clientDir() + "/gp_pstufen.db");
    EXPECT_EQ(check.code, 0) << check.output;
    EXPECT_NE(check.output.find("GP_PSTUFEN.DB: OK"), std::string::npos) << check.output;
}

TEST_F(CliOnDemo, APdfNeverReplacesATableOrAnotherDocument) {
    const std::string table = clientDir() + "/GP_PSTUFEN.DB";
    const std::string before = tables(clientDir());
    const std::string letter = programDir() + "/Brief.txt";
    std::ofstream(letter) << "Sehr geehrte Damen und Herren";
    // The four targets are an existing table, a text file that is not a PDF, a not-yet-existing
    // .PX name in the client directory, and the client directory itself. Each is refused with exit
    // 2, and the path is named.
    for (const std::string& target : {table, letter, clientDir() + "/NEU.PX", clientDir()}) {
        const Outcome r =
            runCli("report compressed --pdf " + target + " --program-dir " + programDir());
        EXPECT_EQ(r.code, 2) << target << ": " << r.output;
        EXPECT_NE(r.output.find(target), std::string::npos) << r.output;
    }
    EXPECT_EQ(tables(clientDir()), before);
    // The refused .PX target must not have been created.
    EXPECT_FALSE(fs::exists(clientDir() + "/NEU.PX"));
    // A PDF may be replaced by a new one.
    const std::string pdf = programDir() + "/Uebersicht.pdf";
    // The first run makes Uebersicht.pdf. The second must be allowed to replace it, since it is a
    // PDF.
    ASSERT_EQ(runCli("report compressed --pdf " + pdf + " --program-dir " + programDir()).code, 0);
    EXPECT_EQ(runCli("report compressed --pdf " + pdf + " --program-dir " + programDir()).code, 0);
}

TEST_F(CliOnDemo, ThePrefixIsCountedInCharactersOfTheTablesCodePage) {
    // Four characters that Windows-1252 holds (seven bytes in UTF-8).
    const Outcome umlauts = runCli("billing --list --prefix ÄÖÜ_ --program-dir " + programDir());
    EXPECT_EQ(umlauts.code, 0) << umlauts.output;
    // Two characters, one that Windows-1252 cannot hold.
    const Outcome omega = runCli("billing --prefix Ω_ --program-dir " + programDir());
    EXPECT_EQ(omega.code, 2);
    EXPECT_NE(omega.output.find("Das Präfix \"Ω_\" enthält Zeichen, die die Tabelle "
                                "GP_ANWFormen.DB"),
              std::string::npos)
        << omega.output;
    EXPECT_EQ(runCli("billing --prefix ABCDE --program-dir " + programDir()).code, 2);
    // None of the refused prefixes led to a backup.
    EXPECT_FALSE(fs::exists(programDir() + "/Kelmora-Sicherung"));
}

TEST(CliProcess, AllClientsInOneGoAndADamagedOneStopsNoOther) {
    test::TempDir dir;
    demo::DemoOptions options;
    options.residents = 12;
    // Three demo clients with 12 residents each. The client number is also the subdirectory name
    // under `dir`.
    options.clients = {"0001", "0002", "0003"};
    ASSERT_TRUE(demo::writeDemoSuite(test::disk(), dir.path(), options).isOk());
    // 0002's resident table, which both conversions read, is cut off in the middle.
    const std::string damaged = dir.path() + "/0002/GP_BTRStamm.DB";
    // Cutting the file to half its size damages 0002's resident table while leaving the other
    // clients untouched.
    fs::resize_file(damaged, fs::file_size(damaged) / 2);
    const std::string before = tables(dir.path() + "/0002");

    for (const char* command : {"care", "billing"}) {
        const Outcome r =
            runCli(std::string(command) + " --client all --program-dir " + dir.path());
        // One failed client makes the whole run exit 1, yet the other clients are still converted.
        EXPECT_EQ(r.code, 1) << command << ": " << r.output;
        // Only the part of the output from the result table's heading "Mandant\tErgebnis" on is
        // parsed.
        const auto table = r.output.substr(r.output.find("Mandant\tErgebnis"));
        std::istringstream rows(table);
        std::string line;
        std::vector<std::string> results;
        // The first line read is the heading, skipped before the loop.
        std::getline(rows, line);  // the heading
        while (std::getline(rows, line)) results.push_back(line.substr(0, line.find('\t', 5)));
        EXPECT_EQ(results, (std::vector<std::string>{"0001\terfolgreich", "0002\tmit Fehlern",
                                                     "0003\terfolgreich"}))
            << command << ": " << table;
        // Each client has its own log.
        for (const char* client : {"0001", "0003"})
            EXPECT_TRUE(fs::exists(dir.path() + "/" + client + "_Kelmora.log")) << client;
    }
    // The damaged client's tables, including the truncated file, are unchanged.
    EXPECT_TRUE(tables(dir.path() + "/0002") == before);  // nothing written to it
}

}  // namespace
}  // namespace kelmora::cli
