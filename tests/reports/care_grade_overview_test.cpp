// The care-grade overview, compressed and detailed: who is listed with which code, EAK flag
// and proposal, grouping and order, the two boxes of totals, the compressed count lines, the
// titles, and what happens when a table is missing or the overview is empty.

#include "reports/care_grade_overview.h"

#include <gtest/gtest.h>

#include <map>

#include "app/care_overview.h"
#include "reports/report_client.h"

namespace kelmora::reports {
namespace {

using test::bodyLines;
using test::RecordingFeedback;

// One resident of the shared fixture. The first seven fields go into the client's tables in SetUp,
// and the last three are what the overview must show for the key date 01.01.2017.
struct Case {
    const char* name;
    const char* station;  // INR: "1" ROSE, "2" ahorn, "" none, "7" no such station
    const char* entry;
    const char* exit;
    bool active;
    const char* level;  // valid on the key date; "" none
    const char* eak;    // "Y", "N", "" no record in the second master part
    // expected
    bool listed;
    // The expected PStufe text is "unbest." when there is no level row, and otherwise "PS" plus
    // the level as stored, so "3h" stays "PS3h" beside "PS3H".
    const char* code;
    // The expected proposal is empty when the level leads to no grade, and detailLine then leaves
    // it off the printed line.
    const char* proposal;
};

// Seventeen residents, added in this order, so their numbers run 1 to 17. Presence is inclusive:
// Otto enters and Nora leaves on the key date and both are listed, while Gustav, entering a day
// later, and Rita, leaving a day earlier, are not. Proposals pair level and EAK: level 2 gives PG4
// with "Y" and PG3 with "N", and Frida's 3H gives PG5 without any EAK record. Thirteen cases are
// listed.
const Case kCases[] = {
    {"Anna", "1", "01.03.2015", "", true, "2", "Y", true, "PS2", "PG4"},
    {"Bernd", "1", "01.03.2015", "", true, "2", "N", true, "PS2", "PG3"},
    {"Clara", "1", "01.03.2015", "", true, "2", "Y", true, "PS2", "PG4"},
    {"Dora", "2", "01.03.2015", "", true, "", "Y", true, "unbest.", "unbest."},
    {"Emil", "2", "01.03.2015", "", true, "G3", "N", false, "",
     ""},  // holds a grade: not in the grid
    {"Frida", "", "01.03.2015", "", true, "3H", "", true, "PS3H", "PG5"},
    {"Gustav", "1", "02.01.2017", "", true, "1", "N", false, "", ""},  // enters the day after
    {"Hilde", "2", "01.03.2015", "", false, "0", "N", false, "", ""},  // inactive: not in the grid
    {"Ida", "2", "01.03.2015", "", true, "3H", "Y", true, "PS3H", "PG5"},
    {"Jan", "1", "01.03.2015", "", true, "0", "Y", true, "PS0", "PG2"},
    {"Kurt", "1", "01.03.2015", "", true, "3", "N", true, "PS3", "PG4"},
    {"Lena", "1", "01.03.2015", "", true, "3", "Y", true, "PS3", "PG5"},
    {"Max", "1", "01.03.2015", "", true, "1", "N", true, "PS1", "PG2"},
    {"Nora", "1", "01.03.2015", "01.01.2017", true, "1", "Y", true, "PS1", "PG3"},  // leaves
    {"Otto", "7", "01.01.2017", "", true, "1", "Y", true, "PS1", "PG3"},       // unknown station
    {"Paul", "2", "01.03.2015", "", true, "3h", "N", true, "PS3h", ""},        // in no row
    {"Rita", "2", "01.03.2015", "31.12.2016", true, "2", "Y", false, "", ""},  // left
};

// A linear search; an unknown name throws, so a misspelt name in an expected list fails the test
// instead of producing a blank line.
const Case& caseNamed(const std::string& name) {
    for (const Case& c : kCases)
        if (name == c.name) return c;
    throw std::logic_error("no case " + name);
}

// The expected detailed line holds the name, "V" plus the name as SetUp's first name, the birth
// date 01.02.1930, the code, and "[x]" only for "Y", so a missing EAK record prints unticked like
// "N". Bernd gives "Bernd VBernd 01.02.1930 PS2 [ ] PG3".
std::string detailLine(const std::string& name) {
    const Case& c = caseNamed(name);
    std::string line = name + " V" + name + " 01.02.1930 " + c.code + " " +
                       (std::string(c.eak) == "Y" ? "[x]" : "[ ]");
    // Paul's line ends after the box, because his proposal is empty.
    if (*c.proposal) line += std::string(" ") + c.proposal;
    return line;
}

// Fixture over one client holding all of kCases. The conversion and builder are made on the first
// build call and then kept, so later builds in the same test read the same grid, including grades
// chosen on it in between.
class CareGradeOverviewTest : public ::testing::Test {
  protected:
    // Adds a level row only for a non-empty level and an EAK record only for a non-empty flag, so
    // "" cases lack the row entirely instead of holding an empty value.
    void SetUp() override {
        for (const Case& c : kCases) {
            const int id = client_.resident(
                {c.name, std::string("V") + c.name, c.station, c.entry, c.exit, "", c.active});
            if (*c.level) client_.level(id, c.level);
            if (*c.eak) client_.eak(id, std::string(c.eak) == "Y");
        }
    }

