/*
 * Converts between CareLevel or CareGrade values and their text codes. Level codes come from a
 * switch and grade codes from a table indexed by the grade's number. Reading a level tries every
 * member of kAllCareLevels against codeOf, so reading and writing share one spelling.
 */
#include "care/care_codes.h"

#include "core/text_case.h"

namespace kelmora::care {

const char* codeOf(CareLevel level) {
    switch (level) {
        case CareLevel::Zero:
            return "0";
        case CareLevel::One:
            return "1";
        case CareLevel::Two:
            return "2";
        case CareLevel::Three:
            return "3";
        case CareLevel::ThreeHardship:
            return "3H";
    }
    // Reached only for a value outside the enum's named members.
    return "";
}

const char* codeOf(CareGrade grade) {
    static constexpr const char* kCodes[] = {"G1", "G2", "G3", "G4", "G5"};
    // G1 is 1, so numberOf(grade) - 1 gives the indexes 0..4.
    return kCodes[numberOf(grade) - 1];
}

std::optional<CareLevel> careLevelOf(std::string_view code) {
    for (CareLevel level : kAllCareLevels)
        if (code == codeOf(level)) return level;
    return std::nullopt;
}

std::optional<CareLevel> careLevelIgnoringCase(std::string_view stored) {
    for (CareLevel level : kAllCareLevels)
        if (equalsIgnoringCase(stored, codeOf(level))) return level;
    return std::nullopt;
}

std::optional<CareGrade> careGradeOf(std::string_view code) {
    // Accepts exactly two characters: "G3" gives '3' - '0' = 3, which is CareGrade::G3; "g3", "G6"
    // and "G3 " give none.
    if (code.size() != 2 || code[0] != 'G' || code[1] < '1' || code[1] > '5') return std::nullopt;
    return static_cast<CareGrade>(code[1] - '0');
}

std::string inWords(CareGrade grade) {
    return "Pflegegrad " + std::to_string(numberOf(grade));
}

}  // namespace kelmora::care
