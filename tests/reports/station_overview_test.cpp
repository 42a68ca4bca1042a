// The overview by station: lines and headers before and after the change-over, lines hidden
// but counted, the station footers and their boxes, entry date and room, and missing tables.

#include "reports/station_overview.h"

#include <gtest/gtest.h>

#include "app/care_overview.h"
#include "reports/report_client.h"

namespace kelmora::reports {
namespace {

using test::bodyLines;
using test::RecordingFeedback;

// Fixture shared by the station-overview tests. SetUp fills one client with residents spread over
// three stations, and build turns that client into a report for a key date. The builder is kept so
// the tests can read its per-station counters afterwards.
class StationOverviewTest : public ::testing::Test {
  protected:
    // In the expected lines, station key "1" prints as ROSE, "2" as ahorn, and an empty key as the
    // station with the empty name. A level value starting with G is a care grade and prints with
    // PG in its place, so G3 appears as PG3.
    void SetUp() override {
        auto& c = client_;
        const int anna = c.resident({"Anna", "Ada", "1", "01.03.2015", "", "1.01"});
        c.level(anna, "2");
        const int bernd = c.resident({"Bernd", "Bea", "1", "01.04.2015", "", "1.02"});
        c.level(bernd, "G3");
        c.resident({"Clara", "Cem", "1", "01.05.2015", "", "1.03"});  // no care level
        const int dora = c.resident({"Dora", "Dan", "2", "01.06.2015", "", "2.01"});
        c.level(dora, "3H");
        // The last stay row of the history wins over the master's entry date.
        const int emil = c.resident({"Emil", "Eva", "2", "01.05.2014", "", "2.02"});
        c.level(emil, "0");
        c.stay(emil, "01.02.2010", "30.04.2010");
        // The empty station key puts this resident under the station with the empty name. Its
        // heading prints as "Station " and its lines have no station column.
        const int frida = c.resident({"Frida", "Fay", "", "01.07.2015", "", "3.01"});
        c.level(frida, "1");
        // The entry date lies after every key date the tests use, so this resident appears in no
        // line and no counter; ahorn's level total of 3 leaves it out.
        const int gustav = c.resident({"Gustav", "Gil", "2", "02.01.2017", "", "2.03"});
        c.level(gustav, "1");
        const int hilde = c.resident({"Hilde", "Hal", "2", "01.08.2015", "", "2.04"});
        // These are two dated rows. The level applies at the earlier key date and the grade from
        // the change-over key date on, so this resident prints under level 1 in the first test and
        // under PG2 from the change-over on.
        c.level(hilde, "1", "01.01.2016", "31.12.2016");
        c.level(hilde, "G2", "01.01.2017", "31.12.3000");
    }

    // Loads the care conversion for the key date, then builds the overview from it for client
    // "0042". A failed load or build fails the test. A build that succeeds without a report, as
    // after a warned abort, returns an empty optional.
    std::optional<Report> build(const std::string& keyDate, RecordingFeedback& feedback) {
        // Both objects are kept in members rather than locals, so tests can read
        // builder_->stationCounts() after build returns. Because builder_ is declared after
        // conversion_, it is destroyed first.
        conversion_ = std::make_unique<app::CareOverview>(client_.fx.session(),
                                                          client_.fx.clientDir(), keyDate);
        EXPECT_TRUE(conversion_->load().isOk());
        builder_ =
            std::make_unique<StationOverview>(client_.fx.session(), conversion_->conversion(),
                                              client_.fx.clientDir(), "0042", keyDate);
        auto built = builder_->build(feedback);
        EXPECT_TRUE(built.isOk()) << built.status().message();
        return built.isOk() ? built.value() : std::nullopt;
    }

    // Collects the title of every box of every group footer in body order, so a footer with two
    // boxes contributes its title twice.
    static std::vector<std::string> footerTitles(const Report& report) {
        std::vector<std::string> out;
        for (const Band& band : report.body)
            if (band.kind == BandKind::GroupFooter)
                for (const CountBox& box : band.boxes) out.push_back(box.title);
        return out;
    }