    // Loads the resident overview as page 2 does, then builds the report.
    std::optional<Report> build(OverviewMode mode, RecordingFeedback& feedback) {
        // Both use the key date 01.01.2017, and the builder gets client "9999", which the titles
        // and headers print.
        if (!conversion_) {
            conversion_ = std::make_unique<app::CareOverview>(client_.fx.session(),
                                                              client_.fx.clientDir(), "01.01.2017");
            // The grid must be loaded before the builder is made on it.
            EXPECT_TRUE(conversion_->load().isOk());
            builder_ = std::make_unique<CareGradeOverview>(
                client_.fx.session(), *conversion_, client_.fx.clientDir(), "9999", "01.01.2017");
        }
        // A failed build is recorded as a test failure and turned into nullopt, the same value a
        // build returns when it decides to produce nothing.
        auto built = builder_->build(mode, feedback);
        EXPECT_TRUE(built.isOk()) << built.status().message();
        return built.isOk() ? built.value() : std::nullopt;
    }

    test::ReportClient client_;
    // Both pointers stay null until the first build call.
    std::unique_ptr<app::CareOverview> conversion_;
    std::unique_ptr<CareGradeOverview> builder_;
};

TEST_F(CareGradeOverviewTest, ListsPresentResidentsWithCodeEakProposalAndStation) {
    RecordingFeedback feedback;
    ASSERT_TRUE(build(OverviewMode::Detailed, feedback));
    EXPECT_TRUE(feedback.messages.empty());
    std::map<std::string, std::string> listed;  // name -> "code|EAK|PG|station"
    auto& lines = builder_->residentLines();
    // Walks the cursor from its first record until eof.
    for (lines.first(); !lines.eof(); lines.next())
        listed[lines.text("Name").value()] =
            lines.text("PStufe").value() + "|" + lines.text("EAK").value() + "|" +
            lines.text("PG").value() + "|" + lines.text("Station").value();
    // Station numbers "" and "7" both map to an empty name: a resident whose number matches no
    // station is listed with a blank station, not dropped.
    const std::map<std::string, std::string> stationNames = {
        {"1", "ROSE"}, {"2", "ahorn"}, {"", ""}, {"7", ""}};
    std::size_t expectedCount = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        if (!c.listed) {
            EXPECT_EQ(listed.count(c.name), 0u);
            continue;
        }
        ++expectedCount;
        // A resident without an EAK record is expected as "N".
        const std::string eak = std::string(c.eak) == "Y" ? "Y" : "N";
        EXPECT_EQ(listed[c.name], std::string(c.code) + "|" + eak + "|" + c.proposal + "|" +
                                      stationNames.at(c.station));
    }
    // Catches listed residents whose names appear in no case.
    EXPECT_EQ(listed.size(), expectedCount);
}

TEST_F(CareGradeOverviewTest, DetailedGroupsByStationThenCodeInCaseInsensitiveOrder) {
    RecordingFeedback feedback;
    auto report = build(OverviewMode::Detailed, feedback);
    ASSERT_TRUE(report);
    // The blank station sorts first and holds both Frida, with no station, and Otto, with station
    // 7. Within a station the codes ignore case, so PS3H and PS3h sit together yet get separate
    // headers. Residents follow their names (Anna, Bernd, Clara), not the falling short names of
    // the master.
    std::vector<std::string> expected = {
        "Station ",  // no station, and a station number no station has
        "Pflegestufe PS1",
        detailLine("Otto"),
        "Pflegestufe PS3H",
        detailLine("Frida"),
        "Station ahorn",  // before "ROSE": the order ignores letter case
        "Pflegestufe PS3H",
        detailLine("Ida"),
        "Pflegestufe PS3h",
        detailLine("Paul"),  // sorts with PS3H, but is a code of its own
        "Pflegestufe unbest.",
        detailLine("Dora"),
        "Station ROSE",
        "Pflegestufe PS0",
        detailLine("Jan"),
        "Pflegestufe PS1",
        detailLine("Max"),
        detailLine("Nora"),
        "Pflegestufe PS2",
        detailLine("Anna"),
        detailLine("Bernd"),
        detailLine("Clara"),
        "Pflegestufe PS3",
        detailLine("Kurt"),
        detailLine("Lena"),
    };
    std::vector<std::string> lines = bodyLines(*report);
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(report->body.back().kind, BandKind::Summary);
    // bodyLines ends with the summary band's lines, so cutting exactly that many leaves only
    // headers and details.
    lines.resize(lines.size() - printedLines(report->body.back()).size());
    EXPECT_EQ(lines, expected);

    // Kinds and levels of the bands follow the texts.
    for (const Band& band : report->body) {
        if (band.kind != BandKind::GroupHeader) continue;
        const std::string text = band.texts.front().text;
        // rfind at position 0 is a starts-with test: station headers are level 0 and code headers
        // level 1.
        EXPECT_EQ(band.level, text.rfind("Station ", 0) == 0 ? 0 : 1) << text;
        EXPECT_TRUE(band.keepWithNext);
        // Level 0 headers print at 12 points from the left edge, level 1 headers at 10 points
        // indented by 3.
        EXPECT_DOUBLE_EQ(band.texts.front().font.points, band.level == 0 ? 12 : 10);
        EXPECT_DOUBLE_EQ(band.texts.front().left, band.level == 0 ? 0 : 3);
    }
}

TEST_F(CareGradeOverviewTest, BoxesTotalPerCareLevelAndPerCareGrade) {
    RecordingFeedback feedback;
    auto report = build(OverviewMode::Detailed, feedback);
    ASSERT_TRUE(report);

    // For the 13 listed cases, the codes give unbest. 1, PS0 1, PS1 3, PS2 3, PS3 2, PS3H 2 and
    // PS3h 1. The proposals give unbest. 1, empty 1, PG2 2, PG3 3, PG4 3 and PG5 3.
    std::map<std::string, int> codes, proposals;
    int eak = 0;
    for (const Case& c : kCases) {
        if (!c.listed) continue;
        ++codes[c.code];
        ++proposals[c.proposal];
        // Only "Y" counts, which gives 8; Frida's missing record does not count.
        if (std::string(c.eak) == "Y") ++eak;
    }
    const CareGradeTotals& t = builder_->totals();
    EXPECT_EQ(t.levelUndetermined, codes["unbest."]);
    EXPECT_EQ(t.level0, codes["PS0"]);
    EXPECT_EQ(t.level1, codes["PS1"]);
    EXPECT_EQ(t.level2, codes["PS2"]);
    EXPECT_EQ(t.level3, codes["PS3"]);
    EXPECT_EQ(t.level3H, codes["PS3H"]);
    // Codes outside the fixed rows are counted under their exact text, so "PS3h" is kept apart
    // from PS3H.
    EXPECT_EQ(t.otherLevels, (std::map<std::string, int>{{"PS3h", codes["PS3h"]}}));
    // A row without a grade counts as "unbestimmt", so that both boxes add up to the lines.
    EXPECT_EQ(t.gradeUndetermined, proposals["unbest."] + proposals[""]);
    EXPECT_EQ(t.grade1, proposals["PG1"]);
    EXPECT_EQ(t.grade2, proposals["PG2"]);
    EXPECT_EQ(t.grade3, proposals["PG3"]);
    EXPECT_EQ(t.grade4, proposals["PG4"]);
    EXPECT_EQ(t.grade5, proposals["PG5"]);
    EXPECT_EQ(t.eak, eak);
    // This is 13 here, and each box must add up to it.
    const int listed = static_cast<int>(builder_->residentLines().recordCount());
    EXPECT_EQ(t.levelSum(), listed);
    EXPECT_EQ(t.gradeSum(), listed);

    const Band& summary = report->body.back();
    ASSERT_EQ(summary.kind, BandKind::Summary);
    ASSERT_EQ(summary.boxes.size(), 2u);
    ASSERT_EQ(summary.rules.size(), 2u);  // above and below
    EXPECT_LT(summary.rules[0].top, summary.boxes[0].top);
    // The lower rule must lie below the first box's top plus the second box's height.
    EXPECT_GT(summary.rules[1].top, summary.boxes[0].top + summary.boxes[1].height());

    auto rows = [](const CountBox& box) {
        std::vector<std::string> out;
        for (const CountRow& r : box.rows) out.push_back(r.caption + "=" + r.value);
        return out;
    };
    const CountBox& left = summary.boxes[0];
    const CountBox& right = summary.boxes[1];
    // The boxes sit side by side, 120 apart, with equal widths and value columns.
    EXPECT_DOUBLE_EQ(left.left, 1);
    EXPECT_DOUBLE_EQ(right.left, 121);
    for (const CountBox* box : {&left, &right}) {
        EXPECT_DOUBLE_EQ(box->width, 62);
        EXPECT_DOUBLE_EQ(box->valueWidth, 17);
        EXPECT_EQ(box->title, "gesamt:");
        EXPECT_EQ(box->valueHeading, "Anzahl der Betreuten");
    }
    EXPECT_EQ(left.captionHeading, "Pflegestufe");
    EXPECT_EQ(right.captionHeading, "Pflegegrad");
    auto n = [](int v) { return std::to_string(v); };
    // With these cases the left box reads 1, 1, 3, 3, 2, 2, the extra "3h" row with 1, and the
    // total 13. The extra row's caption quotes the level without "PS".
    EXPECT_EQ(rows(left), (std::vector<std::string>{
                              "unbestimmt=" + n(t.levelUndetermined),
                              "Pflegestufe 0=" + n(t.level0),
                              "Pflegestufe 1=" + n(t.level1),
                              "Pflegestufe 2=" + n(t.level2),
                              "Pflegestufe 3=" + n(t.level3),
                              "Pflegestufe 3 Härtef.=" + n(t.level3H),
                              "Pflegestufe \"3h\"=1",
                              "Anzahl der Betreuten=" + n(t.levelSum()),
                          }));
    // The right box reads 2 undetermined (Dora and Paul), then 0, 2, 3, 3 and 3, the total 13, and
    // the EAK count 8 in parentheses.
    EXPECT_EQ(rows(right), (std::vector<std::string>{
                               "unbestimmt=" + n(t.gradeUndetermined),
                               "Pflegegrad 1=" + n(t.grade1),
                               "Pflegegrad 2=" + n(t.grade2),
                               "Pflegegrad 3=" + n(t.grade3),
                               "Pflegegrad 4=" + n(t.grade4),
                               "Pflegegrad 5=" + n(t.grade5),
                               "Anzahl der Betreuten=" + n(t.gradeSum()),
                               "(davon EAK gesamt=" + n(eak) + ")",
                           }));
    // Only the "Anzahl der Betreuten" rows carry the total flag; the EAK line after the right
    // total does not.
    EXPECT_TRUE(left.rows[7].total);
    EXPECT_TRUE(right.rows[6].total);
    EXPECT_FALSE(right.rows[7].total);
}

TEST_F(CareGradeOverviewTest, PrintsTheGradesAsTheGridHoldsThem) {
    RecordingFeedback feedback;
    // The builder keeps the grid this first build loads.
    ASSERT_TRUE(build(OverviewMode::Detailed, feedback));  // loads the grid
    auto& grid = conversion_->table();
    // Moves the grid cursor to the row whose BName matches and returns that position for
    // chooseGrade.
    auto rowOf = [&](const char* name) {
        EXPECT_TRUE(grid.locate("BName", {paradox::Value(name)}).value());
        return grid.position();
    };
    // The user gives Bernd grade 5 and Paul (an unknown level) grade 4.
    ASSERT_TRUE(conversion_->chooseGrade(rowOf("Bernd"), "G5"));
    ASSERT_TRUE(conversion_->chooseGrade(rowOf("Paul"), "G4"));
    // The second build on the same builder reads the changed grid.
    auto report = build(OverviewMode::Detailed, feedback);
    ASSERT_TRUE(report);
    const auto lines = bodyLines(*report);
    // The code column keeps PS2; only the proposal follows the choice.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Bernd VBernd 01.02.1930 PS2 [ ] PG5"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Paul VPaul 01.02.1930 PS3h [ ] PG4"),
              lines.end());
    const CareGradeTotals& t = builder_->totals();
    std::map<std::string, int> proposals;
    for (const Case& c : kCases)
        if (c.listed) ++proposals[c.proposal];
    // Bernd moves from PG3 to PG5 and Paul from no grade to PG4. So PG5 goes from 3 to 4, PG3 from
    // 3 to 2, PG4 from 3 to 4 and undetermined from 2 to 1, while the sum stays 13.
    EXPECT_EQ(t.grade5, proposals["PG5"] + 1);
    EXPECT_EQ(t.grade3, proposals["PG3"] - 1);
    EXPECT_EQ(t.grade4, proposals["PG4"] + 1);
    EXPECT_EQ(t.gradeUndetermined, proposals["unbest."] + proposals[""] - 1);
    EXPECT_EQ(t.gradeSum(), static_cast<int>(grid.recordCount()));
}

