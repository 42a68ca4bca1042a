#include "care/grade_mapping.h"

namespace kelmora::care {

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

}  // namespace kelmora::care
