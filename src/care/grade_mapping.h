#pragma once
// Care levels ("0", "1", "2", "3", "3H") and care grades ("G1".."G5"): the transition rule
// that turns a care level and the flag of limited everyday competence (EAK) into the
// proposed care grade.

#include <string>

namespace kelmora::care {

inline constexpr const char* kUndetermined = "unbest.";

// The proposed grade: "G1".."G5", "unbest." for an undetermined level, "" for any other text.
std::string proposeGrade(const std::string& careLevel, bool eak);
bool isCareGrade(const std::string& code);  // exactly "G1".."G5"

}  // namespace kelmora::care