TEST_F(CareGradeOverviewTest, CompressedLinesAddUpToTheDetailedOnes) {
    RecordingFeedback feedback;
    auto compressed = build(OverviewMode::Compressed, feedback);
    ASSERT_TRUE(compressed);
    std::map<std::string, int> detailed;  // "station|code" -> residents
    std::map<std::string, int> withEak;   // "station|code|EAK" -> residents
    // The resident lines are filled in compressed mode too, so the test can compare the count
    // lines against them.
    auto& residents = builder_->residentLines();
    for (residents.first(); !residents.eof(); residents.next()) {
        const std::string key =
            residents.text("Station").value() + "|" + residents.text("PStufe").value();
        ++detailed[key];
        ++withEak[key + "|" + residents.text("EAK").value()];
    }
    std::map<std::string, int> summed, linesPerGroup;
    auto& counts = builder_->countLines();
    // Each count line holds a station name, a code, an EAK value and the number of residents with
    // that combination in Anzahl.
    for (counts.first(); !counts.eof(); counts.next()) {
        const std::string key =
            counts.text("Station").value() + "|" + counts.text("PStufe").value();
        const int n = static_cast<int>(counts.integer("Anzahl").value());
        summed[key] += n;
        ++linesPerGroup[key];
        // Each line's count must equal the residents with exactly its station, code and EAK value.
        EXPECT_EQ(withEak[key + "|" + counts.text("EAK").value()], n) << key;
    }
    EXPECT_EQ(summed, detailed);
    // There is one line per EAK value, so a station and code pair yields at most two lines.
    for (const auto& [key, lines] : linesPerGroup) EXPECT_LE(lines, 2) << key;

    // The printed detail lines: station, code, a ticked box for "Y", the number.
    std::vector<std::string> printed;
    for (const Band& band : compressed->body) {
        if (band.kind != BandKind::Detail) continue;
        ASSERT_EQ(band.checkBoxes.size(), 1u);
        // The single check box of each detail band sits at left 134.
        EXPECT_DOUBLE_EQ(band.checkBoxes[0].left, 134);
        printed.push_back(printedLines(band).front());
    }
    std::vector<std::string> expected;
    for (counts.first(); !counts.eof(); counts.next()) {
        std::string station = counts.text("Station").value();
        // A blank station prints no leading space, so such lines start with the code.
        expected.push_back((station.empty() ? "" : station + " ") + counts.text("PStufe").value() +
                           " " + (counts.text("EAK").value() == "Y" ? "[x]" : "[ ]") + " " +
                           counts.text("Anzahl").value());
    }
    EXPECT_EQ(printed, expected);
    // Three residents of ROSE with PS2, two of them with EAK.
    EXPECT_EQ(withEak["ROSE|PS2|Y"], 2);
    EXPECT_EQ(withEak["ROSE|PS2|N"], 1);
}

