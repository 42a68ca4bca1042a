/*
 * Builds the pre-conversion care-grade overview from the rows of the overview grid. build() first
 * turns away an empty grid or missing tables through the feedback. fillResidentLines() then copies
 * each grid row into residents_ while count() raises totals_, and in compressed mode
 * fillCountLines() folds those lines into counts_ per station, code and EAK flag. bands() turns
 * whichever table the mode picks into group headers and detail bands, and closes with a summary
 * band of two totals boxes. residents_ must be filled before counts_, and both tables are left on
 * their first line.
 */
#include "reports/care_grade_overview.h"

#include "care/grade_mapping.h"
#include "data/catalogue.h"
#include "reports/overview_bands.h"
#include "reports/report_sources.h"

#include <map>

namespace kelmora::reports {

using paradox::FieldType;
using paradox::Value;

// Given as information, not as an error, when the grid is closed or has no rows; build() then
// returns no report.
const char* const kOverviewAlreadyConverted =
    "Aufruf nicht möglich. Umstellung scheint bereits erfolgt zu sein.";

namespace {

// A failed read counts as empty text, so a missing field prints as a blank instead of stopping the
// report.
std::string textOf(const Result<std::string>& r) {
    return r.isOk() ? r.value() : std::string();
}

const char* modeWord(OverviewMode mode) {
    return mode == OverviewMode::Compressed ? "(komprimiert)" : "(detailliert)";
}

// Shared by the column header and the report title, so both name the same mode.
std::string headerTitle(OverviewMode mode) {
    return std::string("Übersicht Pflegestufen und Pflegegrade ") + modeWord(mode);
}

// "Pflegegrad PG3" for a care grade, "Pflegestufe " for anything else ("unbest." included).
std::string codeHeaderText(const std::string& code) {
    return (code.rfind("PG", 0) == 0 ? "Pflegegrad " : "Pflegestufe ") + code;
}

// One totals box: a row per caption and count, then the sum row, set apart by its third member,
// whose caption repeats the value heading.
CountBox totalsBox(double left, const std::string& heading,
                   const std::vector<std::pair<std::string, int>>& rows, int sum) {
    CountBox box;
    box.left = left;
    box.title = "gesamt:";
    box.captionHeading = heading;
    box.valueHeading = "Anzahl der Betreuten";
    for (const auto& [caption, value] : rows) box.rows.push_back({caption, std::to_string(value)});
    box.rows.push_back({"Anzahl der Betreuten", std::to_string(sum), true});
    return box;
}

}  // namespace

CareGradeOverview::CareGradeOverview(data::Session& session, app::CareOverview& overview,
                                     std::string clientDir, std::string client, std::string keyDate)
    : session_(session),
      overview_(overview),
      clientDir_(std::move(clientDir)),
      client_(std::move(client)),
      keyDate_(std::move(keyDate)) {}

// Compressed reports get a leading "Drucken "; Detailed with client "9999" gives "Übersicht
// Pflegestufen und Pflegegrade (detailliert) - Mandant (9999).".
std::string CareGradeOverview::reportTitle(OverviewMode mode, const std::string& client) {
    const std::string prefix = mode == OverviewMode::Compressed ? "Drucken " : "";
    return prefix + headerTitle(mode) + " - Mandant (" + client + ").";
}

Result<std::optional<Report>> CareGradeOverview::build(OverviewMode mode, Feedback& feedback) {
    // An empty optional means the user has been told why there is no report; only engine errors
    // from the fills come back as a failing status.
    if (!overview_.table().isOpen() || overview_.table().recordCount() == 0) {
        feedback.message(Severity::Information, kOverviewAlreadyConverted);
        return std::optional<Report>();
    }
    // Each table is paired with a German name for the user; a false result ends the build with no
    // report and no error.
    const bool found = checkTablesPresent(session_.fileSystem(), clientDir_,
                                          {{data::tables::kResidents, "Betreutenstamm"},
                                           {data::tables::kResidents2, "Betreutenstamm 2"},
                                           {data::tables::kStations, "Stationsstamm"}},
                                          feedback);
    if (!found) return std::optional<Report>();

    // The resident lines come first because fillCountLines() reads them, and the totals they leave
    // feed the summary band in either mode.
    KELMORA_RETURN_IF_ERROR(fillResidentLines());
    if (mode == OverviewMode::Compressed) KELMORA_RETURN_IF_ERROR(fillCountLines());
    return std::optional<Report>(bands(mode));
}

// Examples: "2" gives "PS2", "3h" gives "PS3h", "" gives "PS(leer)", and the undetermined marker
// passes through unchanged.
std::string CareGradeOverview::levelCodeOf(const std::string& level) {
    if (level == care::kUndetermined) return level;
    return level.empty() ? std::string("PS(leer)") : "PS" + level;
}

void CareGradeOverview::count(const std::string& level, const std::string& grade, bool eak) {
    CareGradeTotals& t = totals_;
    if (eak) ++t.eak;
    // Only exact, case-sensitive matches count: "3H" raises level3H, while "3h" matches none and
    // lands in otherLevels as "PS3h".
    const std::pair<const char*, int*> levels[] = {
        {"0", &t.level0}, {"1", &t.level1}, {"2", &t.level2}, {"3", &t.level3}, {"3H", &t.level3H}};
    bool known = false;
    for (const auto& [code, counter] : levels)
        if (level == code) {
            ++*counter;
            known = true;
        }
    // Each resident falls into one level bucket, which keeps levelSum() equal to the number of
    // lines.
    if (level == care::kUndetermined)
        ++t.levelUndetermined;
    else if (!known)
        ++t.otherLevels[levelCodeOf(level)];  // counted under its own value
    // A grade that isCareGrade accepts has its digit at index 1, and that digit picks the counter:
    // '3' - '1' = 2, which is grade3. Anything it rejects counts as undetermined.
    int* const grades[] = {&t.grade1, &t.grade2, &t.grade3, &t.grade4, &t.grade5};
    if (care::isCareGrade(grade))
        ++*grades[grade[1] - '1'];
    else
        ++t.gradeUndetermined;
}

Status CareGradeOverview::fillResidentLines() {
    // The residents and grades as the grid holds them, with the user's changes: the report
    // shows what the user is about to convert.
    totals_ = {};
    KELMORA_RETURN_IF_ERROR(
        openResidentLines(residents_, {{"EAK", FieldType::Alpha}, {"PG", FieldType::Alpha}}));
    const data::MemTable& grid = overview_.table();
    // Turns grid cells into text: strings unchanged, integers in decimal, every other type empty.
    auto cell = [&](int row, const char* field) {
        const Value& v = grid.at(row, grid.fieldIndex(field));
        if (v.is<std::string>()) return v.as<std::string>();
        return v.is<std::int64_t>() ? std::to_string(v.as<std::int64_t>()) : std::string();
    };
    for (int row = 0; row < static_cast<int>(grid.recordCount()); ++row) {
        const std::string level = cell(row, "PStufe");
        const std::string grade = cell(row, "PGrad");
        const bool eak = cell(row, "EAK") == "Y";
        residents_.append();
        KELMORA_RETURN_IF_ERROR(residents_.setText("BNR", cell(row, "INTBNR")));
        KELMORA_RETURN_IF_ERROR(residents_.setText("Name", cell(row, "BName")));
        KELMORA_RETURN_IF_ERROR(residents_.setText("Vorname", cell(row, "BVorname")));
        // A birth date the field will not take is stored empty instead of failing the whole
        // report.
        if (Status s = residents_.setText("GebDat", cell(row, "BGebDat")); !s.isOk())
            KELMORA_RETURN_IF_ERROR(residents_.setText("GebDat", ""));
        KELMORA_RETURN_IF_ERROR(residents_.setText("EAK", eak ? "Y" : "N"));
        KELMORA_RETURN_IF_ERROR(residents_.setText("PStufe", levelCodeOf(level)));
        // An accepted grade is stored with a leading "P", the undetermined marker as it is, and
        // anything else as empty text.
        KELMORA_RETURN_IF_ERROR(residents_.setText(
            "PG",
            care::isCareGrade(grade) ? "P" + grade : (grade == care::kUndetermined ? grade : "")));
        KELMORA_RETURN_IF_ERROR(residents_.setText("Station", cell(row, "BStationKBZ")));
        KELMORA_RETURN_IF_ERROR(residents_.post());
        // Counts from the raw grid values, not from the display codes just stored.
        count(level, grade, eak);
    }
    // Rewound so that callers of residentLines() start at the first line.
    residents_.first();
    return Status::ok();
}

Status CareGradeOverview::fillCountLines() {
    // The definitions are rebuilt on every call, so the table starts empty with this layout
    // whatever an earlier build left in it.
    counts_.close();
    counts_.clearDefinitions();
    counts_.addField("INTNR", FieldType::AutoInc);
    counts_.addField("Station", FieldType::Alpha, 80);
    counts_.addField("PStufe", FieldType::Alpha, 8);
    counts_.addField("EAK", FieldType::Alpha, 1);
    counts_.addField("Anzahl", FieldType::Long);
    counts_.addIndex({"internal", "INTNR", true, false});
    counts_.addIndex({"ps_kbz", "PStufe", false, true});
    counts_.addIndex({"stn_ps_kbz", "Station; PStufe", false, true});
    KELMORA_RETURN_IF_ERROR(counts_.open());
    KELMORA_RETURN_IF_ERROR(counts_.setOrder("Station; PStufe"));

    // Each resident either raises the count of an existing station, code and EAK line or starts a
    // new line at 1. Three residents of one station with PS2 and EAK "N" end as one line with
    // Anzahl 3.
    for (residents_.first(); !residents_.eof(); residents_.next()) {
        const std::string station = textOf(residents_.text("Station"));
        const std::string code = textOf(residents_.text("PStufe"));
        const std::string eak = textOf(residents_.text("EAK"));
        KELMORA_ASSIGN_OR_RETURN(
            bool found,
            counts_.locate("Station;PStufe;EAK", {Value(station), Value(code), Value(eak)}));
        if (found) {
            KELMORA_ASSIGN_OR_RETURN(std::int64_t n, counts_.integer("Anzahl"));
            KELMORA_RETURN_IF_ERROR(counts_.edit());
            KELMORA_RETURN_IF_ERROR(counts_.set("Anzahl", Value(n + 1)));
        } else {
            counts_.append();
            KELMORA_RETURN_IF_ERROR(counts_.setText("PStufe", code));
            KELMORA_RETURN_IF_ERROR(counts_.setText("EAK", eak));
            KELMORA_RETURN_IF_ERROR(counts_.setText("Station", station));
            KELMORA_RETURN_IF_ERROR(counts_.set("Anzahl", Value(1)));
        }
        // One post closes either the edit or the append.
        KELMORA_RETURN_IF_ERROR(counts_.post());
    }
    residents_.first();
    counts_.first();
    return Status::ok();
}

Report CareGradeOverview::bands(OverviewMode mode) {
    const bool compressed = mode == OverviewMode::Compressed;
    Report report;
    report.title = reportTitle(mode, client_);
    std::vector<Caption> captions;
    if (compressed) {
        captions = {{0, 75, "Station", Align::Left},
                    {74, 41, "PS/PG", Align::Centre},
                    {116, 45, "eingeschr. Alltagskomp. (EAK)", Align::Centre},
                    {163, 26, "Anzahl", Align::Centre}};
    } else {
        captions = {{0, 38, "Name", Align::Left},
                    {38, 37, "Vorname", Align::Left},
                    {75, 23, "Geburtsdatum", Align::Centre},
                    {100, 19, "PS/PG", Align::Centre},
                    {120, 45, "eingeschr. Alltagskomp. (EAK)", Align::Centre},
                    {166, 23, "Vorschlag PG", Align::Centre}};
    }
    report.columnHeader = overviewColumnHeader(headerTitle(mode), client_, keyDate_, captions);
    report.pageFooter = overviewPageFooter();

    // Both tables hold Station and PStufe, so the grouping below works on either.
    data::MemTable& lines = compressed ? counts_ : residents_;
    std::string station, code;
    bool first = true;
    for (lines.first(); !lines.eof(); lines.next()) {
        const std::string lineStation = textOf(lines.text("Station"));
        const std::string lineCode = textOf(lines.text("PStufe"));
        // A new station always opens a new code group too, even when its first code repeats the
        // last code of the previous station.
        const bool newStation = first || lineStation != station;
        if (newStation) report.body.push_back(stationGroupHeader("Station " + lineStation));
        if (newStation || lineCode != code)
            report.body.push_back(codeGroupHeader(codeHeaderText(lineCode)));
        first = false;
        station = lineStation;
        code = lineCode;

        Band detail;
        detail.kind = BandKind::Detail;
        detail.height = kDetailHeight;
        const bool eak = textOf(lines.text("EAK")) == "Y";
        // A little above the middle, where the letters of the line stand.
        detail.checkBoxes.push_back({134, 0.35, 2.8, eak});
        if (compressed) {
            detail.texts = {detailText(0, 75, lineStation, Align::Left),
                            detailText(74, 41, lineCode, Align::Centre),
                            detailText(166, 17, textOf(lines.text("Anzahl")), Align::Right)};
        } else {
            detail.texts = {detailText(0, 38, textOf(lines.text("Name")), Align::Left),
                            detailText(38, 37, textOf(lines.text("Vorname")), Align::Left),
                            detailText(75, 23, textOf(lines.text("GebDat")), Align::Centre),
                            detailText(100, 19, lineCode, Align::Centre),
                            detailText(166, 23, textOf(lines.text("PG")), Align::Centre)};
        }
        report.body.push_back(std::move(detail));
    }
    lines.first();
    // With no lines at all, no summary band is added either.
    if (report.body.empty()) return report;

    const CareGradeTotals& t = totals_;
    Band summary;
    summary.kind = BandKind::Summary;
    std::vector<std::pair<std::string, int>> levelRows = {
        {"unbestimmt", t.levelUndetermined}, {"Pflegestufe 0", t.level0},
        {"Pflegestufe 1", t.level1},         {"Pflegestufe 2", t.level2},
        {"Pflegestufe 3", t.level3},         {"Pflegestufe 3 Härtef.", t.level3H}};
    // Values the mapping does not know, each under its own value, so that the sum is the lines'.
    for (const auto& [other, n] : t.otherLevels)
        levelRows.push_back(
            {other == "PS(leer)" ? "Pflegestufe leer" : "Pflegestufe \"" + other.substr(2) + "\"",
             n});
    // The left box sits at 1 mm and the right at 121 mm. Both sums include every bucket, so each
    // matches the number of lines.
    CountBox left = totalsBox(1, "Pflegestufe", levelRows, t.levelSum());
    CountBox right = totalsBox(121, "Pflegegrad",
                               {{"unbestimmt", t.gradeUndetermined},
                                {"Pflegegrad 1", t.grade1},
                                {"Pflegegrad 2", t.grade2},
                                {"Pflegegrad 3", t.grade3},
                                {"Pflegegrad 4", t.grade4},
                                {"Pflegegrad 5", t.grade5}},
                               t.gradeSum());
    // The parenthesis opens in the caption column and closes in the value column; this row comes
    // after the sum and is not part of it.
    right.rows.push_back({"(davon EAK gesamt", std::to_string(t.eak) + ")"});
    left.top = right.top = 3;
    // The band's height comes from the right box's height plus 3 mm above and below, and the two
    // rules run along its top and bottom edges.
    summary.height = right.top + right.height() + 3;
    summary.rules = {{0, 1, kPageWidth}, {0, summary.height - 1, kPageWidth}};
    summary.boxes = {left, right};
    report.body.push_back(std::move(summary));
    return report;
}

}  // namespace kelmora::reports
