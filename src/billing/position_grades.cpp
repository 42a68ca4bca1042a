/*
 * Turns a position's care level into the grade without limited everyday competence, swaps the four
 * replaced amounts for their successors, and gives each grade's 2017 amount. Unknown input comes
 * back unchanged or as nothing.
 */
#include "billing/position_grades.h"

#include "care/grade_mapping.h"

namespace kelmora::billing {

std::string gradeForPositionLevel(const std::string& level) {
    // A position's level becomes the grade without limited everyday competence.
    const auto known = care::careLevelOf(level);
    return known ? care::codeOf(care::proposedGrade(*known, false)) : level;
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
    static constexpr double kAmounts[] = {125, 770, 1262, 1775, 2005};  // G1..G5
    const auto known = care::careGradeOf(grade);
    if (!known) return std::nullopt;
    return kAmounts[care::numberOf(*known) - 1];
}

}  // namespace kelmora::billing
