// `kelmora-cli report`: usage errors, the plain text and the PDF of each report, and the
// messages and exit codes when a report cannot be made.

#include "cli/report_command.h"
#include "support/disk.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <filesystem>
#include <sstream>

#include "demo/demo_suite.h"
#include "reports/report_client.h"
#include "support/temp_dir.h"

namespace kelmora::cli {
namespace {

// Exit code of one command run, with everything it wrote to standard output and standard error.
struct Outcome {
    int code;
    std::string out, err;
};

// Fills ReportOptions the way the command line would, so each test can give options as name/value
// pairs. Unknown names are ignored, and a repeated name overwrites the earlier one. Output goes
// into string streams, so the tests can compare exact text.
Outcome report(const std::string& programDir, const std::string& kind,
               const std::vector<std::pair<std::string, std::string>>& options) {
    ReportOptions o;
    o.run.files = &kelmora::test::disk();
    o.run.programDir = programDir;
    o.kind = kind;
    for (const auto& [name, value] : options) {
        if (name == "--client") o.run.client = value;
        if (name == "--key-date") o.run.keyDate = value;
        if (name == "--area") o.area = value;
        if (name == "--pdf") o.pdfFile = value;
        // Only the presence of --text counts; its value is never read.
        if (name == "--text") o.text = true;
    }
    std::ostringstream out, err;
    const int code = runReport(o, out, err);
    return {code, out.str(), err.str()};
}

// The demo suite is written once for every test in the suite. Tests must therefore not change its
// files, and each PDF a test writes needs a name of its own in the shared directory.
class ReportCommand : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new kelmora::test::TempDir;
        demo::DemoOptions options;
        options.residents = 60;
        // Two clients, so the tests can pick 0001 with --client or give no --client at all.
        options.clients = {"9999", "0001"};
        // An ASSERT inside this static void function only returns from it on failure, so a broken
        // suite shows up as failures in every test.
        ASSERT_TRUE(demo::writeDemoSuite(kelmora::test::disk(), dir_->path(), options).isOk());
    }
    static void TearDownTestSuite() { delete dir_; }
    // A trailing slash is added, so the program directory is passed with its separator.
    static std::string programDir() { return dir_->path() + "/"; }

    // A raw pointer, because the directory must live from SetUpTestSuite to TearDownTestSuite
    // across all tests rather than per test object.
    static kelmora::test::TempDir* dir_;
};

kelmora::test::TempDir* ReportCommand::dir_ = nullptr;