TEST_F(CareGradeOverviewTest, PrintedTwiceGivesEqualTotals) {
    RecordingFeedback feedback;
    auto first = build(OverviewMode::Detailed, feedback);
    ASSERT_TRUE(first);
    // The totals are copied by value before rebuilding. Equal sums after two more builds, in
    // either mode, show that each build counts afresh instead of adding to the last one.
    const CareGradeTotals once = builder_->totals();
    auto second = build(OverviewMode::Compressed, feedback);
    auto third = build(OverviewMode::Detailed, feedback);
    ASSERT_TRUE(second && third);
    const CareGradeTotals& again = builder_->totals();
    EXPECT_EQ(again.levelSum(), once.levelSum());
    EXPECT_EQ(again.gradeSum(), once.gradeSum());
    EXPECT_EQ(again.eak, once.eak);
    // The summary band prints the same in both modes.
    EXPECT_EQ(printedLines(third->body.back()), printedLines(first->body.back()));
    EXPECT_EQ(printedLines(second->body.back()), printedLines(first->body.back()));
    EXPECT_EQ(bodyLines(*third), bodyLines(*first));
}

TEST_F(CareGradeOverviewTest, TitlesHeaderRowsAndCaptionsOfEachMode) {
    struct ModeCase {
        OverviewMode mode;
        const char* title;
        const char* heading;
        const char* captions;
    };
    // Only the compressed title starts with "Drucken". The captions differ after "PS/PG": count
    // columns in compressed mode, name, date and proposal in detailed mode.
    const ModeCase cases[] = {
        {OverviewMode::Compressed,
         "Drucken Übersicht Pflegestufen und Pflegegrade (komprimiert) - Mandant (9999).",
         "Übersicht Pflegestufen und Pflegegrade (komprimiert)",
         "Station PS/PG eingeschr. Alltagskomp. (EAK) Anzahl"},
        {OverviewMode::Detailed,
         "Übersicht Pflegestufen und Pflegegrade (detailliert) - Mandant (9999).",
         "Übersicht Pflegestufen und Pflegegrade (detailliert)",
         "Name Vorname Geburtsdatum PS/PG eingeschr. Alltagskomp. (EAK) Vorschlag PG"},
    };
    for (const ModeCase& c : cases) {
        RecordingFeedback feedback;
        auto report = build(c.mode, feedback);
        ASSERT_TRUE(report);
        EXPECT_EQ(report->title, c.title);
        ASSERT_TRUE(report->columnHeader);
        EXPECT_FALSE(report->pageHeader);
        // The column header prints the heading, the client, station "alle", the key date and the
        // captions.
        EXPECT_EQ(printedLines(*report->columnHeader),
                  (std::vector<std::string>{c.heading, "Mandant : 9999", "Station : alle",
                                            "Stichtag : 01.01.2017", c.captions}));
        const TextItem& title = report->columnHeader->texts.front();
        EXPECT_DOUBLE_EQ(title.font.points, 14);
        EXPECT_TRUE(title.font.bold && title.font.underline);
        EXPECT_EQ(title.font.ink, Ink::Navy);
        EXPECT_EQ(title.align, Align::Centre);
        EXPECT_EQ(report->columnHeader->rules.size(), 1u);
        ASSERT_TRUE(report->pageFooter);
        // The second argument is the page number the footer prints.
        EXPECT_EQ(printedLines(*report->pageFooter, 7), std::vector<std::string>{"Seite 7"});
    }
}

