/*
 * Applies the transition of § 140 Abs. 2 SGB XI to a resident's level records. levelOnDay picks
 * the deciding record on a day, and lawGrade reads the status on 31.12.2016 and turns it into a
 * grade through gradeByLaw. lawDifference and dataHints phrase that result, and doubtful records,
 * as German sentences. None of the functions keeps state: they read only the records, flags and
 * days passed in.
 */
#include "care/law_check.h"

#include "care/grade_mapping.h"
#include "core/calendar.h"

namespace kelmora::care {
namespace {

const char* const kLaw = "§ 140 Abs. 2 SGB XI";

bool isGradeCode(const std::string& stored) {
    // Any text beginning with 'G' counts as a grade record here, not only G1..G5, so such a record
    // stays out of the level rules.
    return !stored.empty() && stored[0] == 'G';
}

std::string gradeOrNone(const std::string& grade) {
    return grade.empty() ? std::string("kein Pflegegrad") : gradeInWords(grade);
}

}  // namespace

std::int32_t lawStatusDay() {
    // Day numbers from dayNumber, compared directly against the VON and BIS days of the records.
    return dayNumber(2016, 12, 31);
}
std::int32_t firstGradeDay() {
    return dayNumber(2017, 1, 1);
}

std::string gradeByLaw(const std::string& level, bool eak) {
    // § 140 Abs. 2 SGB XI: levels 1 to 3 as the suite proposes; level 0 (and an undetermined
    // one) gives a grade only with limited everyday competence; 3H is G5.
    if (level == kUndetermined) return eak ? codeOf(CareGrade::G2) : "";
    const auto known = careLevelOf(level);
    if (!known) return "";
    // Level 0 is where the law departs from the proposal: without EAK it gives no grade, where
    // proposedGrade gives G1. Example: "0" without EAK gives "", "0" with EAK gives G2, "1"
    // without EAK gives G2.
    if (*known == CareLevel::Zero && !eak) return "";
    return codeOf(proposedGrade(*known, eak));
}

LevelOnDay levelOnDay(const std::vector<LevelRecord>& records, std::int32_t day) {
    LevelOnDay found;
    std::optional<std::int32_t> latest, latestGrade;
    bool anyLevel = false, anyGrade = false;
    std::string level, grade;
    for (const LevelRecord& r : records) {
        // A record counts on the day when it has begun (a missing VON counts as begun) and ends on
        // or after the day. A record without BIS never counts.
        const bool valid = (!r.von || *r.von <= day) && r.bis && *r.bis >= day;
        if (!valid) continue;
        ++found.valid;
        // "Not before" makes the last of equal beginnings win.
        auto later = [&](const std::optional<std::int32_t>& best) {
            // A record without VON never beats a best beginning that is set. Once a grade has been
            // found, levels are no longer considered, yet a grade still overrides a level chosen
            // earlier.
            return !best || (r.von && *r.von >= *best);
        };
        if (isGradeCode(r.level)) {
            if (!anyGrade || later(latestGrade)) {
                // A record without VON leaves the best beginning as it was, so the next dated
                // record still wins. Example: VON 100 level 1, then VON 200 level 2, both valid:
                // level 2 decides and found.von is 200.
                latestGrade = r.von ? r.von : latestGrade;
                grade = r.level;
                anyGrade = true;
                found.von = r.von;
            }
        } else if (!anyGrade && (!anyLevel || later(latest))) {
            latest = r.von ? r.von : latest;
            level = r.level;
            anyLevel = true;
            found.von = r.von;
        }
    }
    found.isGrade = anyGrade;
    found.stored = anyGrade ? grade : level;
    return found;
}

LawGrade lawGrade(const std::vector<LevelRecord>& records, EakFlag eak) {
    LawGrade law;
    law.status = levelOnDay(records, lawStatusDay());
    // Unrecorded counts as not set, as the conversion reads it.
    const bool withEak = eak == EakFlag::Set;
    if (law.status.isGrade) {
        // A grade already on 31.12.2016 (a run to an earlier key date): nothing to convert.
        law.level = law.status.stored;
        return law;
    }
    // No valid record, or a deciding record with an empty PSTUFE, reads as undetermined, which
    // gradeByLaw turns into G2 with EAK and no grade without.
    if (law.status.valid == 0 || law.status.stored.empty()) {
        law.level = kUndetermined;
    } else {
        law.level = levelIgnoringCase(law.status.stored);
        // An unreadable value keeps its stored text, gets no grade and is marked unreadable, so
        // lawDifference stays silent about it.
        if (law.level.empty()) {
            law.level = law.status.stored;
            law.readable = false;
            return law;
        }
    }
    law.grade = gradeByLaw(law.level, withEak);
    return law;
}

std::string levelInWords(const std::string& level, bool eak) {
    const std::string what =
        level == kUndetermined ? std::string("keine gültige Pflegestufe") : "Pflegestufe " + level;
    return what + (eak ? " mit erheblich eingeschränkter Alltagskompetenz"
                       : " ohne erheblich eingeschränkte Alltagskompetenz");
}

std::optional<std::string> lawDifference(const OverviewResident& r) {
    const LawGrade law = lawGrade(r.records, r.eak);
    // No sentence for unreadable values or for grades already held on 31.12.2016: there the law
    // gives no grade to compare.
    if (!law.readable || law.status.isGrade || law.grade == r.toWrite) return std::nullopt;
    std::string run;
    if (r.toWrite.empty())
        run = "es wird kein Pflegegrad geschrieben";
    else
        run = std::string(r.toWrite == r.proposed ? "vorgeschlagen" : "gewählt") + " ist " +
              gradeInWords(r.toWrite);
    return "am 31.12.2016 " + levelInWords(law.level, r.eak == EakFlag::Set) + ": nach " + kLaw +
           " " + gradeOrNone(law.grade) + ", " + run + ".";
}

std::vector<std::string> dataHints(const OverviewResident& r) {
    std::vector<std::string> hints;
    const LevelOnDay onKeyDay = levelOnDay(r.records, r.keyDay);
    // Several valid levels matter only when no grade decides. The hint names the level that began
    // last.
    if (onKeyDay.valid > 1 && !onKeyDay.isGrade)
        hints.push_back(std::to_string(onKeyDay.valid) + " Pflegestufen sind am " +
                        germanDate(r.keyDay) + " gültig; maßgeblich ist die zuletzt begonnene (PS" +
                        onKeyDay.stored + "). Bitte den Pflegegrad prüfen.");
    // Exact codes and the undetermined marker pass. A case variant such as "3h" gets the law's
    // grade for the level it reads as; any other value gets only the request to choose.
    if (!r.level.empty() && r.level != kUndetermined && !isCareLevel(r.level)) {
        const std::string known = levelIgnoringCase(r.level);
        std::string hint =
            "Die gespeicherte Pflegestufe \"" + r.level + "\" ist kein gültiger Wert";
        if (!known.empty())
            hint += "; als Pflegestufe " + known + " gelesen gäbe " + kLaw + " " +
                    gradeOrNone(gradeByLaw(known, r.eak == EakFlag::Set));
        hints.push_back(hint + ". Bitte einen Pflegegrad wählen.");
    }
    if (r.eak == EakFlag::Unrecorded) {
        const LawGrade without = lawGrade(r.records, EakFlag::NotSet);
        const LawGrade with = lawGrade(r.records, EakFlag::Set);
        // Given only when setting the flag would change the law's grade. An unreadable value gives
        // no such hint.
        if (without.readable && with.grade != without.grade)
            hints.push_back(
                "Zur Alltagskompetenz ist nichts eingetragen (GP_BTRSTAMM2.DB, Check2): gerechnet "
                "wird ohne erheblich eingeschränkte Alltagskompetenz; mit ihr gäbe " +
                std::string(kLaw) + " " + gradeOrNone(with.grade) + " statt " +
                (without.grade.empty() ? std::string("keinem Pflegegrad")
                                       : gradeInWords(without.grade)) +
                ".");
    }
    const bool eak = r.eak == EakFlag::Set;
    for (const LevelRecord& rec : r.records) {
        // Grade records, records lacking either date and records ending before they begin are not
        // examined.
        if (isGradeCode(rec.level) || !rec.von || !rec.bis || *rec.bis < *rec.von) continue;
        const std::string level = "Die Pflegestufe " + rec.level;
        // A level begun between 31.12.2016 and the key day and still valid on the key day: the law
        // still judges by the older status.
        if (*rec.von > lawStatusDay() && *rec.von < r.keyDay && *rec.bis >= r.keyDay)
            hints.push_back(level + " beginnt am " + germanDate(*rec.von) +
                            ", nach dem 31.12.2016: nach " + kLaw +
                            " zählt der Stand vom 31.12.2016.");
        if (*rec.von == r.keyDay)
            hints.push_back(level + " beginnt am Stichtag " + germanDate(r.keyDay) +
                            ": dieser Datensatz wird selbst zum Pflegegrad (er kann nicht am Tag "
                            "vor seinem Beginn enden).");
        // For a level beginning after the key day, the law's grade counts EAK only when the flag
        // is Set.
        if (*rec.von > r.keyDay) {
            const std::string known = levelIgnoringCase(rec.level);
            hints.push_back(level + " ab " + germanDate(*rec.von) +
                            " bleibt neben dem neuen Pflegegrad gültig" +
                            (known.empty() ? std::string()
                                           : "; nach " + std::string(kLaw) + " entspräche sie " +
                                                 gradeOrNone(gradeByLaw(known, eak))) +
                            ".");
        }
    }
    return hints;
}

}  // namespace kelmora::care