// Every case is a usage or input error. Each must exit with 2, write a message starting with
// "Fehler: " that holds the expected fragment, write nothing to standard output, and never create
// the PDF.
TEST_F(ReportCommand, BadUsageAndInputExitWithTwoAndWriteNothing) {
    // All cases point at the same PDF path, and the loop checks after each case that it still does
    // not exist.
    const std::string pdf = dir_->file("nie.pdf");
    struct Case {
        std::string kind;
        std::vector<std::pair<std::string, std::string>> options;
        std::string error;
    };
    // The cases are: an unknown kind, --area on protocol with an unknown value, station with
    // neither or both of --text and --pdf, two rejected key dates (one not a real date), client 42
    // that does not exist, "999 " whose trailing space is kept in the message, "9999 " which is
    // five characters and over the four-character limit, and a PDF in a missing folder.
    const Case cases[] = {
        {"summary", {{"--text", ""}}, "compressed, detailed, station oder protocol"},
        {"protocol", {{"--text", ""}, {"--area", "curo"}}, "--area"},
        {"station", {}, "--pdf"},
        {"station", {{"--text", ""}, {"--pdf", pdf}}, "--pdf"},
        {"detailed", {{"--pdf", pdf}, {"--key-date", "29.06.2016"}}, "Stichtag"},
        {"detailed", {{"--pdf", pdf}, {"--key-date", "31.02.2017"}}, "Stichtag"},
        {"compressed", {{"--pdf", pdf}, {"--client", "42"}}, "Mandant 42 nicht gefunden"},
        {"protocol", {{"--pdf", pdf}, {"--client", "999 "}}, "Mandant 999  nicht gefunden"},
        {"protocol", {{"--pdf", pdf}, {"--client", "9999 "}}, "länger als 4 Zeichen"},
        {"station", {{"--pdf", dir_->file("fehlt/nie.pdf")}}, "fehlt für"},
    };
    for (const Case& c : cases) {
        const Outcome r = report(programDir(), c.kind, c.options);
        EXPECT_EQ(r.code, 2) << c.kind << " " << r.err;
        // rfind with position 0 only matches at the start, so this is a prefix check.
        EXPECT_EQ(r.err.rfind("Fehler: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(std::filesystem::exists(pdf));
    }
}

// Each report is printed once as text and once as PDF. The text's page count (form feeds plus one)
// must match the page count pdfinfo reports for the PDF, when pdfinfo is installed.
TEST_F(ReportCommand, TextAndPdfOfEachReportAgree) {
    // Empty when pdfinfo is not on the PATH; the PDF page check is then skipped.
    const auto pdfinfo = QStandardPaths::findExecutable("pdfinfo");
    struct Case {
        std::string kind;
        std::vector<std::pair<std::string, std::string>> options;
        std::string firstLine;
    };
    const Case cases[] = {
        {"compressed", {}, "Übersicht Pflegestufen und Pflegegrade (komprimiert)"},
        {"detailed",
         {{"--client", "0001"}},
         "Übersicht Pflegestufen und Pflegegrade (detailliert)"},
        {"station",
         {{"--key-date", "31.12.2016"}},
         "Übersicht Pflegestufen o. Pflegegrade und Betreute"},
        {"protocol", {}, "Ereignisprotokoll Umstellung PS in PG (KMV.curo/KMV.velbo)"},
        {"protocol",
         {{"--area", "billing"}},
         "Ereignisprotokoll Umstellung Abrechnungsschema (KMV.velbo)"},
    };
    // Numbers the PDF files r0.pdf, r1.pdf and so on, so the cases never share an output file.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto options = c.options;
        // --text is appended last so that it can later be swapped for --pdf in place.
        options.push_back({"--text", ""});
        const Outcome text = report(programDir(), c.kind, options);
        ASSERT_EQ(text.code, 0) << text.err;
        EXPECT_EQ(text.err, "");
        EXPECT_EQ(text.out.substr(0, text.out.find('\n')), c.firstLine);
        // Pages are separated by form feeds, so two form feeds mean three pages. A trailing form
        // feed would add an empty last page, which fails the footer check below.
        const long pages = std::count(text.out.begin(), text.out.end(), '\f') + 1;
        // Each page ends with its number.
        std::size_t start = 0;
        for (long p = 1; p <= pages; ++p) {
            // The last page has no form feed after it; find then returns npos, and min clamps it
            // to the end of the text.
            const std::size_t end = std::min(text.out.find('\f', start), text.out.size());
            const std::string page = text.out.substr(start, end - start);
            const std::string footer = "Seite " + std::to_string(p) + "\n";
            // Keeps substr from underflowing on a page shorter than its footer.
            ASSERT_GE(page.size(), footer.size());
            EXPECT_EQ(page.substr(page.size() - footer.size()), footer);
            // Steps past the form feed to the start of the next page.
            start = end + 1;
        }

        // Replaces the trailing --text with --pdf while keeping the case's other options.
        options.back() = {"--pdf", dir_->file("r" + std::to_string(n++) + ".pdf")};
        const Outcome pdf = report(programDir(), c.kind, options);
        ASSERT_EQ(pdf.code, 0) << pdf.err;
        EXPECT_EQ(pdf.out, "");
        ASSERT_TRUE(std::filesystem::exists(options.back().second));
        // Without pdfinfo, only the existence of the PDF is checked.
        if (pdfinfo.isEmpty()) continue;
        QProcess info;
        info.start(pdfinfo, {QString::fromStdString(options.back().second)});
        // Waits up to 60 seconds for pdfinfo to finish.
        ASSERT_TRUE(info.waitForFinished(60000));
        // pdfinfo pads the "Pages:" label with spaces, so the expected line has to match that
        // spacing exactly.
        EXPECT_NE(info.readAllStandardOutput().toStdString().find(
                      "Pages:           " + std::to_string(pages) + "\n"),
                  std::string::npos);
    }
}

// Uses its own ReportClient directory holding one resident, not the shared demo suite, so tables
// can be removed.
TEST_F(ReportCommand, ReportsThatCannotBeMadeExitWithOne) {
    reports::test::ReportClient client;
    const int id = client.resident({"Anna", "Ada", "1"});
    client.level(id, "G2");  // nobody left to convert
    const std::string dir = client.fx.programDir();
    const std::string pdf = dir + "x.pdf";

    // The detailed report is refused with exit 1 and an "Information" message rather than a
    // "Fehler", and no PDF is left behind.
    Outcome r = report(dir, "detailed", {{"--pdf", pdf}});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err,
              "Information: Aufruf nicht möglich. Umstellung scheint bereits erfolgt zu "
              "sein.\n");
    EXPECT_FALSE(std::filesystem::exists(pdf));

    // The station overview has no such test; it needs the master and the stations.
    r = report(dir, "station", {{"--text", ""}});
    // The same data still gives a station overview: the PG2 heading is followed by the resident's
    // line.
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Pflegegrad PG2\nAnna Ada 01.02.1930 PG2 01.03.2015 ROSE\n"),
              std::string::npos)
        << r.out;
    // With the station master table gone, the station report stops with exit 1 and a warning, and
    // it writes no PDF.
    client.removeTable("GP_STATIONEN.DB");
    r = report(dir, "station", {{"--pdf", pdf}});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Warnung: Die Datei Stationsstamm wurde nicht gefunden. Abbruch.\n");
    EXPECT_FALSE(std::filesystem::exists(pdf));

    // A folder that is not there is bad input (exit 2), named as such.
    r = report(dir, "protocol", {{"--pdf", "/nonexistent-dir/p.pdf"}});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("Fehler: Das Verzeichnis /nonexistent-dir für /nonexistent-dir/p.pdf"),
              std::string::npos)
        << r.err;

    // Without a log the print is one page that says there is nothing logged yet.
    r = report(dir, "protocol", {{"--text", ""}});
    EXPECT_EQ(r.code, 0);
    // The first line is the protocol heading. The second says that nothing has been logged yet and
    // names the log file 9999_Kelmora.log that was not found.
    EXPECT_EQ(r.out.rfind("Ereignisprotokoll Umstellung PS in PG (KMV.curo/KMV.velbo)\nNoch keine "
                          "Umstellung protokolliert: die Datei 9999_Kelmora.log in ",
                          0),
              0u)
        << r.out;
    // "Seite 1\n" is 8 characters, so the text ends with the first page's footer and has no form
    // feed: one page.
    EXPECT_EQ(r.out.substr(r.out.size() - 8), "Seite 1\n");
}

}  // namespace
}  // namespace kelmora::cli