    // Joins the row values with single spaces, e.g. rows 0, 1, 0, 0, 0, 0, 1 give "0 1 0 0 0 0 1",
    // the form the expected count strings use.
    static std::string counts(const CountBox& box) {
        std::string out;
        for (const CountRow& r : box.rows) out += (out.empty() ? "" : " ") + r.value;
        return out;
    }

    test::ReportClient client_;
    std::unique_ptr<app::CareOverview> conversion_;
    std::unique_ptr<StationOverview> builder_;
};

// At the key date before the change-over, every present resident prints in the expected group
// order. Each station footer carries both the grade box and the level box.
TEST_F(StationOverviewTest, BeforeTheChangeOverEveryLinePrintsAndFootersHaveBothBoxes) {
    RecordingFeedback feedback;
    auto report = build("31.12.2016", feedback);
    ASSERT_TRUE(report);
    EXPECT_TRUE(feedback.messages.empty());
    const std::vector<std::string> expected = {
        "Station ",
        "Pflegestufe 1",
        "Frida Fay 01.02.1930 1 01.07.2015 3.01",
        "Station ahorn",
        "Pflegestufe 0",
        "Emil Eva 01.02.1930 0 01.02.2010 ahorn 2.02",
        "Pflegestufe 1",
        "Hilde Hal 01.02.1930 1 01.08.2015 ahorn 2.04",
        "Pflegestufe 3H",
        "Dora Dan 01.02.1930 3H 01.06.2015 ahorn 2.01",
        "Station ROSE",
        "Pflegestufe 2",
        "Anna Ada 01.02.1930 2 01.03.2015 ROSE 1.01",
        "Pflegegrad PG3",
        "Bernd Bea 01.02.1930 PG3 01.04.2015 ROSE 1.02",
        " unbest.",
        "Clara Cem 01.02.1930 unbest. 01.05.2015 ROSE 1.03",
    };
    std::vector<std::string> lines;
    // Footers are skipped here because their boxes are checked separately below; only headings and
    // resident lines are compared.
    for (const Band& band : report->body)
        if (band.kind != BandKind::GroupFooter)
            for (const auto& line : printedLines(band)) lines.push_back(line);
    EXPECT_EQ(lines, expected);

    // One footer per station, after its last line, each counting only its own residents.
    std::vector<BandKind> kinds;
    for (const Band& band : report->body) kinds.push_back(band.kind);
    // The body ends with a footer, and there are three footers, one per station, including the one
    // with the empty name.
    EXPECT_EQ(kinds.back(), BandKind::GroupFooter);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), BandKind::GroupFooter), 3);
    // Each footer contributes two titles, one per box, so every station name appears twice.
    EXPECT_EQ(footerTitles(*report),
              (std::vector<std::string>{"Station ", "Station ", "Station ahorn", "Station ahorn",
                                        "Station ROSE", "Station ROSE"}));
    // With three footers here, stationCounts lines up with them index by index, so the loop below
    // walks both with one index.
    const auto& stations = builder_->stationCounts();
    ASSERT_EQ(stations.size(), 3u);
    struct Expected {
        const char* station;
        const char* grades;  // PG1..PG5, without, total
        const char* levels;  // 0, 1, 2, 3, 3H, without, total
    };
    // ROSE as a worked case: the level-2 resident counts only in the level box, the PG3 resident
    // only in the grade box, and the resident with neither in the "without" row of both. Each box
    // therefore totals 2 for a station of three residents.
    const Expected expectedCounts[] = {
        {"", "0 0 0 0 0 0 0", "0 1 0 0 0 0 1"},
        {"ahorn", "0 0 0 0 0 0 0", "1 1 0 0 1 0 3"},
        {"ROSE", "0 0 1 0 0 1 2", "0 0 1 0 0 1 2"},
    };
    std::size_t station = 0;
    for (const Band& band : report->body) {
        if (band.kind != BandKind::GroupFooter) continue;
        const Expected& e = expectedCounts[station];
        EXPECT_EQ(stations[station].station, e.station);
        ASSERT_EQ(band.boxes.size(), 2u);
        EXPECT_EQ(counts(band.boxes[0]), e.grades) << e.station;
        EXPECT_EQ(counts(band.boxes[1]), e.levels) << e.station;
        ASSERT_EQ(band.rules.size(), 1u);  // the line under the footer
        ++station;
    }
}

