// The protocol print: its title per program area, the log file read in the log writer's
// encoding and split at line feeds, every run of the client in it, and a client without log.

#include "reports/protocol_print.h"
#include "support/disk.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/conversion_log.h"
#include "reports/report_client.h"
#include "reports/report_layout.h"
#include "support/temp_dir.h"

namespace kelmora::reports {
namespace {

using app::ProgramArea;
using test::RecordingFeedback;

// Returns the lines of the report's single flow band, or a static empty list for any other shape,
// so tests compare against empty instead of touching a missing band. The static keeps the returned
// reference valid.
const std::vector<std::string>& flowLines(const Report& report) {
    static const std::vector<std::string> none;
    if (report.body.size() != 1 || !report.body.front().flow) return none;
    return report.body.front().flow->lines;
}

TEST(ProtocolPrint, TitleNamesTheProgramArea) {
    struct Case {
        ProgramArea::Kind area;
        const char* title;
    };
    const Case cases[] = {
        {ProgramArea::Kind::CareLevels,
         "Ereignisprotokoll Umstellung PS in PG (KMV.curo/KMV.velbo)"},
        {ProgramArea::Kind::Billing, "Ereignisprotokoll Umstellung Abrechnungsschema (KMV.velbo)"},
    };
    // One empty directory serves both areas, so neither finds a log.
    kelmora::test::TempDir dir;
    for (const Case& c : cases) {
        RecordingFeedback feedback;
        const Report report =
            buildProtocolPrint(kelmora::test::disk(), dir.path(), "9999", c.area, feedback);
        EXPECT_EQ(report.title, c.title);
        ASSERT_TRUE(report.pageHeader);
        EXPECT_FALSE(report.columnHeader);
        EXPECT_EQ(printedLines(*report.pageHeader), std::vector<std::string>{c.title});
        const FontSpec& font = report.pageHeader->texts.front().font;
        EXPECT_DOUBLE_EQ(font.points, 16);
        EXPECT_TRUE(font.bold && font.underline);
        EXPECT_EQ(font.ink, Ink::Navy);
        ASSERT_TRUE(report.pageFooter);
        EXPECT_EQ(printedLines(*report.pageFooter, 12), std::vector<std::string>{"Seite 12"});
        // No log file: no error, and the print says that nothing is logged yet.
        EXPECT_TRUE(feedback.messages.empty());
        EXPECT_TRUE(report.printWhenEmpty);
        ASSERT_EQ(report.body.size(), 1u);
        ASSERT_TRUE(report.body.front().flow);
        ASSERT_EQ(flowLines(report).size(), 1u);
        // rfind at 0 checks only the start of the message.
        EXPECT_EQ(flowLines(report)[0].rfind("Noch keine Umstellung protokolliert", 0), 0u);
        EXPECT_DOUBLE_EQ(report.body.front().flow->left, 1.6);
    }
}

TEST(ProtocolPrint, HoldsEveryRunOfTheClientAsTheLogWriterWroteIt) {
    kelmora::test::TempDir dir;
    RecordingFeedback writerFeedback;
    // The fixed clock makes every stamped line predictable, so lineFor gives the exact text that
    // write stores.
    app::ConversionLog log(kelmora::test::disk(), dir.path(), "0001", writerFeedback,
                           [] { return std::string("09.01.2017 14:03:27"); });
    const std::vector<std::string> messages = {
        app::ConversionLog::separator(),
        "Umstellung Pflegestufen in Pflegegrade gestartet.",
        "Btr #12 (Müller, Jürgen) umgestellt: Pflegestufe 2 -> Pflegegrad G4 (Größe ß).",
        " ",
        app::ConversionLog::separator(),
        "Umstellung Abrechnungsschema gestartet.",
        "Leistungsart ANW kopiert nach PG_ANW (Pauschale für Übernachtung).",
    };
    std::vector<std::string> written;
    for (const auto& m : messages) {
        // Each expected line comes from lineFor before the matching write.
        written.push_back(log.lineFor(m));
        ASSERT_TRUE(log.write(m));
    }
    ASSERT_TRUE(writerFeedback.messages.empty());

    RecordingFeedback feedback;
    // A Billing print still holds the care-level run: it shows every run of the client, whichever
    // area it is opened from.
    const Report report = buildProtocolPrint(kelmora::test::disk(), dir.path(), "0001",
                                             ProgramArea::Kind::Billing, feedback);
    EXPECT_EQ(flowLines(report), written);
    EXPECT_TRUE(feedback.messages.empty());
    // Another client's print does not see these lines.
    const auto other = flowLines(buildProtocolPrint(kelmora::test::disk(), dir.path(), "1",
                                                    ProgramArea::Kind::Billing, feedback));
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0].rfind("Noch keine Umstellung protokolliert", 0), 0u);
}