TEST_F(CareGradeOverviewTest, MissingTablesAreWarnedInOrderAndNothingIsBuilt) {
    struct MissingCase {
        std::vector<std::string> removed;
        std::vector<std::string> warnings;
    };
    const std::string master = "W:Die Datei Betreutenstamm wurde nicht gefunden. Abbruch.";
    const std::string master2 = "W:Die Datei Betreutenstamm 2 wurde nicht gefunden. Abbruch.";
    const std::string stations = "W:Die Datei Stationsstamm wurde nicht gefunden. Abbruch.";
    // The warnings come in a fixed order (master, second master, stations), whatever order the
    // tables were removed in, with one message per missing table.
    const MissingCase cases[] = {
        {{"GP_STATIONEN.DB"}, {stations}},
        {{"GP_BTRSTAMM2.DB"}, {master2}},
        {{"GP_STATIONEN.DB", "GP_BTRStamm.DB"}, {master, stations}},
        {{"GP_BTRSTAMM2.DB", "GP_STATIONEN.DB", "GP_BTRStamm.DB"}, {master, master2, stations}},
    };
    for (const MissingCase& c : cases) {
        // A fresh client per case with one resident at level 2, so the grid holds one row and the
        // build reaches the table check.
        test::ReportClient client;
        const int id = client.resident({"Anna", "Anna", "1"});
        client.level(id, "2");
        app::CareOverview conversion(client.fx.session(), client.fx.clientDir(), "01.01.2017");
        ASSERT_TRUE(conversion.load().isOk());
        ASSERT_EQ(conversion.table().recordCount(), 1u);
        // The tables are removed after the grid is loaded, so only the builder meets the gap.
        for (const auto& table : c.removed) client.removeTable(table);
        CareGradeOverview builder(client.fx.session(), conversion, client.fx.clientDir(), "9999",
                                  "01.01.2017");
        for (OverviewMode mode : {OverviewMode::Compressed, OverviewMode::Detailed}) {
            RecordingFeedback feedback;
            auto built = builder.build(mode, feedback);
            ASSERT_TRUE(built.isOk());
            // A missing table is no error: the build succeeds but returns no report, in both modes
            // alike.
            EXPECT_FALSE(built.value());
            EXPECT_EQ(feedback.messages, c.warnings);
        }
    }
}

