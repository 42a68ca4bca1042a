#pragma once
// Care levels ("0", "1", "2", "3", "3H") and care grades ("G1".."G5"): the transition rule
// that turns a care level and the flag of limited everyday competence (EAK) into the
// proposed care grade.

#include <string>

#include "care/care_codes.h"

namespace kelmora::care {

inline constexpr const char* kUndetermined = "unbest.";

// The suite's proposal: the grade a level becomes, one higher with limited everyday
// competence (3H: G5 either way).
CareGrade proposedGrade(CareLevel level, bool eak);
// The codes of the overview, through the types of care_codes.h:

// The proposed grade: "G1".."G5", "unbest." for an undetermined level, "" for any other text.
std::string proposeGrade(const std::string& careLevel, bool eak);
bool isCareGrade(const std::string& code);  // exactly "G1".."G5"
bool isCareLevel(const std::string& code);  // exactly "0", "1", "2", "3" or "3H"
// The known level a stored value reads as without regard to letter case ("3h" -> "3H"), or
// "" when it is none even so (blanks are not forgiven: "3 " is no level).
std::string levelIgnoringCase(const std::string& stored);
// "Pflegegrad 3" for "G3": how the law and the user speak of a grade.
std::string gradeInWords(const std::string& grade);

}  // namespace kelmora::care