TEST_F(StationOverviewTest, FooterBoxesHaveTheirCaptionsAndPlaces) {
    RecordingFeedback feedback;
    auto report = build("31.12.2016", feedback);
    ASSERT_TRUE(report);
    const Band* footer = nullptr;
    // The loop keeps the last footer found, which is ROSE's; all footers share the same box
    // layout.
    for (const Band& band : report->body)
        if (band.kind == BandKind::GroupFooter) footer = &band;
    ASSERT_NE(footer, nullptr);
    const CountBox& grades = footer->boxes[0];
    const CountBox& levels = footer->boxes[1];
    EXPECT_DOUBLE_EQ(grades.left, 2);
    EXPECT_DOUBLE_EQ(levels.left, 127);
    // Lists a box's two column headings, then each row's caption, in top-to-bottom order.
    auto captions = [](const CountBox& box) {
        std::vector<std::string> out = {box.captionHeading, box.valueHeading};
        for (const CountRow& r : box.rows) out.push_back(r.caption);
        return out;
    };
    EXPECT_EQ(captions(grades), (std::vector<std::string>{
                                    "Pflegegrad", "Anzahl der Betreuten", "Pflegesgrad 1",
                                    "Pflegesgrad 2", "Pflegesgrad 3", "Pflegesgrad 4",
                                    "Pflegesgrad 5", "ohne Pflegesgrad", "Anzahl der Betreuten"}));
    EXPECT_EQ(captions(levels),
              (std::vector<std::string>{"Pflegestufe", "Anzahl der Betreuten", "Pflegestufe 0",
                                        "Pflegestufe 1", "Pflegestufe 2", "Pflegestufe 3",
                                        "Pflegestufe 3 Härtef.", "ohne Pflegestufe",
                                        "Anzahl der Betreuten"}));
    for (const CountBox* box : {&grades, &levels}) {
        EXPECT_DOUBLE_EQ(box->width, 62);
        EXPECT_DOUBLE_EQ(box->valueWidth, 17);
        EXPECT_TRUE(box->rows.back().total);
    }
}

// At the change-over key date, residents who hold only a care level drop out of the printed lines,
// and their groups lose their headings. They still count in the station counters, and only the
// grade box prints.
TEST_F(StationOverviewTest, FromTheChangeOverCareLevelLinesAreHiddenButCounted) {
    RecordingFeedback feedback;
    auto report = build("01.01.2017", feedback);
    ASSERT_TRUE(report);
    // Groups without a printed line get no heading, and the station without one (its only
    // resident holds a care level) no box of zeros.
    const std::vector<std::string> expected = {
        "Station ahorn",
        "Pflegegrad PG2",
        "Hilde Hal 01.02.1930 PG2 01.08.2015 ahorn 2.04",
        "Station ROSE",
        "Pflegegrad PG3",
        "Bernd Bea 01.02.1930 PG3 01.04.2015 ROSE 1.02",
        " unbest.",
        "Clara Cem 01.02.1930 unbest. 01.05.2015 ROSE 1.03",
    };
    std::vector<std::string> lines;
    for (const Band& band : report->body)
        if (band.kind != BandKind::GroupFooter)
            for (const auto& line : printedLines(band)) lines.push_back(line);
    EXPECT_EQ(lines, expected);

    // Only the care-grade box prints; the hidden lines still count in the level counters.
    const char* const grades[] = {"0 1 0 0 0 0 1", "0 0 1 0 0 1 2"};
    // Only two footers print, ahorn and ROSE, so this index runs over footers. stationCounts below
    // still has three entries, starting with the station with the empty name.
    std::size_t station = 0;
    for (const Band& band : report->body) {
        if (band.kind != BandKind::GroupFooter) continue;
        ASSERT_EQ(band.boxes.size(), 1u);
        EXPECT_EQ(counts(band.boxes[0]), grades[station]);
        ++station;
    }
    const auto& stations = builder_->stationCounts();
    ASSERT_EQ(stations.size(), 3u);
    EXPECT_EQ(stations[0].level1, 1);
    // Index 1 is ahorn, whose level-0 and level-3H residents are hidden from the lines yet still
    // counted.
    EXPECT_EQ(stations[1].level0 + stations[1].level3H, 2);
    EXPECT_EQ(stations[2].levelSum, 2);  // Anna (level 2) and Clara (none)
}

