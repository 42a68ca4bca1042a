// The care-level rules without tables: the suite's grade proposals, the codes, and what
// § 140 SGB XI says beside them.

#include <gtest/gtest.h>

#include "care/grade_mapping.h"
#include "care/law_check.h"
#include "core/calendar.h"

namespace kelmora::care {
namespace {

// Proposals per level and flag. Only the exact codes 0–3 and 3H map to a grade, and "unbest." is
// echoed back unchanged.
TEST(GradeMapping, TransitionRule) {
    struct Case {
        const char* level;
        bool eak;
        const char* grade;
    };
    const Case cases[] = {
        {"0", false, "G1"},
        {"0", true, "G2"},
        {"1", false, "G2"},
        {"1", true, "G3"},
        {"2", false, "G3"},
        {"2", true, "G4"},
        {"3", false, "G4"},
        {"3", true, "G5"},
        {"3H", false, "G5"},
        {"3H", true, "G5"},
        {"unbest.", false, "unbest."},
        {"3h", false, ""},
        {"3 ", true, ""},
        {"G2", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(proposeGrade(c.level, c.eak), c.grade) << c.level << c.eak;
}

// isCareLevel matches exactly, so "3h" fails. levelIgnoringCase upper-cases but rejects anything
// else unknown, including a trailing blank.
TEST(GradeMapping, KnownLevelsAndTheirReadingIgnoringCase) {
    EXPECT_TRUE(isCareLevel("3H"));
    EXPECT_FALSE(isCareLevel("3h"));
    EXPECT_FALSE(isCareLevel(""));
    EXPECT_EQ(levelIgnoringCase("3h"), "3H");
    EXPECT_EQ(levelIgnoringCase("3 "), "");
    EXPECT_EQ(levelIgnoringCase("x"), "");
    EXPECT_EQ(gradeInWords("G2"), "Pflegegrad 2");
}

// § 140 Abs. 2 SGB XI beside the suite's proposal: level 0 without limited everyday
// competence gives no grade by law; codes are read exactly, once, by care_codes.
TEST(GradeMapping, TheLawAndTheCodes) {
    // byLaw holds the grade § 140 gives, and an empty string stands for no grade.
    struct Case {
        const char* level;
        bool eak;
        const char* byLaw;
    };
    const Case cases[] = {
        {"0", false, ""},    {"0", true, "G2"},  {"1", false, "G2"},     {"1", true, "G3"},
        {"2", false, "G3"},  {"2", true, "G4"},  {"3", false, "G4"},     {"3", true, "G5"},
        {"3H", false, "G5"}, {"3H", true, "G5"}, {"unbest.", false, ""}, {"unbest.", true, "G2"},
        {"3h", true, ""},    {"", true, ""},
    };
    // The law departs from the proposal in two places: level 0 without the flag gives no grade
    // instead of G1, and "unbest." with the flag gives G2 instead of passing through. Unknown text
    // stays empty even with the flag.
    for (const auto& c : cases) EXPECT_EQ(gradeByLaw(c.level, c.eak), c.byLaw) << c.level << c.eak;
    // G1 and G5 are the bounds of the accepted range.
    for (const char* grade : {"G1", "G5"}) EXPECT_TRUE(isCareGrade(grade)) << grade;
    // Grades outside G1–G5, lower case, a trailing blank, a bare G or empty text are all refused.
    for (const char* notAGrade : {"G0", "G6", "g1", "G1 ", "G", ""})
        EXPECT_FALSE(isCareGrade(notAGrade)) << notAGrade;
    // Each grade and each level survives a round trip through its code, so codeOf and the readers
    // stay inverse.
    for (CareGrade grade : kAllCareGrades) EXPECT_EQ(careGradeOf(codeOf(grade)), grade);
    for (CareLevel level : kAllCareLevels) EXPECT_EQ(careLevelOf(codeOf(level)), level);
}

// The law uses the status on 31.12.2016, whatever the key date. For key 30.06.2016, level 3 is
// valid on the key date and proposes G4, but the level 2 valid on 31.12.2016 gives G3 by law,
// hence the difference.
TEST(LawCheck, TheStatusOfTheLastDayOf2016DecidesWhateverTheKeyDate) {
    auto day = [](int d, int m, int y) { return std::optional<std::int32_t>(dayNumber(y, m, d)); };
    // 31.12.3000 marks an open end.
    const std::optional<std::int32_t> open = day(31, 12, 3000);
    const std::int32_t jan1 = dayNumber(2017, 1, 1);
    // OverviewResident is built from the records, the flag, the key day, the level and two grades;
    // the later grade is the one to be written. When it is empty, the texts say "es wird kein
    // Pflegegrad geschrieben". difference is nullopt when the law and the written grade agree.
    struct Case {
        const char* what;
        OverviewResident r;
        std::optional<std::string> difference;
        std::vector<std::string> hints;
    };
    const Case cases[] = {
        {"law and mapping agree",
         {{{"2", day(1, 1, 2015), open}}, EakFlag::Set, jan1, "2", "G4", "G4"},
         std::nullopt,
         {}},
        {"level 0 without EAK: no grade by law",
         {{{"0", day(1, 1, 2015), open}}, EakFlag::NotSet, jan1, "0", "G1", "G1"},
         "am 31.12.2016 Pflegestufe 0 ohne erheblich eingeschränkte Alltagskompetenz: nach § 140 "
         "Abs. 2 SGB XI kein Pflegegrad, vorgeschlagen ist Pflegegrad 1.",
         {}},
        {"EAK without a level, no grade chosen",
         {{}, EakFlag::Set, jan1, "unbest.", "unbest.", ""},
         "am 31.12.2016 keine gültige Pflegestufe mit erheblich eingeschränkter "
         "Alltagskompetenz: nach § 140 Abs. 2 SGB XI Pflegegrad 2, es wird kein Pflegegrad "
         "geschrieben.",
         {}},
        {"the user chose another grade",
         {{{"1", day(1, 1, 2015), open}}, EakFlag::NotSet, jan1, "1", "G2", "G4"},
         "am 31.12.2016 Pflegestufe 1 ohne erheblich eingeschränkte Alltagskompetenz: nach § 140 "
         "Abs. 2 SGB XI Pflegegrad 2, gewählt ist Pflegegrad 4.",
         {}},
        {"a level raised on the key date: the law keeps the old one",
         {{{"1", day(1, 1, 2015), day(31, 12, 2016)}, {"2", day(1, 1, 2017), open}},
          EakFlag::NotSet,
          jan1,
          "2",
          "G3",
          "G3"},
         "am 31.12.2016 Pflegestufe 1 ohne erheblich eingeschränkte Alltagskompetenz: nach § 140 "
         "Abs. 2 SGB XI Pflegegrad 2, vorgeschlagen ist Pflegegrad 3.",
         {"Die Pflegestufe 2 beginnt am Stichtag 01.01.2017: dieser Datensatz wird selbst zum "
          "Pflegegrad (er kann nicht am Tag vor seinem Beginn enden)."}},
        {"a key date before 2017: the later status does not count",
         {{{"3", day(1, 1, 2015), day(30, 9, 2016)}, {"2", day(1, 10, 2016), open}},
          EakFlag::NotSet,
          dayNumber(2016, 6, 30),
          "3",
          "G4",
          "G4"},
         "am 31.12.2016 Pflegestufe 2 ohne erheblich eingeschränkte Alltagskompetenz: nach § 140 "
         "Abs. 2 SGB XI Pflegegrad 3, vorgeschlagen ist Pflegegrad 4.",
         {"Die Pflegestufe 2 ab 01.10.2016 bleibt neben dem neuen Pflegegrad gültig; nach § 140 "
          "Abs. 2 SGB XI entspräche sie Pflegegrad 3."}},
        {"a level that began in 2017 before the key date",
         {{{"2", day(1, 2, 2017), open}}, EakFlag::NotSet, dayNumber(2017, 3, 1), "2", "G3", "G3"},
         "am 31.12.2016 keine gültige Pflegestufe ohne erheblich eingeschränkte "
         "Alltagskompetenz: nach § 140 Abs. 2 SGB XI kein Pflegegrad, vorgeschlagen ist "
         "Pflegegrad 3.",
         {"Die Pflegestufe 2 beginnt am 01.02.2017, nach dem 31.12.2016: nach § 140 Abs. 2 SGB XI "
          "zählt der Stand vom 31.12.2016."}},
        {"several levels valid, the later one decides",
         {{{"3H", day(1, 1, 2016), open}, {"1", day(1, 6, 2016), open}},
          EakFlag::NotSet,
          jan1,
          "1",
          "G2",
          "G2"},
         std::nullopt,
         {"2 Pflegestufen sind am 01.01.2017 gültig; maßgeblich ist die zuletzt begonnene (PS1). "
          "Bitte den Pflegegrad prüfen."}},
        {"an unrecorded EAK flag that would change the grade",
         {{{"1", day(1, 1, 2015), open}}, EakFlag::Unrecorded, jan1, "1", "G2", "G2"},
         std::nullopt,
         {"Zur Alltagskompetenz ist nichts eingetragen (GP_BTRSTAMM2.DB, Check2): gerechnet wird "
          "ohne erheblich eingeschränkte Alltagskompetenz; mit ihr gäbe § 140 Abs. 2 SGB XI "
          "Pflegegrad 3 statt Pflegegrad 2."}},
        {"an unrecorded EAK flag that changes nothing (3H)",
         {{{"3H", day(1, 1, 2015), open}}, EakFlag::Unrecorded, jan1, "3H", "G5", "G5"},
         std::nullopt,
         {}},
        {"a stored value the mapping does not know",
         {{{"3h", day(1, 1, 2015), open}}, EakFlag::NotSet, jan1, "3h", "", ""},
         "am 31.12.2016 Pflegestufe 3H ohne erheblich eingeschränkte Alltagskompetenz: nach § 140 "
         "Abs. 2 SGB XI Pflegegrad 5, es wird kein Pflegegrad geschrieben.",
         {"Die gespeicherte Pflegestufe \"3h\" ist kein gültiger Wert; als Pflegestufe 3H gelesen "
          "gäbe § 140 Abs. 2 SGB XI Pflegegrad 5. Bitte einen Pflegegrad wählen."}},
        {"a grade already written is not another level",
         {{{"1", day(1, 1, 2016), day(31, 12, 2016)}, {"G2", day(1, 1, 2017), open}},
          EakFlag::NotSet,
          jan1,
          "1",
          "G2",
          "G2"},
         std::nullopt,
         {}},
    };
    // lawDifference and dataHints are checked separately. One case can carry a difference and
    // hints together, e.g. a level raised on the key date yields both.
    for (const auto& c : cases) {
        EXPECT_EQ(lawDifference(c.r), c.difference) << c.what;
        EXPECT_EQ(dataHints(c.r), c.hints) << c.what;
    }
    // Level 3 with the flag gives G5, and level 0 without it gives no grade.
    EXPECT_EQ(gradeByLaw("3", true), "G5");
    EXPECT_EQ(gradeByLaw("0", false), "");
}

}  // namespace
}  // namespace kelmora::care
