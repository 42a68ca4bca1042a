/*
 * Builds the station overview report. After both tables are found, every resident present on the
 * key date is read from the master, in KBZ order, into an in-memory table of resident lines
 * ordered by station, code and name. A single walk over those lines then emits header, detail and
 * footer bands, while countLine fills one StationCounts per station and stationFooter turns it
 * into one or two count boxes. Headers are held back until a line prints under them, and after the
 * 2017 change-over care levels are counted without being listed. Each build replaces the lines and
 * counts of the previous one.
 */
#include "reports/station_overview.h"

#include "care/grade_mapping.h"
#include "core/calendar.h"
#include "data/catalogue.h"
#include "reports/overview_bands.h"
#include "reports/report_sources.h"

namespace kelmora::reports {

using paradox::FieldType;
using paradox::Value;

namespace {

// The report's texts: the title and the job title are built from it.
const std::string kLevelsOrGrades = "Pflegestufen o. Pflegegrade";

// A read error becomes an empty text, so a missing field prints blank.
std::string textOf(const Result<std::string>& r) {
    return r.isOk() ? r.value() : std::string();
}

int gradeOf(const std::string& code) {  // 1..5 for "PG1".."PG5", else 0
    // Only an exact three-character code counts: "PG3" gives 3, while "PG6", "pg3" and "PG12" give
    // 0.
    if (code.size() == 3 && code.rfind("PG", 0) == 0 && code[2] >= '1' && code[2] <= '5')
        return code[2] - '0';
    return 0;
}

std::string codeHeaderText(const std::string& code) {
    if (care::isCareLevel(code)) return "Pflegestufe " + code;
    if (gradeOf(code) != 0) return "Pflegegrad " + code;
    // Anything that is neither a level nor a grade, the undetermined code among them, is shown
    // after a single space.
    return " " + code;
}

// A code of the level list that care::isCareLevel also accepts adds only to its level and
// levelSum. "PG2" adds only to grade2 and gradeSum. The undetermined code adds to both none counts
// and both sums. A code that is none of these, such as "3h", adds to otherLevels and levelSum, and
// also to gradeNone and gradeSum.
void countLine(StationCounts& c, const std::string& code) {
    int* const levels[] = {&c.level0, &c.level1, &c.level2, &c.level3, &c.level3H};
    const char* const levelCodes[] = {"0", "1", "2", "3", "3H"};
    for (int i = 0; i < 5; ++i) {
        if (code != levelCodes[i]) continue;
        ++*levels[i];
        ++c.levelSum;
    }
    if (code == care::kUndetermined) {
        ++c.levelNone;
        ++c.levelSum;
        ++c.gradeNone;
        ++c.gradeSum;
    }
    int* const grades[] = {&c.grade1, &c.grade2, &c.grade3, &c.grade4, &c.grade5};
    if (const int g = gradeOf(code); g != 0) {
        ++*grades[g - 1];
        ++c.gradeSum;
    } else if (!care::isCareLevel(code) && code != care::kUndetermined) {
        ++c.otherLevels[code];
        ++c.levelSum;
        ++c.gradeNone;
        ++c.gradeSum;
    }
}

CountBox countBox(double left, const std::string& title, const char* heading,
                  const std::vector<std::pair<std::string, int>>& rows, int sum) {
    CountBox box;
    box.left = left;
    box.top = 1;
    box.title = title;
    box.captionHeading = heading;
    box.valueHeading = "Anzahl der Betreuten";
    for (const auto& [caption, value] : rows) box.rows.push_back({caption, std::to_string(value)});
    // The closing row carries the sum passed in, with its third field set, after one row per
    // count.
    box.rows.push_back({"Anzahl der Betreuten", std::to_string(sum), true});
    return box;
}

Band stationFooter(const StationCounts& c, const std::string& stationText, bool withLevels) {
    Band band;
    band.kind = BandKind::GroupFooter;
    band.level = 0;
    band.keepWithPrevious = true;  // the box prints on the page of the station's last line
    band.boxes.push_back(countBox(2, stationText, "Pflegegrad",
                                  {{"Pflegesgrad 1", c.grade1},
                                   {"Pflegesgrad 2", c.grade2},
                                   {"Pflegesgrad 3", c.grade3},
                                   {"Pflegesgrad 4", c.grade4},
                                   {"Pflegesgrad 5", c.grade5},
                                   {"ohne Pflegesgrad", c.gradeNone}},
                                  c.gradeSum));
    if (withLevels) {
        std::vector<std::pair<std::string, int>> rows = {
            {"Pflegestufe 0", c.level0},          {"Pflegestufe 1", c.level1},
            {"Pflegestufe 2", c.level2},          {"Pflegestufe 3", c.level3},
            {"Pflegestufe 3 Härtef.", c.level3H}, {"ohne Pflegestufe", c.levelNone}};
        // Stored values outside the fixed list follow as one row each, in the map's ascending
        // order of their text.
        for (const auto& [value, n] : c.otherLevels)
            rows.push_back({"Pflegestufe \"" + value + "\"", n});
        band.boxes.push_back(countBox(127, stationText, "Pflegestufe", rows, c.levelSum));
    }
    // The height is the grade box's top plus its height plus 3, and the closing rule lies one unit
    // above the band's bottom across the page width.
    band.height = band.boxes.front().top + band.boxes.front().height() + 3;
    band.rules.push_back({0, band.height - 1, kPageWidth});
    return band;
}

}  // namespace

// Only references are kept, so the session and the conversion must outlive the overview.
StationOverview::StationOverview(data::Session& session, care::CareLevelConversion& conversion,
                                 std::string clientDir, std::string client, std::string keyDate)
    : session_(session),
      conversion_(conversion),
      clientDir_(std::move(clientDir)),
      client_(std::move(client)),
      keyDate_(std::move(keyDate)) {}

std::string StationOverview::reportTitle(const std::string& client) {
    return "Drucken Übersicht " + kLevelsOrGrades + " und Betreute - Mandant (" + client + ").";
}

Result<std::optional<Report>> StationOverview::build(Feedback& feedback) {
    // The counts are cleared before the table check, so a build that ends with nothing or with an
    // error leaves no counts from an earlier build.
    counts_.clear();
    const bool found = checkTablesPresent(
        session_.fileSystem(), clientDir_,
        {{data::tables::kResidents, "Betreutenstamm"}, {data::tables::kStations, "Stationsstamm"}},
        feedback);
    // A missing table is not an error: the warnings have gone to feedback, and the empty optional
    // tells the caller there is nothing to print.
    if (!found) return std::optional<Report>();
    KELMORA_ASSIGN_OR_RETURN(auto master,
                             session_.open(clientDir_, data::tables::kResidents, "KBZ"));
    KELMORA_ASSIGN_OR_RETURN(auto stations, session_.open(clientDir_, data::tables::kStations));
    KELMORA_RETURN_IF_ERROR(fillResidentLines(*master, *stations));
    return std::optional<Report>(bands());
}

Status StationOverview::fillResidentLines(data::Cursor& master, data::Cursor& stations) {
    KELMORA_RETURN_IF_ERROR(
        openResidentLines(residents_, {{"Zimmer", FieldType::Alpha}, {"EDAT", FieldType::Date}}));
    KELMORA_RETURN_IF_ERROR(ensureStaysLoaded(conversion_, session_, clientDir_));

    for (master.first(); !master.eof(); master.next()) {
        const std::string resident = textOf(master.text("INTNR"));
        // A resident without a stay on the key date gets no line; the stays are asked by the INTNR
        // read as text.
        if (!conversion_.stays().presentOn(resident, keyDate_)) continue;
        KELMORA_RETURN_IF_ERROR(beginResidentLine(residents_, master, resident));
        KELMORA_RETURN_IF_ERROR(
            residents_.setText("PStufe", careLevelCode(conversion_, master, keyDate_)));
        KELMORA_RETURN_IF_ERROR(
            residents_.setText("Station", stationName(stations, textOf(master.text("STATION")))));
        KELMORA_RETURN_IF_ERROR(residents_.setText("Zimmer", textOf(master.text("Zimmer"))));
        KELMORA_RETURN_IF_ERROR(
            residents_.setText("EDAT", conversion_.stays().latestEntryDate(resident)));
        KELMORA_RETURN_IF_ERROR(residents_.post());
    }
    // The table is rewound so that residentLines() starts at its first line after a build.
    residents_.first();
    return Status::ok();
}

Report StationOverview::bands() {
    // The change-over is fixed: it does not follow the chosen key date.
    const auto key = parseGermanDate(keyDate_);
    // An unparsable key date leaves `key` empty and afterChangeOver false, so the report is laid
    // out as before the change-over, with levels listed and the level box printed; "15.03.2017"
    // counts as after.
    const std::int32_t changeOver = dayNumber(2017, 1, 1);
    const bool afterChangeOver = key && *key >= changeOver;

    Report report;
    report.title = reportTitle(client_);
    report.columnHeader = overviewColumnHeader("Übersicht " + kLevelsOrGrades + " und Betreute",
                                               "(" + client_ + ").", keyDate_,
                                               {{0, 38, "Name", Align::Left},
                                                {38, 37, "Vorname", Align::Left},
                                                {75, 23, "Geburtsdatum", Align::Centre},
                                                {100, 15, "PS/PG", Align::Centre},
                                                {116, 17, "Eintritt", Align::Centre},
                                                {135, 36, "Station", Align::Left},
                                                {171, 17, "Zimmer", Align::Centre}});
    report.pageFooter = overviewPageFooter();

    std::string station, code, stationText;
    StationCounts counts;
    bool first = true;
    // Headers wait for the first line they stand over: a group without printed lines (the
    // care levels after the change-over are counted, not printed) gets no heading, and a
    // station without one gets no box of zeros.
    std::vector<Band> pending;
    bool stationPrinted = false;
    auto closeStation = [&] {
        // A station gets a footer if it printed a line, counted any grade, undetermined or other
        // value, or lies before the change-over. After it, a station with only hidden level lines
        // gets none, yet its counts still go into counts_.
        if (stationPrinted || counts.gradeSum > 0 || !afterChangeOver)
            report.body.push_back(stationFooter(counts, stationText, !afterChangeOver));
        counts_.push_back(counts);
    };
    for (residents_.first(); !residents_.eof(); residents_.next()) {
        const std::string lineStation = textOf(residents_.text("Station"));
        const std::string lineCode = textOf(residents_.text("PStufe"));
        const bool newStation = first || lineStation != station;
        if (newStation) {
            if (!first) closeStation();
            counts = {};
            counts.station = lineStation;
            stationText = "Station " + lineStation;
            // Headers still waiting from the previous station are dropped along with it.
            pending.clear();
            stationPrinted = false;
            pending.push_back(stationGroupHeader(stationText));
        }
        if (newStation || lineCode != code) {
            // A waiting level-1 header had no printed line under it, so the new code's header
            // replaces it instead of stacking, while the station header stays.
            if (!pending.empty() && pending.back().level == 1) pending.pop_back();
            pending.push_back(codeGroupHeader(codeHeaderText(lineCode)));
        }
        first = false;
        station = lineStation;
        code = lineCode;

        // The line is counted before the skip, so levels hidden after the change-over still reach
        // the footer.
        countLine(counts, lineCode);
        if (afterChangeOver && care::isCareLevel(lineCode)) continue;  // counted, not printed
        for (Band& header : pending) report.body.push_back(std::move(header));
        pending.clear();
        stationPrinted = true;
        Band detail;
        detail.kind = BandKind::Detail;
        detail.height = kDetailHeight;
        // The left and width values repeat those of the column header, so each value sits under
        // its caption.
        detail.texts = {detailText(0, 38, textOf(residents_.text("Name")), Align::Left),
                        detailText(38, 37, textOf(residents_.text("Vorname")), Align::Left),
                        detailText(75, 23, textOf(residents_.text("GebDat")), Align::Centre),
                        detailText(100, 15, lineCode, Align::Centre),
                        detailText(116, 17, textOf(residents_.text("EDAT")), Align::Centre),
                        detailText(135, 36, lineStation, Align::Left),
                        detailText(171, 17, textOf(residents_.text("Zimmer")), Align::Centre)};
        report.body.push_back(std::move(detail));
    }
    // With no lines at all, no station is closed and both the body and counts_ stay empty.
    if (!first) closeStation();
    residents_.first();
    return report;
}

}  // namespace kelmora::reports
