#include "care/law_check.h"

#include "care/grade_mapping.h"
#include "core/calendar.h"

namespace kelmora::care {

std::string gradeByLaw(const std::string& level, bool eak) {
    if (level == "1") return eak ? "G3" : "G2";
    if (level == "2") return eak ? "G4" : "G3";
    if (level == "3") return eak ? "G5" : "G4";
    if (level == "3H") return "G5";
    if (level == "0" || level == kUndetermined) return eak ? "G2" : "";
    return "";
}

std::vector<std::string> lawHints(const std::string& level, bool eak, const std::string& proposed,
                                  const std::vector<LevelRecord>& records, std::int32_t keyDay) {
    // The several valid records come first: they decide which level the rest speaks of.
    std::vector<std::string> first;
    std::vector<std::string> hints;
    const std::string byLaw = gradeByLaw(level, eak);
    const std::string shown = isCareGrade(proposed) ? proposed : std::string("kein Pflegegrad");
    if (byLaw != (isCareGrade(proposed) ? proposed : std::string())) {
        const std::string what =
            level == kUndetermined ? "Keine gültige Pflegestufe" : "Pflegestufe " + level;
        hints.push_back(what + (eak ? " mit" : " ohne") +
                        " eingeschränkte(r) Alltagskompetenz: nach §140 SGB XI " +
                        (byLaw.empty() ? std::string("kein Pflegegrad") : "Pflegegrad " + byLaw) +
                        ", vorgeschlagen ist " + shown + ".");
    }
    const std::int32_t lastOfOld = dayNumber(2016, 12, 31);
    int validOnKeyDay = 0;
    for (const auto& r : records) {
        const bool grade = isCareGrade(r.level);
        const bool validOnKey = (!r.von || *r.von <= keyDay) && r.bis && *r.bis >= keyDay;
        validOnKeyDay += validOnKey && !grade;
        if (grade || !r.von) continue;
        if (*r.von > lastOfOld && *r.von < keyDay)
            hints.push_back("Die Pflegestufe " + r.level + " beginnt am " + germanDate(*r.von) +
                            ", nach dem 31.12.2016: für die Überleitung zählt der Stand vom "
                            "31.12.2016.");
        if (*r.von > keyDay && r.bis && *r.bis >= *r.von)
            hints.push_back("Die Pflegestufe " + r.level + " ab " + germanDate(*r.von) +
                            " bleibt neben dem neuen Pflegegrad gültig.");
    }
    if (validOnKeyDay > 1)
        first.push_back(std::to_string(validOnKeyDay) + " Pflegestufen sind am " +
                        germanDate(keyDay) +
                        " gültig; vorgeschlagen ist die zuletzt begonnene (PS" + level +
                        "). Bitte den Pflegegrad prüfen.");
    first.insert(first.end(), hints.begin(), hints.end());
    return first;
}

}  // namespace kelmora::care
