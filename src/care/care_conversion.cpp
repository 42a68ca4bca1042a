#include "care/care_conversion.h"

#include "care/grade_mapping.h"
#include "care/law_check.h"
#include "core/calendar.h"
#include "data/catalogue.h"
#include "data/table_needs.h"

namespace kelmora::care {

using data::tables::kCareLevels;
using data::tables::kResidents;
using data::tables::kResidents2;
using data::tables::kStations;
using paradox::FieldType;
using paradox::Value;

namespace {

const std::string kSeparator(90, '=');

std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

std::string textOr(const Result<std::string>& r) {
    return r.isOk() ? r.value() : std::string();
}

}  // namespace

const std::vector<std::string>& overviewListFields() {
    static const std::vector<std::string> fields = {"INTBNR",   "BNR",      "BStationKBZ", "BName",
                                                    "BVorname", "BGebDat",  "PStufe",      "EAK",
                                                    "PGrad",    "Umstellen"};
    return fields;
}

CareLevelConversion::CareLevelConversion(data::Session& session, std::string clientDir,
                                         std::string keyDate)
    : session_(session), clientDir_(std::move(clientDir)), keyDate_(std::move(keyDate)) {
    overview_.addField("INTBNR", FieldType::Long);
    overview_.addField("BNR", FieldType::Long);
    overview_.addField("BStationKBZ", FieldType::Alpha, 80);
    overview_.addField("BName", FieldType::Alpha, 80);
    overview_.addField("BVorname", FieldType::Alpha, 80);
    overview_.addField("BGebDat", FieldType::Alpha, 80);
    overview_.addField("PStufe", FieldType::Alpha, 10);
    overview_.addField("EAK", FieldType::Alpha, 1);
    overview_.addField("PGrad", FieldType::Alpha, 10);
    overview_.addField("Umstellen", FieldType::Alpha, 1);
    overview_.addField("BStation", FieldType::Long);
    overview_.addField("BKBZ", FieldType::Alpha, 80);
    overview_.addField("Hinweis", FieldType::Alpha, 2000);
    overview_.addIndex({"MT1Index1", "BStationKBZ;BKBZ", false, false});
}

std::string CareLevelConversion::validOnFilter(std::int64_t resident,
                                               const std::string& day) const {
    return "BNR=" + std::to_string(resident) + " and VON<=" + quoted(day) +
           " AND BIS>=" + quoted(day);
}

Result<CareLevelConversion::ValidRecords> CareLevelConversion::validRecords(
    std::int64_t resident, const std::string& day) {
    ValidRecords found;
    if (!careLevels_) return found;
    KELMORA_RETURN_IF_ERROR(careLevels_->setFilter(validOnFilter(resident, day)));
    careLevels_->setFiltered(true);
    std::optional<std::int32_t> latestBegin, latestGradeBegin;
    std::string gradeLevel;
    // The cursor walks in key order, so "not before" makes the last of equal beginnings win.
    for (; !careLevels_->eof(); careLevels_->next()) {
        found.records.push_back(careLevels_->bookmark());
        KELMORA_ASSIGN_OR_RETURN(const std::string level, careLevels_->text("PSTUFE"));
        KELMORA_ASSIGN_OR_RETURN(const std::string begin, careLevels_->text("VON"));
        const std::optional<std::int32_t> von = parseGermanDate(begin);
        if (!latestBegin || (von && *von >= *latestBegin)) {
            latestBegin = von ? von : latestBegin;
            found.level = level;
        }
        if (!level.empty() && level[0] == 'G' &&
            (!latestGradeBegin || (von && *von >= *latestGradeBegin))) {
            latestGradeBegin = von ? von : latestGradeBegin;
            gradeLevel = level;
            found.holdsGrade = true;
        }
    }
    if (found.holdsGrade) found.level = gradeLevel;
    return found;
}

Status CareLevelConversion::loadOverview() {
    overview_.close();
    stays_.invalidate();
    residents_.reset();
    residents2_.reset();
    careLevels_.reset();
    stations_.reset();
    auto openIfThere = [&](const char* file, const std::string& filter,
                           std::unique_ptr<data::Cursor>& into) -> Status {
        if (!session_.exists(clientDir_, file)) return Status::ok();
        KELMORA_ASSIGN_OR_RETURN(into, session_.open(clientDir_, file, "", filter));
        return Status::ok();
    };
    KELMORA_RETURN_IF_ERROR(openIfThere(kResidents, "AKTIV", residents_));
    KELMORA_RETURN_IF_ERROR(openIfThere(kResidents2, "", residents2_));
    KELMORA_RETURN_IF_ERROR(openIfThere(kCareLevels, "", careLevels_));
    KELMORA_RETURN_IF_ERROR(openIfThere(kStations, "", stations_));
    KELMORA_RETURN_IF_ERROR(overview_.open());
    KELMORA_RETURN_IF_ERROR(overview_.setOrder("BStationKBZ;BKBZ"));
    if (!residents_) return Status::ok();
    KELMORA_RETURN_IF_ERROR(stays_.load(session_, clientDir_));

    for (residents_->first(); !residents_->eof(); residents_->next()) {
        const std::string intnr = textOr(residents_->text("INTNR"));
        if (intnr.empty()) continue;
        if (!stays_.presentOn(intnr, keyDate_)) continue;
        KELMORA_ASSIGN_OR_RETURN(const ValidRecords valid,
                                 validRecords(residents_->integer("INTNR").value(), keyDate_));
        const std::string level = careLevels_ ? levelCode(valid) : std::string();
        if (!level.empty() && level[0] == 'P') continue;
        overview_.append();
        KELMORA_RETURN_IF_ERROR(overview_.setText("INTBNR", intnr));
        KELMORA_RETURN_IF_ERROR(overview_.setText("BNR", textOr(residents_->text("BNR"))));
        KELMORA_RETURN_IF_ERROR(overview_.setText("BName", textOr(residents_->text("Name"))));
        KELMORA_RETURN_IF_ERROR(overview_.setText("BVorname", textOr(residents_->text("Vorname"))));
        KELMORA_RETURN_IF_ERROR(overview_.setText("BKBZ", textOr(residents_->text("KBZ"))));
        KELMORA_RETURN_IF_ERROR(overview_.setText("BGebDat", textOr(residents_->text("GebDat"))));
        KELMORA_RETURN_IF_ERROR(overview_.setText("PStufe", level));
        const std::string station = textOr(residents_->text("Station"));
        KELMORA_RETURN_IF_ERROR(overview_.setText("BStation", station));
        KELMORA_RETURN_IF_ERROR(overview_.setText("BStationKBZ", stationShortName(station)));
        KELMORA_RETURN_IF_ERROR(overview_.setText("Umstellen", level == kUndetermined ? "N" : "Y"));
        if (!level.empty()) {
            const bool withEak = eak(intnr);
            const std::string proposed = proposeGrade(level, withEak);
            KELMORA_RETURN_IF_ERROR(overview_.setText("EAK", withEak ? "Y" : "N"));
            KELMORA_RETURN_IF_ERROR(overview_.setText("PGrad", proposed));
            // What to look at before converting: where the law differs, doubtful records.
            KELMORA_ASSIGN_OR_RETURN(
                const auto hints,
                residentHints(residents_->integer("INTNR").value(), level, withEak, proposed));
            std::string joined;
            for (const auto& h : hints) joined += (joined.empty() ? "" : " ") + h;
            KELMORA_RETURN_IF_ERROR(overview_.setText("Hinweis", joined));
        }
        KELMORA_RETURN_IF_ERROR(overview_.post());
    }
    overview_.first();
    return Status::ok();
}

Status CareLevelConversion::checkBeforeRun() {
    static const std::vector<data::TableNeed> needs = {
        {kResidents, {"INTNR", "BNR", "Name", "Vorname", "KBZ", "GebDat", "Station", "AKTIV"}},
        {kCareLevels, {"BNR", "VON", "BIS", "PSTUFE", "Datum", "Kuerzel"}, true},
    };
    return data::checkTableNeeds(session_, clientDir_, needs);
}

std::string CareLevelConversion::careLevelOn(std::int64_t resident, const std::string& day) {
    return textOr(queryCareLevel(resident, day));
}

Result<std::string> CareLevelConversion::queryCareLevel(std::int64_t resident,
                                                        const std::string& day) {
    if (!careLevels_) return std::string();
    KELMORA_ASSIGN_OR_RETURN(const ValidRecords found, validRecords(resident, day));
    return levelCode(found);
}

std::string CareLevelConversion::levelCode(const ValidRecords& valid) {
    const std::string& level = valid.level;
    if (level.empty()) return std::string(kUndetermined);
    if (level[0] == 'G') return "P" + level;
    return level;
}

std::string CareLevelConversion::stationShortName(const std::string& station) {
    if (station.empty() || !stations_) return {};
    auto found = stations_->locate("INR", Value(station));
    if (!found.isOk() || !found.value()) return {};
    return textOr(stations_->text("KBZ"));
}

bool CareLevelConversion::eak(const std::string& resident) {
    if (!residents2_) return false;
    auto found = residents2_->locate("BNR", Value(resident));
    if (!found.isOk() || !found.value()) return false;
    auto flag = residents2_->logical("Check2");
    return flag.isOk() && flag.value();
}

void CareLevelConversion::selectAll() {
    overview_.changeEveryRow("Umstellen", [](const std::string&) { return std::string("Y"); });
}
void CareLevelConversion::selectNone() {
    overview_.changeEveryRow("Umstellen", [](const std::string&) { return std::string("N"); });
}
void CareLevelConversion::invertSelection() {
    overview_.changeEveryRow(
        "Umstellen", [](const std::string& m) { return std::string(m == "Y" ? "N" : "Y"); });
}

std::string CareLevelConversion::rowHint(int position) const {
    const auto& v = overview_.at(position, overview_.fieldIndex("Hinweis"));
    return v.is<std::string>() ? v.as<std::string>() : std::string();
}

bool CareLevelConversion::rowUndetermined(int position) const {
    const auto& v = overview_.at(position, overview_.fieldIndex("PStufe"));
    return v.is<std::string>() && v.as<std::string>() == kUndetermined;
}

Result<CareLevelConversion::WriteOutcome> CareLevelConversion::writeGrade(
    std::int64_t resident, const std::string& grade, const std::string& today) {
    if (!careLevels_) return WriteOutcome::NothingValid;
    KELMORA_ASSIGN_OR_RETURN(const ValidRecords found, validRecords(resident, keyDate_));
    if (found.level.empty()) return WriteOutcome::NothingValid;
    // Without a grade to write the valid records are left as they are.
    if (!isCareGrade(grade)) return WriteOutcome::NoGrade;
    const auto key = parseGermanDate(keyDate_);
    if (!key) return Status::invalidArgument("Stichtag " + keyDate_ + " ist kein gültiges Datum");
    // Every record valid on the key date ends the day before, so that only the new grade is
    // valid from then on.
    careLevels_->setFiltered(false);
    for (const auto& record : found.records) {
        careLevels_->gotoBookmark(record);
        KELMORA_RETURN_IF_ERROR(careLevels_->edit());
        KELMORA_RETURN_IF_ERROR(careLevels_->setText("BIS", germanDate(*key - 1)));
        KELMORA_RETURN_IF_ERROR(careLevels_->post());
    }
    KELMORA_RETURN_IF_ERROR(careLevels_->setFilter(""));
    careLevels_->append();
    KELMORA_RETURN_IF_ERROR(careLevels_->setText("BNR", std::to_string(resident)));
    KELMORA_RETURN_IF_ERROR(careLevels_->setText("Datum", today));
    KELMORA_RETURN_IF_ERROR(careLevels_->setText("Kuerzel", "KMV"));
    KELMORA_RETURN_IF_ERROR(careLevels_->setText("PStufe", grade));
    KELMORA_RETURN_IF_ERROR(careLevels_->setText("VON", keyDate_));
    KELMORA_RETURN_IF_ERROR(careLevels_->setText("BIS", "31.12.3000"));
    KELMORA_RETURN_IF_ERROR(careLevels_->post());
    converted_.insert(resident);
    return WriteOutcome::Written;
}

Result<int> CareLevelConversion::run(LineLog& log, Feedback& feedback, const std::string& today) {
    int counter = 0;
    log.write(kSeparator);
    log.write("Umstellung Pflegestufen in Pflegegrade gestartet.");
    if (overview_.isOpen()) {
        feedback.progressStarted(static_cast<int>(overview_.recordCount()));
        int done = 0;
        for (overview_.first(); !overview_.eof(); overview_.next()) {
            const std::string intbnr = textOr(overview_.text("INTBNR"));
            const std::string who = "Btr #" + intbnr + " (" + textOr(overview_.text("BName")) +
                                    ", " + textOr(overview_.text("BVorname")) + ") ";
            const std::int64_t resident = overview_.integer("INTBNR").value();
            if (textOr(overview_.text("Umstellen")) != "Y") {
                log.write(who + "auf Wunsch nicht umgestellt (BTR wurde nicht ausgewählt).");
            } else if (!converted_.count(resident)) {
                const std::string grade = textOr(overview_.text("PGrad"));
                auto outcome = writeGrade(resident, grade, today);
                if (!outcome.isOk()) {
                    overview_.first();
                    feedback.message(Severity::Error, outcome.status().message());
                    return outcome.status();
                }
                switch (outcome.value()) {
                    case WriteOutcome::NothingValid:
                        log.write(who +
                                  "nicht umgestellt (keine gültige Pflegestufe zum Stichtag).");
                        break;
                    case WriteOutcome::NoGrade:
                        log.write(who + "nicht umgestellt (kein Pflegegrad gewählt).");
                        break;
                    case WriteOutcome::Written:
                        log.write(who + "von PS" + textOr(overview_.text("PStufe")) + " nach P" +
                                  grade + " umgestellt.");
                        ++counter;
                        break;
                }
            }
            feedback.progressAdvanced(++done);
        }
        overview_.first();
        feedback.progressAdvanced(static_cast<int>(overview_.recordCount()));
    }
    feedback.message(Severity::Information, "Umstellung erfolgreich beendet.");
    log.write(" ");
    log.write("Umstellung erfolgreich für insgesamt " + std::to_string(counter) +
              " Betreute beendet.");
    log.write(kSeparator);
    for (int i = 0; i < 3; ++i) log.write(" ");
    feedback.progressFinished();
    return counter;
}

}  // namespace kelmora::care
