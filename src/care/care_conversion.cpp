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

// Why a row has no valid care level, for its tooltip.
std::string withoutLevelReason(const std::string& level) {
    if (level == kUndetermined)
        return std::string("Am Stichtag ist keine Pflegestufe gültig (") + kCareLevels +
               "): nur mit einem gewählten Pflegegrad wird umgestellt.";
    if (level.empty())
        return std::string("Die am Stichtag gültige Pflegestufe ist leer (") + kCareLevels +
               "): nur mit einem gewählten Pflegegrad wird umgestellt.";
    return {};  // a value the mapping does not know: the law check names it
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
    overview_.addField("Vorschlag", FieldType::Alpha, 10);  // the grade proposed at loading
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
        KELMORA_ASSIGN_OR_RETURN(const std::string level, careLevels_->text("PSTUFE"));
        KELMORA_ASSIGN_OR_RETURN(const std::string begin, careLevels_->text("VON"));
        const std::optional<std::int32_t> von = parseGermanDate(begin);
        found.records.push_back({careLevels_->bookmark(), von});
        if (!latestBegin || (von && *von >= *latestBegin)) {
            latestBegin = von ? von : latestBegin;
            found.level = level;
            found.decider = static_cast<int>(found.records.size()) - 1;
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

Status CareLevelConversion::openSources() {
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
    return loadLawInputs();
}

Status CareLevelConversion::adoptOverview(const data::MemTable& loaded) {
    KELMORA_RETURN_IF_ERROR(openSources());
    if (!residents_) return Status::ok();
    const int fields = static_cast<int>(overview_.fields().size());
    if (static_cast<int>(loaded.fields().size()) != fields)
        return Status::invalidArgument("Die Übersicht passt nicht zu dieser Umstellung.");
    std::vector<paradox::Value> values(static_cast<std::size_t>(fields));
    for (int row = 0; row < static_cast<int>(loaded.recordCount()); ++row) {
        for (int f = 0; f < fields; ++f) values[static_cast<std::size_t>(f)] = loaded.at(row, f);
        overview_.append();
        KELMORA_RETURN_IF_ERROR(overview_.copyRecord(values));
        KELMORA_RETURN_IF_ERROR(overview_.post());
    }
    overview_.first();
    return Status::ok();
}

Status CareLevelConversion::loadOverview() {
    KELMORA_RETURN_IF_ERROR(openSources());
    if (!residents_) return Status::ok();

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
        std::string proposed;
        if (careLevels_) {
            const bool withEak = eak(intnr);
            proposed = proposeGrade(level, withEak);
            KELMORA_RETURN_IF_ERROR(overview_.setText("EAK", withEak ? "Y" : "N"));
            KELMORA_RETURN_IF_ERROR(overview_.setText("PGrad", proposed));
            KELMORA_RETURN_IF_ERROR(overview_.setText("Vorschlag", proposed));
        }
        // Marks follow grades: a row without one has nothing the run could write.
        KELMORA_RETURN_IF_ERROR(overview_.setText("Umstellen", isCareGrade(proposed) ? "Y" : "N"));
        KELMORA_RETURN_IF_ERROR(overview_.post());
    }
    overview_.first();
    return Status::ok();
}

const std::vector<data::TableNeed>& careRunNeeds() {
    static const std::vector<data::TableNeed> needs = {
        {kResidents, {"INTNR", "BNR", "Name", "Vorname", "KBZ", "GebDat", "Station", "AKTIV"}},
        {kCareLevels, {"BNR", "VON", "BIS", "PSTUFE", "Datum", "Kuerzel"}, true},
    };
    return needs;
}

Status CareLevelConversion::checkBeforeRun() {
    return data::checkTableNeeds(session_, clientDir_, careRunNeeds());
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
    if (valid.records.empty()) return std::string(kUndetermined);
    const std::string& level = valid.level;
    if (valid.holdsGrade) return "P" + level;
    return level;  // a blank level of a valid record stays blank: it is no level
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

namespace {

std::string cellText(const data::MemTable& table, int position, const char* field) {
    const auto& v = table.at(position, table.fieldIndex(field));
    return v.is<std::string>() ? v.as<std::string>() : std::string();
}

}  // namespace

void CareLevelConversion::selectAll() {
    // A row without a grade keeps its (empty) mark.
    for (int i = 0; i < static_cast<int>(overview_.recordCount()); ++i) setMarked(i, true);
    overview_.first();
}
void CareLevelConversion::selectNone() {
    overview_.changeEveryRow("Umstellen", [](const std::string&) { return std::string("N"); });
}
void CareLevelConversion::invertSelection() {
    for (int i = 0; i < static_cast<int>(overview_.recordCount()); ++i)
        setMarked(i, cellText(overview_, i, "Umstellen") != "Y");
    overview_.first();
}

bool CareLevelConversion::setMarked(int position, bool marked) {
    if (position < 0 || position >= static_cast<int>(overview_.recordCount())) return false;
    if (marked && !isCareGrade(cellText(overview_, position, "PGrad"))) return false;
    const std::string mark = marked ? "Y" : "N";
    if (cellText(overview_, position, "Umstellen") == mark) return true;
    overview_.moveTo(position);
    if (!overview_.edit().isOk()) return false;
    if (!overview_.setText("Umstellen", mark).isOk()) {
        overview_.cancel();
        return false;
    }
    return overview_.post().isOk();
}

bool CareLevelConversion::chooseGrade(int position, const std::string& grade) {
    if (!isCareGrade(grade) || position < 0 ||
        position >= static_cast<int>(overview_.recordCount()))
        return false;
    const bool hadGrade = isCareGrade(cellText(overview_, position, "PGrad"));
    overview_.moveTo(position);
    if (!overview_.edit().isOk()) return false;
    if (!overview_.setText("PGrad", grade).isOk() ||
        (!hadGrade && !overview_.setText("Umstellen", "Y").isOk())) {
        overview_.cancel();
        return false;
    }
    return overview_.post().isOk();
}

int CareLevelConversion::residentsToConvert() const {
    int count = 0;
    for (int i = 0; i < static_cast<int>(overview_.recordCount()); ++i) {
        const auto& resident = overview_.at(i, overview_.fieldIndex("INTBNR"));
        const bool done =
            resident.is<std::int64_t>() && converted_.count(resident.as<std::int64_t>());
        count += !done && cellText(overview_, i, "Umstellen") == "Y" &&
                 isCareGrade(cellText(overview_, i, "PGrad"));
    }
    return count;
}

std::string CareLevelConversion::rowHint(int position) const {
    if (position < 0 || position >= static_cast<int>(overview_.recordCount())) return {};
    const std::string level = cellText(overview_, position, "PStufe");
    std::vector<std::string> hints;
    if (!careLevels_)
        hints.push_back(std::string("Die Datei ") + kCareLevels +
                        " fehlt: keine Pflegestufe bekannt.");
    else if (level == kUndetermined || level.empty())
        hints.push_back(withoutLevelReason(level));
    if (careLevels_) {
        const auto& resident = overview_.at(position, overview_.fieldIndex("INTBNR"));
        const std::string grade = cellText(overview_, position, "PGrad");
        const bool marked = cellText(overview_, position, "Umstellen") == "Y" && isCareGrade(grade);
        if (resident.is<std::int64_t>())
            for (auto& h : residentHints(resident.as<std::int64_t>(), level,
                                         cellText(overview_, position, "Vorschlag"),
                                         marked ? grade : std::string()))
                hints.push_back(std::move(h));
    }
    std::string joined;
    for (const auto& h : hints) joined += (joined.empty() ? "" : " ") + h;
    return joined;
}

bool CareLevelConversion::rowUndetermined(int position) const {
    return !isCareLevel(cellText(overview_, position, "PStufe"));
}

Result<CareLevelConversion::WriteOutcome> CareLevelConversion::writeGrade(
    std::int64_t resident, const std::string& grade, const std::string& today) {
    if (!isCareGrade(grade)) return WriteOutcome::NoGrade;
    const auto key = parseGermanDate(keyDate_);
    if (!key) return Status::invalidArgument("Stichtag " + keyDate_ + " ist kein gültiges Datum");
    ValidRecords found;
    if (careLevels_) {
        KELMORA_ASSIGN_OR_RETURN(found, validRecords(resident, keyDate_));
    } else {
        return Status::error(std::string("Die Datei ") + kCareLevels + " fehlt in " + clientDir_ +
                             ": der Pflegegrad kann nicht geschrieben werden.");
    }
    careLevels_->setFiltered(false);
    // A record that begins on the key date cannot end the day before: the deciding one takes
    // the grade itself, another is left as it is (it can only be a second one of that day).
    // Every other record valid on the key date ends the day before, so that only the grade is
    // valid from then on.
    bool inPlace = false;
    for (std::size_t i = 0; i < found.records.size(); ++i) {
        const ValidRecord& record = found.records[i];
        const bool beginsOnKeyDate = record.von && *record.von >= *key;
        if (beginsOnKeyDate && static_cast<int>(i) != found.decider) continue;
        careLevels_->gotoBookmark(record.bookmark);
        KELMORA_RETURN_IF_ERROR(careLevels_->edit());
        if (beginsOnKeyDate) {
            KELMORA_RETURN_IF_ERROR(careLevels_->setText("PStufe", grade));
            KELMORA_RETURN_IF_ERROR(careLevels_->setText("Datum", today));
            KELMORA_RETURN_IF_ERROR(careLevels_->setText("Kuerzel", "KMV"));
            KELMORA_RETURN_IF_ERROR(careLevels_->setText("BIS", "31.12.3000"));
            inPlace = true;
        } else {
            KELMORA_RETURN_IF_ERROR(careLevels_->setText("BIS", germanDate(*key - 1)));
        }
        KELMORA_RETURN_IF_ERROR(careLevels_->post());
    }
    KELMORA_RETURN_IF_ERROR(careLevels_->setFilter(""));
    converted_.insert(resident);
    if (inPlace) return WriteOutcome::ConvertedInPlace;
    careLevels_->append();
    KELMORA_RETURN_IF_ERROR(careLevels_->setText("BNR", std::to_string(resident)));
    KELMORA_RETURN_IF_ERROR(careLevels_->setText("Datum", today));
    KELMORA_RETURN_IF_ERROR(careLevels_->setText("Kuerzel", "KMV"));
    KELMORA_RETURN_IF_ERROR(careLevels_->setText("PStufe", grade));
    KELMORA_RETURN_IF_ERROR(careLevels_->setText("VON", keyDate_));
    KELMORA_RETURN_IF_ERROR(careLevels_->setText("BIS", "31.12.3000"));
    KELMORA_RETURN_IF_ERROR(careLevels_->post());
    return found.records.empty() ? WriteOutcome::WrittenWithoutLevel : WriteOutcome::Written;
}

Result<int> CareLevelConversion::run(LineLog& log, Feedback& feedback, const std::string& today) {
    int counter = 0;
    notes_.clear();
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
            const std::string level = textOr(overview_.text("PStufe"));
            const std::string grade = textOr(overview_.text("PGrad"));
            if (textOr(overview_.text("Umstellen")) != "Y" || !isCareGrade(grade)) {
                if (isCareGrade(grade))
                    log.write(who + "auf Wunsch nicht umgestellt (BTR wurde nicht ausgewählt).");
                else if (isCareLevel(level) || level == kUndetermined || level.empty())
                    log.write(who + "nicht umgestellt (keine gültige Pflegestufe zum Stichtag).");
                else
                    log.write(who + "nicht umgestellt (die Pflegestufe \"" + level +
                              "\" ist kein gültiger Wert).");
            } else if (!converted_.count(resident)) {
                auto outcome = writeGrade(resident, grade, today);
                if (!outcome.isOk()) {
                    overview_.first();
                    feedback.message(Severity::Error, outcome.status().message());
                    return outcome.status();
                }
                const std::string changed =
                    who + "von PS" + level + " nach P" + grade + " umgestellt";
                switch (outcome.value()) {
                    case WriteOutcome::NoGrade:
                        break;  // not reached: the row has a grade
                    case WriteOutcome::Written:
                        log.write(changed + ".");
                        ++counter;
                        break;
                    case WriteOutcome::ConvertedInPlace:
                        notes_.push_back(changed + " (die Pflegestufe beginnt am Stichtag " +
                                         keyDate_ + " und wurde selbst zum Pflegegrad).");
                        log.write(notes_.back());
                        ++counter;
                        break;
                    case WriteOutcome::WrittenWithoutLevel:
                        notes_.push_back(changed + " (keine Pflegestufe zu beenden; " +
                                         gradeInWords(grade) + " ab " + keyDate_ +
                                         " eingetragen).");
                        log.write(notes_.back());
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
