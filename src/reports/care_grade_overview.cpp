#include "reports/care_grade_overview.h"

#include "care/grade_mapping.h"
#include "data/catalogue.h"
#include "reports/overview_bands.h"
#include "reports/report_sources.h"

namespace kelmora::reports {

using paradox::FieldType;
using paradox::Value;

const char* const kOverviewAlreadyConverted =
    "Aufruf nicht möglich. Umstellung scheint bereits erfolgt zu sein.";

namespace {

std::string textOf(const Result<std::string>& r) {
    return r.isOk() ? r.value() : std::string();
}

const char* modeWord(OverviewMode mode) {
    return mode == OverviewMode::Compressed ? "(komprimiert)" : "(detailliert)";
}

std::string headerTitle(OverviewMode mode) {
    return std::string("Übersicht Pflegestufen und Pflegegrade ") + modeWord(mode);
}

// "Pflegegrad PG3" for a care grade, "Pflegestufe " for anything else ("unbest." included).
std::string codeHeaderText(const std::string& code) {
    return (code.rfind("PG", 0) == 0 ? "Pflegegrad " : "Pflegestufe ") + code;
}

CountBox totalsBox(double left, const std::string& heading,
                   const std::vector<std::pair<const char*, int>>& rows, int sum) {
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

CareGradeOverview::CareGradeOverview(data::Session& session, care::CareLevelConversion& conversion,
                                     std::string clientDir, std::string client, std::string keyDate)
    : session_(session),
      conversion_(conversion),
      clientDir_(std::move(clientDir)),
      client_(std::move(client)),
      keyDate_(std::move(keyDate)) {}

std::string CareGradeOverview::reportTitle(OverviewMode mode, const std::string& client) {
    const std::string prefix = mode == OverviewMode::Compressed ? "Drucken " : "";
    return prefix + headerTitle(mode) + " - Mandant (" + client + ").";
}

Result<std::optional<Report>> CareGradeOverview::build(OverviewMode mode, Feedback& feedback) {
    if (!conversion_.overview().isOpen() || conversion_.overview().recordCount() == 0) {
        feedback.message(Severity::Information, kOverviewAlreadyConverted);
        return std::optional<Report>();
    }
    const bool found = checkTablesPresent(clientDir_,
                                          {{data::tables::kResidents, "Betreutenstamm"},
                                           {data::tables::kResidents2, "Betreutenstamm 2"},
                                           {data::tables::kStations, "Stationsstamm"}},
                                          feedback);
    if (!found) return std::optional<Report>();

    KELMORA_ASSIGN_OR_RETURN(auto master,
                             session_.open(clientDir_, data::tables::kResidents, "KBZ"));
    KELMORA_ASSIGN_OR_RETURN(auto master2,
                             session_.open(clientDir_, data::tables::kResidents2, "INTNR"));
    KELMORA_ASSIGN_OR_RETURN(auto stations, session_.open(clientDir_, data::tables::kStations));
    KELMORA_RETURN_IF_ERROR(fillResidentLines(*master, *master2, *stations));
    if (mode == OverviewMode::Compressed) KELMORA_RETURN_IF_ERROR(fillCountLines());
    return std::optional<Report>(bands(mode));
}

std::string CareGradeOverview::countAndPropose(const std::string& code, bool eak) {
    CareGradeTotals& t = totals_;
    if (code == care::kUndetermined) {
        ++t.levelUndetermined;
        ++t.gradeUndetermined;
        return care::kUndetermined;
    }
    int* const grades[] = {&t.grade1, &t.grade2, &t.grade3, &t.grade4, &t.grade5};
    if (code.size() == 3 && code.rfind("PG", 0) == 0 && code[2] >= '1' && code[2] <= '5') {
        ++*grades[code[2] - '1'];  // already a care grade: nothing to propose
        return {};
    }
    const std::pair<const char*, int*> levels[] = {{"PS0", &t.level0},
                                                   {"PS1", &t.level1},
                                                   {"PS2", &t.level2},
                                                   {"PS3", &t.level3},
                                                   {"PS3H", &t.level3H}};
    for (const auto& [levelCode, counter] : levels) {
        if (code != levelCode) continue;
        const std::string grade = care::proposeGrade(code.substr(2), eak);
        ++*counter;
        ++*grades[grade[1] - '1'];
        return "P" + grade;
    }
    return {};  // a code of no known level ("PS3h"): neither proposed nor counted
}

Status CareGradeOverview::fillResidentLines(data::Cursor& master, data::Cursor& master2,
                                            data::Cursor& stations) {
    totals_ = {};
    KELMORA_RETURN_IF_ERROR(
        openResidentLines(residents_, {{"EAK", FieldType::Alpha}, {"PG", FieldType::Alpha}}));
    KELMORA_RETURN_IF_ERROR(ensureStaysLoaded(conversion_, session_, clientDir_));

    for (master.first(); !master.eof(); master.next()) {
        const std::string resident = textOf(master.text("INTNR"));
        if (!conversion_.stays().presentOn(resident, keyDate_)) continue;
        KELMORA_RETURN_IF_ERROR(beginResidentLine(residents_, master, resident));
        const bool eak = eakFlag(master2, resident);
        if (eak) ++totals_.eak;
        KELMORA_RETURN_IF_ERROR(residents_.setText("EAK", eak ? "Y" : "N"));

        std::string code = careLevelCode(conversion_, master, keyDate_);
        if (code != care::kUndetermined && code.rfind("PG", 0) != 0) code = "PS" + code;
        KELMORA_RETURN_IF_ERROR(residents_.setText("PStufe", code));
        KELMORA_RETURN_IF_ERROR(residents_.setText("PG", countAndPropose(code, eak)));
        KELMORA_RETURN_IF_ERROR(
            residents_.setText("Station", stationName(stations, textOf(master.text("STATION")))));
        KELMORA_RETURN_IF_ERROR(residents_.post());
    }
    residents_.first();
    return Status::ok();
}

Status CareGradeOverview::fillCountLines() {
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

    data::MemTable& lines = compressed ? counts_ : residents_;
    std::string station, code;
    bool first = true;
    for (lines.first(); !lines.eof(); lines.next()) {
        const std::string lineStation = textOf(lines.text("Station"));
        const std::string lineCode = textOf(lines.text("PStufe"));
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
    if (report.body.empty()) return report;

    const CareGradeTotals& t = totals_;
    Band summary;
    summary.kind = BandKind::Summary;
    CountBox left = totalsBox(1, "Pflegestufe",
                              {{"unbestimmt", t.levelUndetermined},
                               {"Pflegestufe 0", t.level0},
                               {"Pflegestufe 1", t.level1},
                               {"Pflegestufe 2", t.level2},
                               {"Pflegestufe 3", t.level3},
                               {"Pflegestufe 3 Härtef.", t.level3H}},
                              t.levelSum());
    CountBox right = totalsBox(121, "Pflegegrad",
                               {{"unbestimmt", t.gradeUndetermined},
                                {"Pflegegrad 1", t.grade1},
                                {"Pflegegrad 2", t.grade2},
                                {"Pflegegrad 3", t.grade3},
                                {"Pflegegrad 4", t.grade4},
                                {"Pflegegrad 5", t.grade5}},
                               t.gradeSum());
    right.rows.push_back({"(davon EAK gesamt", std::to_string(t.eak) + ")"});
    left.top = right.top = 3;
    summary.height = right.top + right.height() + 3;
    summary.rules = {{0, 1, kPageWidth}, {0, summary.height - 1, kPageWidth}};
    summary.boxes = {left, right};
    report.body.push_back(std::move(summary));
    return report;
}

}  // namespace kelmora::reports