// Runs the conversion first, then builds at the change-over key date. Former level holders
// reappear under grades: in the expected lines, level 0 shows as PG1, 1 as PG2, 2 as PG3 and 3H as
// PG5.
TEST_F(StationOverviewTest, AfterTheConversionResidentsAppearUnderTheirGrade) {
    {
        // The block ends this conversion object before build loads a fresh one for the same key
        // date.
        app::CareOverview conversion(client_.fx.session(), client_.fx.clientDir(), "01.01.2017");
        ASSERT_TRUE(conversion.load().isOk());
        // Discards every log line and reports each write as succeeded, since only the converted
        // data is checked here.
        struct NoLog : LineLog {
            bool write(const std::string&) override { return true; }
        } log;
        RecordingFeedback feedback;
        ASSERT_TRUE(conversion.run(log, feedback, "02.01.2017").isOk());
    }
    RecordingFeedback feedback;
    auto report = build("01.01.2017", feedback);
    ASSERT_TRUE(report);
    const std::vector<std::string> expected = {
        "Station ",
        "Pflegegrad PG2",
        "Frida Fay 01.02.1930 PG2 01.07.2015 3.01",
        "Station ahorn",
        "Pflegegrad PG1",
        "Emil Eva 01.02.1930 PG1 01.02.2010 ahorn 2.02",
        "Pflegegrad PG2",
        "Hilde Hal 01.02.1930 PG2 01.08.2015 ahorn 2.04",
        "Pflegegrad PG5",
        "Dora Dan 01.02.1930 PG5 01.06.2015 ahorn 2.01",
        "Station ROSE",
        "Pflegegrad PG3",
        "Anna Ada 01.02.1930 PG3 01.03.2015 ROSE 1.01",
        "Bernd Bea 01.02.1930 PG3 01.04.2015 ROSE 1.02",
        " unbest.",
        "Clara Cem 01.02.1930 unbest. 01.05.2015 ROSE 1.03",
    };
    std::vector<std::string> lines;
    for (const Band& band : report->body)
        if (band.kind != BandKind::GroupFooter)
            for (const auto& line : printedLines(band)) lines.push_back(line);
    EXPECT_EQ(lines, expected);
    // ROSE is the last entry. After conversion all three of its residents count in the grade box:
    // two under PG3 and one without a grade.
    const auto& rose = builder_->stationCounts().back();
    EXPECT_EQ(rose.grade3, 2);
    EXPECT_EQ(rose.gradeNone, 1);
    EXPECT_EQ(rose.gradeSum, 3);
}