TEST_F(CareGradeOverviewTest, EmptyOverviewOnlyTellsThatTheConversionSeemsDone) {
    // Uses its own client, not client_ as filled by SetUp.
    test::ReportClient client;
    const int id = client.resident({"Anna", "Anna", "1"});
    client.level(id, "G2");  // already converted: not in the overview
    // The station table is gone as well, yet the only message is the info line: an empty grid
    // gives no missing-table warning.
    client.removeTable("GP_STATIONEN.DB");
    app::CareOverview conversion(client.fx.session(), client.fx.clientDir(), "01.01.2017");
    ASSERT_TRUE(conversion.load().isOk());
    CareGradeOverview builder(client.fx.session(), conversion, client.fx.clientDir(), "9999",
                              "01.01.2017");
    for (OverviewMode mode : {OverviewMode::Compressed, OverviewMode::Detailed}) {
        RecordingFeedback feedback;
        auto built = builder.build(mode, feedback);
        ASSERT_TRUE(built.isOk());
        EXPECT_FALSE(built.value());
        EXPECT_EQ(feedback.messages,
                  std::vector<std::string>{
                      "I:Aufruf nicht möglich. Umstellung scheint bereits erfolgt zu sein."});
    }
}

}  // namespace
}  // namespace kelmora::reports
