#pragma once
// The care grades and amounts of copied billing positions: the grade a copy carries for the
// care level of its source position, the amounts the reform replaced in the prices, and the
// amounts § 43 SGB XI sets for 2017.

#include <optional>
#include <string>

namespace kelmora::billing {

// "G1".."G5" for a position's care level "0".."3H", "" for none; another text is carried over
// as it stands (it is no care level the table knows).
std::string gradeForPositionLevel(const std::string& level);

// The new amount for one the reform replaced (1064, 1330, 1612, 1995 become 770, 1262, 1775,
// 2005), compared exactly; any other price stays.
double replacedPrice(double price);

// The monthly amount of § 43 SGB XI from 2017 for a grade: 770, 1262, 1775, 2005 € for
// grades 2 to 5, and the allowance of 125 € for grade 1 (§ 43 Abs. 3).
std::optional<double> statutoryAmount2017(const std::string& grade);

}  // namespace kelmora::billing