TEST(ProtocolPrint, ReadsWindows1252SplitsAtLineFeedsAndIgnoresNameCase) {
    kelmora::test::TempDir dir;
    {
        // Binary mode writes the bytes unchanged, with no line-end translation.
        std::ofstream out(dir.file("9999_Kelmora.LOG"), std::ios::binary);
        // The literal is split after hex escapes because a hex escape takes in every following hex
        // digit, so "e" and "b" would otherwise join it.
        out << "9999 | 01.01.2017 10:00:00 | Gr\xF6\xDF"
               "e \xC4rger \xFC"
               "ber \x80 5\n"
            << " \n"
            << "\n"
            << "letzte Zeile ohne Zeilenende";
    }
    RecordingFeedback feedback;
    // A trailing slash on the directory is accepted.
    const Report report = buildProtocolPrint(kelmora::test::disk(), dir.path() + "/", "9999",
                                             ProgramArea::Kind::CareLevels, feedback);
    // The same text in UTF-8. The one-space line and the empty line are kept, and the last line
    // needs no line feed.
    const std::vector<std::string> expected = {"9999 | 01.01.2017 10:00:00 | Größe Ärger über € 5",
                                               " ", "", "letzte Zeile ohne Zeilenende"};
    EXPECT_EQ(flowLines(report), expected);
    // The same file named by directory and file name, as the print menu sets them.
    const Report named = buildProtocolPrint(kelmora::test::disk(), "Umstellung X", dir.path(),
                                            "9999_kelmora.log", feedback);
    EXPECT_EQ(named.title, "Ereignisprotokoll Umstellung X");
    EXPECT_EQ(flowLines(named), expected);
    EXPECT_TRUE(feedback.messages.empty());
}

// A list (the Prüfliste, the preview) names report, client and key date on every page.
TEST(ListPrint, EveryPageNamesTheReportTheClientAndTheKeyDate) {
    // With the measure below, 200 entries need more than two pages.
    std::vector<std::string> lines = {
        "Prüfliste zur Umstellung für Mandant 9999 zum Stichtag 01.01.2017", "",
        "Zu prüfende Daten (200 Betreute):"};
    for (int i = 0; i < 200; ++i) lines.push_back("  (" + std::to_string(i) + ") Name: Befund");
    const Report report = buildTextReport("Prüfliste zur Umstellung", lines, true);
    // A fake measure: 1.5 units per byte, with the font ignored.
    const auto measure = [](const std::string& text, const FontSpec&) {
        return static_cast<double>(text.size()) * 1.5;
    };
    const auto pages = layoutReport(report, measure);
    ASSERT_GT(pages.size(), 2u);
    for (const auto& page : pages) {
        const std::string text = pagesAsText({page});
        // Every page must open with the title and then the list's first line, not only the first
        // page.
        EXPECT_EQ(text.rfind("Prüfliste zur Umstellung\nPrüfliste zur Umstellung für Mandant "
                             "9999 zum Stichtag 01.01.2017\n",
                             0),
                  0u)
            << text.substr(0, 200);
    }
}

}  // namespace
}  // namespace kelmora::reports
