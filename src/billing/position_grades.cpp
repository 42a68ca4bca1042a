#include "billing/position_grades.h"

#include <map>

namespace kelmora::billing {

std::string gradeForPositionLevel(const std::string& level) {
    static const std::map<std::string, std::string> kGrades = {
        {"0", "G1"}, {"1", "G2"}, {"2", "G3"}, {"3", "G4"}, {"3H", "G5"}, {"", ""}};
    auto it = kGrades.find(level);
    return it == kGrades.end() ? level : it->second;
}

double replacedPrice(double price) {
    struct Change {
        double from, to;
    };
    static constexpr Change kChanges[] = {{1064, 770}, {1330, 1262}, {1612, 1775}, {1995, 2005}};
    for (const Change& c : kChanges)
        if (price == c.from) return c.to;
    return price;
}

std::optional<double> statutoryAmount2017(const std::string& grade) {
    static const std::map<std::string, double> kAmounts = {
        {"G1", 125}, {"G2", 770}, {"G3", 1262}, {"G4", 1775}, {"G5", 2005}};
    auto it = kAmounts.find(grade);
    if (it == kAmounts.end()) return std::nullopt;
    return it->second;
}

}  // namespace kelmora::billing
