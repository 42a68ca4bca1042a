#pragma once
// Care levels and care grades as types, and the one place where the suite's codes for them
// are read and written: levels "0", "1", "2", "3", "3H" (Pflegestufen), grades "G1".."G5"
// (Pflegegrade). The tables and the overview keep the codes as text; every rule that maps one
// to the other (the proposal, the law, the positions) works on these types.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kelmora::care {

enum class CareLevel { Zero, One, Two, Three, ThreeHardship };
enum class CareGrade { G1 = 1, G2, G3, G4, G5 };

inline constexpr std::array<CareLevel, 5> kAllCareLevels = {
    CareLevel::Zero, CareLevel::One, CareLevel::Two, CareLevel::Three, CareLevel::ThreeHardship};
inline constexpr std::array<CareGrade, 5> kAllCareGrades = {
    CareGrade::G1, CareGrade::G2, CareGrade::G3, CareGrade::G4, CareGrade::G5};

// The level a code names, exactly as the suite writes it ("3h" is none).
std::optional<CareLevel> careLevelOf(std::string_view code);
// The level a stored value reads as without regard to letter case ("3h" -> 3H); blanks are
// not forgiven ("3 " is none).
std::optional<CareLevel> careLevelIgnoringCase(std::string_view stored);
// The grade a code names, exactly "G1".."G5".
std::optional<CareGrade> careGradeOf(std::string_view code);

const char* codeOf(CareLevel level);  // "0".."3H"
const char* codeOf(CareGrade grade);  // "G1".."G5"
inline int numberOf(CareGrade grade) {
    return static_cast<int>(grade);
}
// The next higher grade, up to G5.
inline CareGrade oneHigher(CareGrade grade) {
    return grade == CareGrade::G5 ? grade : static_cast<CareGrade>(numberOf(grade) + 1);
}
// "Pflegegrad 3": how the law and the user speak of a grade.
std::string inWords(CareGrade grade);

}  // namespace kelmora::care