TEST_F(StationOverviewTest, TitlesAndHeader) {
    RecordingFeedback feedback;
    auto report = build("31.12.2016", feedback);
    ASSERT_TRUE(report);
    // The client number appears in parentheses in the title and in the header; the header also
    // states the key date.
    EXPECT_EQ(report->title,
              "Drucken Übersicht Pflegestufen o. Pflegegrade und Betreute - Mandant (0042).");
    ASSERT_TRUE(report->columnHeader);
    EXPECT_EQ(
        printedLines(*report->columnHeader),
        (std::vector<std::string>{"Übersicht Pflegestufen o. Pflegegrade und Betreute",
                                  "Mandant : (0042).", "Station : alle", "Stichtag : 31.12.2016",
                                  "Name Vorname Geburtsdatum PS/PG Eintritt Station Zimmer"}));
    ASSERT_TRUE(report->pageFooter);
    // Passing 2 makes the page footer read "Seite 2".
    EXPECT_EQ(printedLines(*report->pageFooter, 2), std::vector<std::string>{"Seite 2"});
}

// Uses a separate client whose only resident leaves it without a present resident at the key date.
// The build succeeds and returns a report, but its body is empty and printWhenEmpty is off.
TEST_F(StationOverviewTest, ClientWithoutPresentResidentsPrintsNothing) {
    test::ReportClient empty;
    empty.resident({"Otto", "Olaf", "1", "01.03.2015", "30.12.2016"});
    app::CareOverview conversion(empty.fx.session(), empty.fx.clientDir(), "01.01.2017");
    ASSERT_TRUE(conversion.load().isOk());
    StationOverview builder(empty.fx.session(), conversion.conversion(), empty.fx.clientDir(),
                            "9999", "01.01.2017");
    RecordingFeedback feedback;
    auto built = builder.build(feedback);
    ASSERT_TRUE(built.isOk());
    ASSERT_TRUE(built.value());
    EXPECT_TRUE(built.value()->body.empty());
    EXPECT_FALSE(built.value()->printWhenEmpty);
}

// Each case removes tables from a fresh client and checks the warnings. A missing resident master
// or station table aborts with no report but still an ok result. With both missing, the master
// warning comes first. The last case removes two tables this report does not need.
TEST_F(StationOverviewTest, MissingTablesAreWarnedInOrder) {
    struct MissingCase {
        std::vector<std::string> removed;
        std::vector<std::string> warnings;
    };
    // Recorded feedback messages carry a "W:" prefix.
    const std::string master = "W:Die Datei Betreutenstamm wurde nicht gefunden. Abbruch.";
    const std::string stations = "W:Die Datei Stationsstamm wurde nicht gefunden. Abbruch.";
    const MissingCase cases[] = {
        {{"GP_STATIONEN.DB"}, {stations}},
        {{"GP_BTRStamm.DB"}, {master}},
        {{"GP_STATIONEN.DB", "GP_BTRStamm.DB"}, {master, stations}},
        {{"GP_BTRSTAMM2.DB", "GP_PSTUFEN.DB"}, {}},  // not needed: the report is built
    };
    // Each case gets its own client, so a table removed in one case is present again in the next.
    for (const MissingCase& c : cases) {
        test::ReportClient client;
        const int id = client.resident({"Anna", "Ada", "1"});
        client.level(id, "2");
        // Tables are removed after the resident is added and before the conversion loads.
        for (const auto& table : c.removed) client.removeTable(table);
        app::CareOverview conversion(client.fx.session(), client.fx.clientDir(), "31.12.2016");
        ASSERT_TRUE(conversion.load().isOk());
        StationOverview builder(client.fx.session(), conversion.conversion(), client.fx.clientDir(),
                                "9999", "31.12.2016");
        RecordingFeedback feedback;
        auto built = builder.build(feedback);
        ASSERT_TRUE(built.isOk());
        // A report exists exactly when no warning is expected.
        EXPECT_EQ(built.value().has_value(), c.warnings.empty());
        EXPECT_EQ(feedback.messages, c.warnings);
    }
}

}  // namespace
}  // namespace kelmora::reports
