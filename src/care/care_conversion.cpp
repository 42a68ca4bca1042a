/*
 * Lists a client's residents for the care-level conversion and writes their care grades.
 * openTables resets the cursors, the stay cache and the law facts, then opens whatever tables
 * exist. listResidents walks the residents and asks validRecords for each one's level, and
 * letGoOfReadTables then releases everything except the care-level cursor. writeGrade and the
 * level queries use that cursor later, so open() or listResidents() must run first. validRecords
 * leaves a filter on the shared careLevels_ cursor, and writeGrade switches it off before editing.
 */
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
using paradox::Value;

namespace {

// The separator line, 90 '=' characters, that opens and closes each run in the log.
const std::string kSeparator(90, '=');

// Quotes a value for a filter text, doubling each single quote: a'b becomes 'a''b'.
std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

// A failed read becomes empty text, so one missing field blanks its column instead of stopping the
// listing.
std::string textOr(const Result<std::string>& r) {
    return r.isOk() ? r.value() : std::string();
}

}  // namespace

CareLevelConversion::CareLevelConversion(data::Session& session, std::string clientDir,
                                         std::string keyDate)
    : session_(session), clientDir_(std::move(clientDir)), keyDate_(std::move(keyDate)) {}

// For resident 12 this gives BNR=12 and VON<='day' AND BIS>='day': the records whose span includes
// the day.
std::string CareLevelConversion::validOnFilter(std::int64_t resident,
                                               const std::string& day) const {
    return "BNR=" + std::to_string(resident) + " and VON<=" + quoted(day) +
           " AND BIS>=" + quoted(day);
}

