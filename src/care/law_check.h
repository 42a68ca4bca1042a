#pragma once
// The check against the law: the statutory transition of § 140 Abs. 2 SGB XI beside the
// conversion's own mapping. The law converts the care level held on 31.12.2016, whatever the
// key date: level I, II, III become grade 2, 3, 4, or 3, 4, 5 with limited everyday
// competence (EAK); III with hardship becomes 5; no level with EAK becomes 2; no level
// without EAK gives no grade. § 140 Abs. 3 keeps the transition grade: a grade below it is
// wrong. The conversion keeps its mapping; these rules only point at residents to look at.
// Pure functions over the records, so that the overview's hints, the Prüfliste and tests
// share them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelmora::care {

// The day whose status the law converts.
std::int32_t lawStatusDay();   // 31.12.2016
std::int32_t firstGradeDay();  // 01.01.2017

// The grade the law gives ("G1".."G5"), or "" for none. `level` is a known code ("0".."3H")
// or "unbest." for none.
std::string gradeByLaw(const std::string& level, bool eak);

// One care-level record of a resident, in the table's key order.
struct LevelRecord {
    std::string level;  // PSTUFE as stored
    std::optional<std::int32_t> von, bis;
};

// The records valid on a day and the one that decides: the one that began last (ties: the
// last in key order); a grade record decides over any care level.
struct LevelOnDay {
    int valid = 0;                    // records valid on the day
    std::string stored;               // PSTUFE of the deciding record, "" when none is valid
    bool isGrade = false;             // the deciding record holds a grade
    std::optional<std::int32_t> von;  // its beginning
};
LevelOnDay levelOnDay(const std::vector<LevelRecord>& records, std::int32_t day);

// The EAK flag as the suite holds it: set, not set, or not recorded (no record in the second
// resident table, or a blank Check2), which the conversion reads as not set.
enum class EakFlag { Set, NotSet, Unrecorded };

// What the law makes of a resident: the level held on 31.12.2016 and the grade it gives.
struct LawGrade {
    LevelOnDay status;     // on 31.12.2016
    std::string level;     // the known level it reads as ("3h" -> "3H"), "unbest." for none
    bool readable = true;  // false: a stored value that is no level even ignoring case
    std::string grade;     // "G1".."G5" or ""
};
LawGrade lawGrade(const std::vector<LevelRecord>& records, EakFlag eak);

// "Pflegestufe 2 mit erheblich eingeschränkter Alltagskompetenz", "keine gültige
// Pflegestufe ohne erheblich eingeschränkte Alltagskompetenz".
std::string levelInWords(const std::string& level, bool eak);

// One resident of the overview as the user has set it up.
struct OverviewResident {
    std::vector<LevelRecord> records;
    EakFlag eak = EakFlag::NotSet;
    std::int32_t keyDay = 0;
    std::string level;     // the overview's care level on the key date (PStufe)
    std::string proposed;  // the grade proposed at loading
    std::string toWrite;   // the grade the run will write, "" when it writes none
};

// The law's grade against the grade the run will write: one sentence when they differ
// ("am 31.12.2016 Pflegestufe 1 ohne …: nach § 140 Abs. 2 SGB XI Pflegegrad 2, vorgeschlagen
// ist Pflegegrad 3."), nothing when they agree.
std::optional<std::string> lawDifference(const OverviewResident& r);

// Doubtful data, one German sentence each: several levels valid on the key date, a stored
// value the mapping does not know, an unrecorded EAK flag that would change the grade, a
// level that began after 31.12.2016, a level that begins on the key date (it becomes the
// grade record itself), a level that begins after the key date (with the law's grade).
std::vector<std::string> dataHints(const OverviewResident& r);

}  // namespace kelmora::care
