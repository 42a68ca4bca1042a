/*
 * Maps care-level and grade codes through the enums of care_codes.h: the transition rule itself,
 * the string form of the proposal, exact and case-insensitive validity checks, and the spoken form
 * of a grade.
 */
#include "care/grade_mapping.h"

#include "care/care_codes.h"

namespace kelmora::care {

CareGrade proposedGrade(CareLevel level, bool eak) {
    // One grade up with limited everyday competence; 3H is G5 either way.
    switch (level) {
        case CareLevel::Zero:
            return eak ? CareGrade::G2 : CareGrade::G1;
        case CareLevel::One:
            return eak ? CareGrade::G3 : CareGrade::G2;
        case CareLevel::Two:
            return eak ? CareGrade::G4 : CareGrade::G3;
        case CareLevel::Three:
            return eak ? CareGrade::G5 : CareGrade::G4;
        // 3H has no return of its own: it breaks out to G5 whatever eak is.
        case CareLevel::ThreeHardship:
            break;
    }
    return CareGrade::G5;
}

std::string proposeGrade(const std::string& level, bool eak) {
    // The undetermined marker passes through unchanged. Any other unknown text gives "" rather
    // than a guess, e.g. "4" gives "".
    if (level == kUndetermined) return kUndetermined;
    const auto known = careLevelOf(level);
    return known ? codeOf(proposedGrade(*known, eak)) : std::string();
}

bool isCareGrade(const std::string& code) {
    return careGradeOf(code).has_value();
}

bool isCareLevel(const std::string& code) {
    return careLevelOf(code).has_value();
}

std::string levelIgnoringCase(const std::string& stored) {
    const auto level = careLevelIgnoringCase(stored);
    return level ? codeOf(*level) : std::string();
}

std::string gradeInWords(const std::string& grade) {
    const auto known = careGradeOf(grade);
    // Unknown codes come back as given, so the caller still has text to show.
    return known ? inWords(*known) : grade;
}

}  // namespace kelmora::care