Result<CareLevelConversion::ValidRecords> CareLevelConversion::validRecords(
    std::int64_t resident, const std::string& day) {
    ValidRecords found;
    // Without a care-level table there are no records, and levelCode turns that into
    // kUndetermined.
    if (!careLevels_) return found;
    KELMORA_RETURN_IF_ERROR(careLevels_->setFilter(validOnFilter(resident, day)));
    // The filter stays on the cursor after return; writeGrade relies on the bookmarks collected
    // here.
    careLevels_->setFiltered(true);
    std::optional<std::int32_t> latestBegin, latestGradeBegin;
    std::string gradeLevel;
    // The cursor walks in key order, so "not before" makes the last of equal beginnings win.
    for (; !careLevels_->eof(); careLevels_->next()) {
        KELMORA_ASSIGN_OR_RETURN(const std::string level, careLevels_->text("PSTUFE"));
        KELMORA_ASSIGN_OR_RETURN(const std::string begin, careLevels_->text("VON"));
        // A VON that does not parse still keeps its record in the list, with no begin.
        const std::optional<std::int32_t> von = parseGermanDate(begin);
        found.records.push_back({careLevels_->bookmark(), von});
        // Until a begin has been read, each record takes over. After that, a record takes over
        // when its begin is not earlier. With begins on days 10, 20 and 20, the third record
        // decides.
        if (!latestBegin || (von && *von >= *latestBegin)) {
            latestBegin = von ? von : latestBegin;
            found.level = level;
            found.decider = static_cast<int>(found.records.size()) - 1;
        }
        // Records whose level starts with 'G' are grades. They are tracked apart so that a valid
        // grade overrides whichever level decided by begin.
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

Status CareLevelConversion::open() {
    // The read tables are released whether or not opening succeeded; careLevels_ stays open.
    Status opened = openTables(false);
    letGoOfReadTables();
    return opened;
}

void CareLevelConversion::letGoOfReadTables() {
    residents_.reset();
    residents2_.reset();
    stations_.reset();
    // Also releases the stays table, which stays_.load reads through the session.
    for (const char* file : {kResidents, kResidents2, kStations, data::tables::kStays})
        session_.release(clientDir_, file);
}

Status CareLevelConversion::openTables(bool forListing) {
    // Everything from an earlier opening is dropped before reopening, and the law facts are marked
    // stale.
    stays_.invalidate();
    facts_ = {};
    factsCurrent_ = false;
    residents_.reset();
    residents2_.reset();
    careLevels_.reset();
    stations_.reset();
    auto openIfThere = [&](const char* file, const std::string& filter,
                           std::unique_ptr<data::Cursor>& into) -> Status {
        // A missing table leaves its cursor null, and every user of these cursors checks for null.
        if (!session_.exists(clientDir_, file)) return Status::ok();
        KELMORA_ASSIGN_OR_RETURN(into, session_.open(clientDir_, file, "", filter));
        return Status::ok();
    };
    const bool knowsResidents = session_.exists(clientDir_, kResidents);
    if (forListing) {
        // The resident table is opened with the filter "AKTIV"; the resident and station tables
        // are opened only when listing.
        KELMORA_RETURN_IF_ERROR(openIfThere(kResidents, "AKTIV", residents_));
        KELMORA_RETURN_IF_ERROR(openIfThere(kStations, "", stations_));
    }
    KELMORA_RETURN_IF_ERROR(openIfThere(kResidents2, "", residents2_));
    KELMORA_RETURN_IF_ERROR(openIfThere(kCareLevels, "", careLevels_));
    // Without the resident table the law inputs are not read, and opening still succeeds.
    if (!knowsResidents) return Status::ok();
    return loadLawInputs();
}

Status CareLevelConversion::listResidents(const std::function<Status(ListedResident&&)>& each) {
    Status listed = openTables(true);
    // Stays and the walk need the resident cursor; without it, the listing is empty but not
    // failed.
    if (listed.isOk() && residents_) listed = stays_.load(session_, clientDir_);
    if (listed.isOk() && residents_) listed = walkResidents(each);
    letGoOfReadTables();
    return listed;
}

Status CareLevelConversion::walkResidents(const std::function<Status(ListedResident&&)>& each) {
    for (residents_->first(); !residents_->eof(); residents_->next()) {
        // Rows without an INTNR are skipped, and so are rows for residents not present on the key
        // date.
        const std::string intnr = textOr(residents_->text("INTNR"));
        if (intnr.empty()) continue;
        if (!stays_.presentOn(intnr, keyDate_)) continue;
        ListedResident listed;
        listed.resident = residents_->integer("INTNR").value();
        // Sets the care-level cursor's filter to this resident on the key date.
        KELMORA_ASSIGN_OR_RETURN(const ValidRecords valid, validRecords(listed.resident, keyDate_));
        listed.level = careLevels_ ? levelCode(valid) : std::string();
        // A level starting with 'P' means a grade is already valid, so that resident is not
        // listed.
        if (!listed.level.empty() && listed.level[0] == 'P') continue;
        listed.number = textOr(residents_->text("BNR"));
        listed.name = textOr(residents_->text("Name"));
        listed.firstName = textOr(residents_->text("Vorname"));
        listed.shortName = textOr(residents_->text("KBZ"));
        listed.birthDate = textOr(residents_->text("GebDat"));
        listed.station = textOr(residents_->text("Station"));
        listed.stationShortName = stationShortName(listed.station);
        if (careLevels_) {
            // The EAK flag and the proposal are only filled when the care-level table exists.
            listed.eak = eak(intnr);
            listed.proposed = proposeGrade(listed.level, listed.eak);
        }
        KELMORA_RETURN_IF_ERROR(each(std::move(listed)));
    }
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
    // A missing table gives an empty level here, not kUndetermined.
    if (!careLevels_) return std::string();
    KELMORA_ASSIGN_OR_RETURN(const ValidRecords found, validRecords(resident, day));
    return levelCode(found);
}

std::string CareLevelConversion::levelCode(const ValidRecords& valid) {
    if (valid.records.empty()) return std::string(kUndetermined);
    const std::string& level = valid.level;
    // A grade record among the valid ones gives, for example, "G3" -> "PG3".
    if (valid.holdsGrade) return "P" + level;
    return level;  // a blank level of a valid record stays blank: it is no level
}

std::string CareLevelConversion::stationShortName(const std::string& station) {
    if (station.empty() || !stations_) return {};
    // Stations are found by INR; if a station is not found or the lookup fails, the short name is
    // blank.
    auto found = stations_->locate("INR", Value(station));
    if (!found.isOk() || !found.value()) return {};
    return textOr(stations_->text("KBZ"));
}

bool CareLevelConversion::eak(const std::string& resident) {
    if (!residents2_) return false;
    // The key passed in is looked up in the BNR field; any failed lookup or read counts as no EAK.
    auto found = residents2_->locate("BNR", Value(resident));
    if (!found.isOk() || !found.value()) return false;
    auto flag = residents2_->logical("Check2");
    return flag.isOk() && flag.value();
}

Result<CareLevelConversion::WriteOutcome> CareLevelConversion::writeGrade(
    std::int64_t resident, const std::string& grade, const std::string& today) {
    // A value that is not a grade returns NoGrade before anything is read or written.
    if (!isCareGrade(grade)) return WriteOutcome::NoGrade;
    const auto key = parseGermanDate(keyDate_);
    // The key date is checked before any record changes, because the closing date is derived from
    // it.
    if (!key) return Status::invalidArgument("Stichtag " + keyDate_ + " ist kein gültiges Datum");
    ValidRecords found;
    if (careLevels_) {
        KELMORA_ASSIGN_OR_RETURN(found, validRecords(resident, keyDate_));
    } else {
        return Status::error(std::string("Die Datei ") + kCareLevels + " fehlt in " + clientDir_ +
                             ": der Pflegegrad kann nicht geschrieben werden.");
    }
    // Switched off before editing, because closing a record moves its BIS before the day the
    // filter asks for.
    careLevels_->setFiltered(false);
    // A record that begins on the key date cannot end the day before: the deciding one takes
    // the grade itself, another is left as it is (it can only be a second one of that day).
    // Every other record valid on the key date ends the day before, so that only the grade is
    // valid from then on.
    bool inPlace = false;
    for (std::size_t i = 0; i < found.records.size(); ++i) {
        const ValidRecord& record = found.records[i];
        // A record valid on the key date began on or before it, so >= means it begins exactly on
        // the key date. A record whose begin does not parse never counts as beginning there, so it
        // is closed.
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
            // With the key date as day number N, BIS becomes day N - 1.
            KELMORA_RETURN_IF_ERROR(careLevels_->setText("BIS", germanDate(*key - 1)));
        }
        KELMORA_RETURN_IF_ERROR(careLevels_->post());
    }
    KELMORA_RETURN_IF_ERROR(careLevels_->setFilter(""));
    // Remembered so that later runs of this object skip the resident.
    converted_.insert(resident);
    // The deciding record now holds the grade, so no record is added.
    if (inPlace) return WriteOutcome::ConvertedInPlace;
    // The new record carries the grade from the key date on, with the same open end as an in-place
    // conversion.
    careLevels_->append();
    KELMORA_RETURN_IF_ERROR(careLevels_->setText("BNR", std::to_string(resident)));
    KELMORA_RETURN_IF_ERROR(careLevels_->setText("Datum", today));
    KELMORA_RETURN_IF_ERROR(careLevels_->setText("Kuerzel", "KMV"));
    KELMORA_RETURN_IF_ERROR(careLevels_->setText("PStufe", grade));
    KELMORA_RETURN_IF_ERROR(careLevels_->setText("VON", keyDate_));
    KELMORA_RETURN_IF_ERROR(careLevels_->setText("BIS", "31.12.3000"));
    KELMORA_RETURN_IF_ERROR(careLevels_->post());
    // WrittenWithoutLevel means no record was valid on the key date, so nothing was closed.
    return found.records.empty() ? WriteOutcome::WrittenWithoutLevel : WriteOutcome::Written;
}

Result<int> CareLevelConversion::run(const std::vector<ResidentChoice>& choices, LineLog& log,
                                     Feedback& feedback, const std::string& today) {
    int counter = 0;
    notes_.clear();
    // Old law facts no longer match the care-level table once the run writes.
    factsCurrent_ = false;  // the run changes the care levels the law check reads
    log.write(kSeparator);
    log.write("Umstellung Pflegestufen in Pflegegrade gestartet.");
    if (!choices.empty()) {
        feedback.progressStarted(static_cast<int>(choices.size()));
        int done = 0;
        for (const ResidentChoice& choice : choices) {
            const std::string who = "Btr #" + std::to_string(choice.resident) + " (" + choice.name +
                                    ", " + choice.firstName + ") ";
            const std::string& level = choice.level;
            // A choice that does not convert is logged with a reason. If it has a grade, it was
            // not marked. If its level is valid, undetermined or blank, there was no valid level.
            // Any other level is named as an invalid value.
            if (!choice.converts()) {
                if (isCareGrade(choice.grade))
                    log.write(who + "auf Wunsch nicht umgestellt (BTR wurde nicht ausgewählt).");
                else if (isCareLevel(level) || level == kUndetermined || level.empty())
                    log.write(who + "nicht umgestellt (keine gültige Pflegestufe zum Stichtag).");
                else
                    log.write(who + "nicht umgestellt (die Pflegestufe \"" + level +
                              "\" ist kein gültiger Wert).");
            } else if (!converted(choice.resident)) {
                // A resident already converted is skipped without a log line, but progress still
                // advances.
                auto outcome = writeGrade(choice.resident, choice.grade, today);
                if (!outcome.isOk()) {
                    feedback.message(Severity::Error, outcome.status().message());
                    // The first write error ends the run after it is shown; grades written before
                    // it stay written.
                    return outcome.status();
                }
                const std::string changed =
                    who + "von PS" + level + " nach P" + choice.grade + " umgestellt";
                switch (outcome.value()) {
                    case WriteOutcome::NoGrade:
                        break;  // not reached: the choice has a grade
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
                                         gradeInWords(choice.grade) + " ab " + keyDate_ +
                                         " eingetragen).");
                        log.write(notes_.back());
                        ++counter;
                        break;
                }
            }
            feedback.progressAdvanced(++done);
        }
        // Sets the progress to the full count, whatever happened to the last choice.
        feedback.progressAdvanced(static_cast<int>(choices.size()));
    }
    feedback.message(Severity::Information, "Umstellung erfolgreich beendet.");
    log.write(" ");
    log.write("Umstellung erfolgreich für insgesamt " + std::to_string(counter) +
              " Betreute beendet.");
    log.write(kSeparator);
    // Three blank lines set this run apart from the next one in the log.
    for (int i = 0; i < 3; ++i) log.write(" ");
    feedback.progressFinished();
    return counter;
}

}  // namespace kelmora::care
