// The care-level conversion's side of the check against the law: the hints per resident of
// the overview and the "Prüfliste zur Umstellung". Every care-level record and EAK flag is
// read once per list (a map per resident), not once per resident.

#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "care/care_conversion.h"
#include "care/grade_mapping.h"
#include "care/law_check.h"
#include "core/calendar.h"
#include "data/catalogue.h"

namespace kelmora::care {
namespace {

// A failed read gives "" instead of an error, so an unreadable field only blanks part of a label
// or skips a row.
std::string textOf(const data::Cursor& t, const char* f) {
    auto v = t.text(f);
    return v.isOk() ? v.value() : std::string();
}

// A section of the list: entries per resident, counted as residents.
struct Section {
    std::string title;
    std::vector<std::pair<std::string, std::string>> entries;  // resident, text
    void add(const std::string& who, const std::string& text) { entries.emplace_back(who, text); }
    // Counts distinct labels, so a resident with several entries counts once.
    int residents() const {
        std::set<std::string> distinct;
        for (const auto& e : entries) distinct.insert(e.first);
        return static_cast<int>(distinct.size());
    }
};

}  // namespace

Status CareLevelConversion::loadLawInputs() {
    // The EAK flags are read with the tables (open()); the care levels again after a run of
    // this conversion changed them. No step changes the flags.
    if (factsCurrent_) return Status::ok();
    KELMORA_ASSIGN_OR_RETURN(CareFacts read, readCareFacts(careLevels_.get(), residents2_.get()));
    facts_.levels = std::move(read.levels);
    // Without an open second resident table, the EAK map of an earlier load is kept rather than
    // emptied.
    if (residents2_) facts_.eak = std::move(read.eak);
    factsCurrent_ = true;
    return Status::ok();
}

// Both lookups read facts_ as last loaded and never load it themselves. Before any load, every
// resident has no records and an Unrecorded flag.
const std::vector<LevelRecord>& CareLevelConversion::levelRecordsOf(std::int64_t resident) const {
    return facts_.levelsOf(resident);
}

EakFlag CareLevelConversion::eakFlagOf(std::int64_t resident) const {
    return facts_.eakOf(resident);
}

std::vector<std::string> CareLevelConversion::residentHints(std::int64_t resident,
                                                            const std::string& level,
                                                            const std::string& proposed,
                                                            const std::string& toWrite) const {
    // A key date that cannot be parsed becomes day 0. This method does not call loadLawInputs, so
    // it sees facts_ as they stand.
    OverviewResident r{levelRecordsOf(resident),
                       eakFlagOf(resident),
                       parseGermanDate(keyDate_).value_or(0),
                       level,
                       proposed,
                       toWrite};
    std::vector<std::string> hints;
    if (auto differs = lawDifference(r)) {
        std::string sentence = *differs;
        sentence[0] = 'A';  // "am 31.12.2016 …" opens a sentence of its own here
        hints.push_back(sentence);
    }
    // The law sentence, when there is one, comes first, then the data hints in the order dataHints
    // gives them.
    for (auto& h : dataHints(r)) hints.push_back(std::move(h));
    return hints;
}

Result<std::vector<bool>> CareLevelConversion::differingFromLaw(
    const std::vector<ResidentChoice>& choices) {
    KELMORA_RETURN_IF_ERROR(loadLawInputs());
    const std::int32_t keyDay = parseGermanDate(keyDate_).value_or(0);
    std::vector<bool> differs;
    // One entry per choice, in order. Residents not marked for conversion are never reported as
    // differing.
    differs.reserve(choices.size());
    for (const ResidentChoice& c : choices) {
        if (!c.converts()) {
            differs.push_back(false);
            continue;
        }
        OverviewResident row{levelRecordsOf(c.resident),
                             eakFlagOf(c.resident),
                             keyDay,
                             c.level,
                             c.proposed,
                             c.grade};
        differs.push_back(lawDifference(row).has_value());
    }
    return differs;
}

Result<std::vector<std::string>> CareLevelConversion::lawCheckLines(
    const std::string& client, const std::vector<ResidentChoice>& choices) {
    KELMORA_RETURN_IF_ERROR(loadLawInputs());
    const std::int32_t keyDay = parseGermanDate(keyDate_).value_or(0);
    std::vector<std::string> lines = {"Prüfliste zur Umstellung für Mandant " + client +
                                      " zum Stichtag " + keyDate_};
    // A key date before 01.01.2017 gets both this warning and the next note, since it also differs
    // from 01.01.2017.
    if (keyDay < firstGradeDay())
        lines.push_back("Warnung: Pflegegrade gibt es erst ab dem 01.01.2017. Zum Stichtag " +
                        keyDate_ +
                        " gälten die Pflegegrade schon vor ihrer Einführung; bitte den Stichtag "
                        "01.01.2017 wählen.");
    if (keyDay != firstGradeDay())
        lines.push_back(
            "Der Stichtag ist nicht der 01.01.2017: nach § 140 Abs. 2 SGB XI gilt die "
            "Überleitung zum 01.01.2017 mit dem Stand vom 31.12.2016; diese Liste urteilt nach "
            "dem Stand vom 31.12.2016.");
    lines.push_back("");

    // The sections fill in one pass over the choices and one over the resident table, and are
    // printed afterwards in a fixed order.
    Section byLaw{"Abweichungen von § 140 Abs. 2 SGB XI (Stand 31.12.2016)", {}};
    Section toCheck{"Zu prüfende Daten", {}};
    Section notMarked{"Nicht zur Umstellung ausgewählt", {}};
    Section belowTransition{"Pflegegrad unter dem Überleitungsgrad (§ 140 Abs. 3 SGB XI)", {}};
    Section leftSince{"Am 01.01.2017 anwesend, am Stichtag nicht", {}};
    Section inactivePresent{"Nicht aktiv, am Stichtag aber anwesend", {}};
    Section leftOut{"Nicht in der Übersicht", {}};

    // The residents of the overview, as the user has set them up now.
    std::unordered_set<std::int64_t> listed;
    int toConvert = 0;
    for (const ResidentChoice& c : choices) {
        listed.insert(c.resident);
        const std::string who = "(" + c.number + ") " + c.name + ", " + c.firstName;
        const std::string& level = c.level;
        const bool marked = c.converts();
        // Counts marked residents for which converted() is false.
        toConvert += marked && !converted(c.resident);
        // Reasons, checked in order: a valid grade chosen but not marked, a valid level with no
        // grade, no level on the key date, then a stored value that is no level.
        if (!marked)
            notMarked.add(who, isCareGrade(c.grade) ? "auf Wunsch nicht ausgewählt"
                               : isCareLevel(level) ? "kein Pflegegrad gewählt"
                                                    : (level == kUndetermined || level.empty()
                                                           ? "keine gültige Pflegestufe am Stichtag"
                                                           : "Pflegestufe \"" + level +
                                                                 "\" ist kein gültiger Wert"));
        // Unmarked residents write no grade, so toWrite is "" and any law grade for them shows up
        // as a difference.
        OverviewResident r{
            levelRecordsOf(c.resident),      eakFlagOf(c.resident), keyDay, level, c.proposed,
            marked ? c.grade : std::string()};
        if (auto differs = lawDifference(r)) byLaw.add(who, *differs);
        for (const auto& h : dataHints(r)) toCheck.add(who, h);
    }

    // Everyone else of the client, with the reason they are not in the overview.
    if (session_.exists(clientDir_, data::tables::kResidents)) {
        KELMORA_ASSIGN_OR_RETURN(auto all, session_.open(clientDir_, data::tables::kResidents));
        // The stays are loaded only when not loaded yet.
        if (!stays_.loaded()) KELMORA_RETURN_IF_ERROR(stays_.load(session_, clientDir_));
        for (all->first(); !all->eof(); all->next()) {
            const std::string intnr = textOf(*all, "INTNR");
            // Rows without INTNR are skipped.
            if (intnr.empty()) continue;
            const std::int64_t resident = all->integer("INTNR").value();
            const std::string who = "(" + textOf(*all, "BNR") + ") " + textOf(*all, "Name") + ", " +
                                    textOf(*all, "Vorname");
            const auto& records = levelRecordsOf(resident);
            const LawGrade law = lawGrade(records, eakFlagOf(resident));
            // Empty when the law has nothing to say: an unreadable level, or a grade already held
            // on 31.12.2016.
            const std::string lawText =
                law.readable && !law.status.isGrade
                    ? "nach § 140 Abs. 2 SGB XI " + (law.grade.empty()
                                                         ? std::string("kein Pflegegrad")
                                                         : gradeInWords(law.grade))
                    : std::string();
            const bool present = stays_.presentOn(intnr, keyDay);
            // Checked before the overview filter, so residents in the overview can appear here
            // too: present on 01.01.2017, gone on a later key date, and without a grade on
            // 01.01.2017.
            if (keyDay > firstGradeDay() && !present && stays_.presentOn(intnr, firstGradeDay()) &&
                !levelOnDay(records, firstGradeDay()).isGrade)
                leftSince.add(
                    who, "am Stichtag nicht mehr anwesend; " +
                             (lawText.empty() ? std::string("Stand vom 31.12.2016 prüfen")
                                              : lawText + (law.grade.empty() ? std::string()
                                                                             : " ab 01.01.2017")) +
                             ", die Umstellung zum Stichtag erfasst den Betreuten nicht");
            // From here on only residents missing from the overview are sorted. Each lands in
            // exactly one of inactivePresent and leftOut, which keeps notListed a count of
            // residents.
            if (listed.count(resident)) continue;
            auto active = all->logical("AKTIV");
            // An AKTIV field that cannot be read counts as not active.
            if (!active.isOk() || !active.value()) {
                if (present)
                    inactivePresent.add(who, "nicht aktiv, am Stichtag anwesend" +
                                                 (lawText.empty() ? "" : "; " + lawText));
                else
                    leftOut.add(who, "nicht aktiv");
                continue;
            }
            if (!present) {
                leftOut.add(who, "am Stichtag nicht anwesend");
                continue;
            }
            const LevelOnDay onKeyDay = levelOnDay(records, keyDay);
            if (onKeyDay.isGrade) {
                leftOut.add(who, "hat bereits den " + gradeInWords(onKeyDay.stored));
                // Plain string comparison orders these codes correctly, since both sides are
                // G1..G5. Example: "G2" < "G3" lists a G2 holder whose transition grade is G3.
                if (!law.grade.empty() && isCareGrade(onKeyDay.stored) &&
                    onKeyDay.stored < law.grade)
                    belowTransition.add(
                        who, "hat " + gradeInWords(onKeyDay.stored) + ", am 31.12.2016 " +
                                 levelInWords(law.level, eakFlagOf(resident) == EakFlag::Set) +
                                 ": der Überleitungsgrad " + gradeInWords(law.grade) +
                                 " bleibt nach § 140 Abs. 3 SGB XI erhalten");
            } else {
                // Active and present on the key day, with no grade, yet not in the choices.
                leftOut.add(who, "nicht in der Übersicht");
            }
        }
    }

    letGoOfReadTables();  // the resident and stay tables read for this list

    // A section printed with always false is dropped when empty; the others print "keine". The
    // heading counts residents, not entries.
    auto print = [&](const Section& section, bool always) {
        if (!always && section.entries.empty()) return;
        lines.push_back(section.title + " (" + std::to_string(section.residents()) + " Betreute):");
        if (section.entries.empty()) lines.push_back("  keine");
        for (const auto& [who, text] : section.entries) lines.push_back("  " + who + ": " + text);
        lines.push_back("");
    };
    print(byLaw, true);
    print(toCheck, true);
    print(belowTransition, false);
    // leftSince is filled only for a key date after 01.01.2017, so it is printed only then.
    if (keyDay > firstGradeDay()) print(leftSince, true);
    print(notMarked, true);
    print(inactivePresent, true);
    print(leftOut, true);
    // Residents without INTNR in the resident table are in neither count.
    const int notListed = inactivePresent.residents() + leftOut.residents();
    lines.push_back(std::to_string(choices.size()) + " Betreute in der Übersicht, davon " +
                    std::to_string(toConvert) + " zur Umstellung ausgewählt; " +
                    std::to_string(notListed) + " Betreute nicht in der Übersicht.");
    return lines;
}

}  // namespace kelmora::care
