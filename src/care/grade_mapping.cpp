#include "care/grade_mapping.h"

#include <array>

#include "core/text_case.h"

namespace kelmora::care {
namespace {

constexpr std::array<const char*, 5> kLevels = {"0", "1", "2", "3", "3H"};

}  // namespace

std::string proposeGrade(const std::string& level, bool eak) {
    struct Row {
        const char* level;
        const char* withoutEak;
        const char* withEak;
    };
    static constexpr Row kRules[] = {
        {"0", "G1", "G2"}, {"1", "G2", "G3"},  {"2", "G3", "G4"},
        {"3", "G4", "G5"}, {"3H", "G5", "G5"}, {kUndetermined, kUndetermined, kUndetermined},
    };
    for (const Row& r : kRules)
        if (level == r.level) return eak ? r.withEak : r.withoutEak;
    return {};
}

bool isCareGrade(const std::string& code) {
    return code.size() == 2 && code[0] == 'G' && code[1] >= '1' && code[1] <= '5';
}

bool isCareLevel(const std::string& code) {
    for (const char* level : kLevels)
        if (code == level) return true;
    return false;
}

std::string levelIgnoringCase(const std::string& stored) {
    for (const char* level : kLevels)
        if (equalsIgnoringCase(stored, level)) return level;
    return {};
}

std::string gradeInWords(const std::string& grade) {
    return isCareGrade(grade) ? "Pflegegrad " + grade.substr(1) : grade;
}

}  // namespace kelmora::care
