// The resident overview of the care-level conversion and the run through it: who a client's
// tables list, the marks and grades a user sets, the hints per row, the Prüfliste, and what a
// run writes and logs.

#include <gtest/gtest.h>

#include "app/care_overview.h"
#include "care/grade_mapping.h"
#include "core/calendar.h"
#include "core/feedback.h"
#include "data/suite_tables.h"
#include "support/disk.h"
#include "support/recorder.h"
#include "support/suite_fixture.h"

namespace kelmora::app {
namespace {

using namespace care;
using test::Recorder;

// Fixture building one client with nine residents. Each is numbered 1..9 in creation order, and
// the level, stay and EAK rows below refer to them by that number. Two stations, overlapping and
// out-of-range level records, and stays are chosen so that every path through the overview occurs
// at least once on the key date 01.01.2017.
class CareConversionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Only these five tables exist, so the overview and the run read from and write to these
        // alone.
        fx_.create({"GP_BTRStamm.DB", "GP_BTRSTAMM2.DB", "GP_PSTUFEN.DB", "GP_STATIONEN.DB",
                    "GP_EAZeiten.DB"});
        // Station rows give each resident's STATION number its name: residents with station "1"
        // are listed under ROSE and those with "2" under ahorn.
        fx_.add("GP_STATIONEN.DB", {{"KBZ", "ROSE"}});   // INR 1
        fx_.add("GP_STATIONEN.DB", {{"KBZ", "ahorn"}});  // INR 2
        // INTNR 1..9
        resident("Anna", "1", "J", "01.03.2015", "");    // present, level 2, EAK
        resident("Bernd", "1", "N", "01.03.2015", "");   // inactive
        resident("Carla", "2", "J", "02.01.2017", "");   // enters the day after
        resident("Dora", "2", "J", "01.01.2010", "");    // no valid level
        resident("Emil", "1", "J", "01.01.2010", "");    // already G2
        resident("Frida", "", "J", "01.01.2010", "");    // two valid records, no station
        resident("Gustav", "2", "J", "", "01.01.2017");  // leaves on the key date; level ends on it
        resident("Hilde", "1", "J", "01.01.2010", "31.12.2016");  // left; history stay covers
        resident("Ida", "1", "J", "01.01.2010", "");              // level ends the day before
        // Hilde's only presence on the key date comes from this open stay from 01.12.2016, since
        // her Stamm exit date 31.12.2016 lies before it.
        fx_.add("GP_EAZeiten.DB", {{"BNR", "8"}, {"EDAT", "01.12.2016"}, {"ADAT", ""}});
        // Check2 True marks Anna as having considerably limited everyday competence (EAK), which
        // raises PS2 to G4 instead of G3.
        fx_.add("GP_BTRSTAMM2.DB", {{"BNR", "1"}, {"Check2", "True"}});
        // Gustav has an explicit False, unlike Frida, who has no row at all; her hint reports the
        // missing entry.
        fx_.add("GP_BTRSTAMM2.DB", {{"BNR", "7"}, {"Check2", "False"}});
        level(1, "2", "01.01.2016", "31.12.3000");
        level(2, "1", "01.01.2016", "31.12.3000");
        level(3, "1", "01.01.2016", "31.12.3000");
        level(5, "G2", "01.01.2016", "31.12.3000");
        // Frida's two records overlap on the key date. The PS1 record from 01.06.2016 began later,
        // so it decides, giving G2 without EAK.
        level(6, "3H", "01.01.2016", "31.12.3000");
        level(6, "1", "01.06.2016", "31.03.2017");
        // Gustav's PS0 ends exactly on the key date and still counts as valid then; without EAK it
        // yields the proposed G1.
        level(7, "0", "01.01.2014", "01.01.2017");
        level(8, "3", "01.01.2014", "31.12.3000");
        // Ida's record ends one day before the key date, so on it she has no valid level and her
        // row reads "unbest.".
        level(9, "1", "01.01.2014", "31.12.2016");
        level(1, "1", "01.02.2017", "31.12.3000");  // begins after the key date: untouched
    }
    // Adds one Stamm row. KBZ is the first three letters of the name, the first name is "V" plus
    // the name, the birth date is fixed, and "J" maps to AKTIV "True", anything else to "False".
    // Empty station and date strings are stored as given.
    void resident(const std::string& name, const std::string& station, const std::string& aktiv,
                  const std::string& entry, const std::string& exit) {
        ++count_;
        fx_.add("GP_BTRStamm.DB", {{"BNR", std::to_string(1000 + count_)},
                                   {"KBZ", name.substr(0, 3)},
                                   {"Name", name},
                                   {"Vorname", "V" + name},
                                   {"GebDat", "01.02.1930"},
                                   {"STATION", station},
                                   {"AKTIV", aktiv == "J" ? "True" : "False"},
                                   {"EDAT", entry},
                                   {"ADAT", exit}});
    }
    // Appends one care-level record for the resident with internal number bnr. Dates are German
    // dd.mm.yyyy strings, and 31.12.3000 serves as the open end.
    void level(int bnr, const std::string& ps, const std::string& von, const std::string& bis) {
        fx_.add("GP_PSTUFEN.DB",
                {{"BNR", std::to_string(bnr)}, {"PSTUFE", ps}, {"VON", von}, {"BIS", bis}});
    }
    // Walks the overview table from first to eof and renders each row as six "|"-terminated cells.
    // This leaves the cursor past the last row, so callers must position it again before reading
    // one row.
    std::vector<std::string> listed(CareOverview& c) {
        std::vector<std::string> out;
        auto& mt = c.table();
        for (mt.first(); !mt.eof(); mt.next()) {
            std::string row;
            for (const char* f : {"INTBNR", "BStationKBZ", "PStufe", "EAK", "PGrad", "Umstellen"})
                row += mt.text(f).value() + "|";
            out.push_back(row);
        }
        return out;
    }

    test::SuiteFixture fx_;
    // Number of residents added so far; it drives both the 1000+n Stamm BNR and the internal
    // number that later tests extend (Kurt, Jana and Lena become 10, Max 11).
    int count_ = 0;
};

// Bernd (inactive), Carla (enters after the key date) and Emil (already holds G2) are left out.
// The six remaining rows appear without station first, then ROSE, then ahorn, giving row indices 0
// Frida, 1 Anna, 2 Hilde, 3 Ida, 4 Dora, 5 Gustav.
TEST_F(CareConversionTest, OverviewListsPresentActiveResidentsWithoutGrade) {
    CareOverview c(fx_.session(), fx_.clientDir(), "01.01.2017");
    ASSERT_TRUE(c.load().isOk());
    EXPECT_EQ(listed(c), (std::vector<std::string>{
                             "6||1|N|G2|Y|",  // no station sorts first; the later record
                             "1|ROSE|2|Y|G4|Y|",
                             "8|ROSE|3|N|G4|Y|",  // present through the history stay
                             "9|ROSE|unbest.|N|unbest.|N|", "4|ahorn|unbest.|N|unbest.|N|",
                             "7|ahorn|0|N|G1|Y|",  // record ending on the key date counts
                         }));
    // Row 3 is Ida, whose level ended the day before, so the row counts as undetermined. Row 0
    // (Frida) has a grade and does not.
    EXPECT_TRUE(c.rowUndetermined(3));
    EXPECT_FALSE(c.rowUndetermined(0));
    // Frida's hint names both the tie on the key date and the missing EAK entry, with the grade
    // that EAK would give (PS1 to G3 instead of G2).
    EXPECT_EQ(c.rowHint(0),
              "2 Pflegestufen sind am 01.01.2017 gültig; maßgeblich ist die zuletzt begonnene "
              "(PS1). Bitte den Pflegegrad prüfen. Zur Alltagskompetenz ist nichts eingetragen "
              "(GP_BTRSTAMM2.DB, Check2): gerechnet wird ohne erheblich eingeschränkte "
              "Alltagskompetenz; mit ihr gäbe § 140 Abs. 2 SGB XI Pflegegrad 3 statt Pflegegrad "
              "2.");
    // Anna's level from 01.02.2017 on stays valid beside her new grade.
    EXPECT_EQ(c.rowHint(1),
              "Die Pflegestufe 1 ab 01.02.2017 bleibt neben dem neuen Pflegegrad gültig; nach "
              "§ 140 Abs. 2 SGB XI entspräche sie Pflegegrad 3.");
    // Row 5 is Gustav: PS0 without EAK gives no grade under the law, so the overview proposes G1.
    EXPECT_NE(c.rowHint(5).find("nach § 140 Abs. 2 SGB XI kein Pflegegrad, vorgeschlagen ist "
                                "Pflegegrad 1."),
              std::string::npos);  // Gustav: PS 0 without EAK
    EXPECT_NE(c.rowHint(3).find("Am Stichtag ist keine Pflegestufe gültig"), std::string::npos);
    // A held grade record is reported with the prefix PG, so Emil's stored "G2" comes back as
    // "PG2".
    EXPECT_EQ(c.conversion().careLevelOn(5, "01.01.2017"), "PG2");
    // Hilde's stays: the latest entry date is taken from the stay table, and she has more than one
    // stay.
    EXPECT_EQ(c.conversion().stays().latestEntryDate("8"), "01.12.2016");
    EXPECT_TRUE(c.conversion().stays().hasMoreThanOneStay("8"));
    // The stay lookup takes the number as text: "08" finds none of resident 8's stays, so the
    // resident counts as absent.
    EXPECT_FALSE(c.conversion().stays().presentOn("08", "01.01.2017"));

    // Load marks every row that has a grade with Y; inverting turns the mark on the row read here
    // to N.
    c.invertSelection();
    EXPECT_EQ(c.table().text("Umstellen").value(), "N");
    c.selectAll();
    // selectAll marks only rows with a grade, so Ida's "unbest." row stays N while Hilde's row 2
    // becomes Y.
    c.table().moveTo(3);  // "unbest.": no grade, so no mark
    EXPECT_EQ(c.table().text("Umstellen").value(), "N");
    c.table().moveTo(2);
    EXPECT_EQ(c.table().text("Umstellen").value(), "Y");
    c.selectNone();
    c.table().moveTo(1);
    EXPECT_EQ(c.table().text("Umstellen").value(), "N");
}

// The layout is copied from the suite definition with BIS removed, so the care-level query cannot
// be built. Loading has to fail with a message naming BIS rather than list Anna with an empty
// level.
TEST(CareOverview, AFailingCareLevelQueryStopsLoading) {
    // A care-level table without BIS: the query cannot be set, and loading must say so
    // rather than show every resident with an empty level.
    test::SuiteFixture fx;
    fx.create({"GP_BTRStamm.DB", "GP_EAZeiten.DB"});
    data::TableLayout levels = *data::findSuiteLayout("GP_PSTUFEN.DB");
    std::erase_if(levels.fields, [](const auto& f) { return f.name == "BIS"; });
    ASSERT_TRUE(data::createSuiteTable(test::disk(), fx.clientDir(), levels, "").isOk());
    fx.add("GP_BTRStamm.DB",
           {{"BNR", "1001"}, {"Name", "Anna"}, {"AKTIV", "J"}, {"EDAT", "01.01.2010"}});
    fx.add("GP_PSTUFEN.DB", {{"BNR", "1"}, {"PSTUFE", "2"}, {"VON", "01.01.2016"}});
    CareOverview c(fx.session(), fx.clientDir(), "01.01.2017");
    const Status s = c.load();
    ASSERT_FALSE(s.isOk());
    EXPECT_NE(s.message().find("BIS"), std::string::npos) << s.message();
}

// The user's edits go through edit, setText and post on a located row, the same path the grid
// uses. The run then converts only marked rows that carry a grade.
TEST_F(CareConversionTest, RunClosesOldLevelsWritesGradesAndLogsEveryResident) {
    CareOverview c(fx_.session(), fx_.clientDir(), "01.01.2017");
    ASSERT_TRUE(c.load().isOk());
    auto& mt = c.table();
    // The user picks G5 for Anna, excludes Gustav and includes the undetermined Ida.
    ASSERT_TRUE(mt.locate("INTBNR", {paradox::Value(1)}).value());
    ASSERT_TRUE(mt.edit().isOk() && mt.setText("PGrad", "G5").isOk() && mt.post().isOk());
    ASSERT_TRUE(mt.locate("INTBNR", {paradox::Value(7)}).value());
    ASSERT_TRUE(mt.edit().isOk() && mt.setText("Umstellen", "N").isOk() && mt.post().isOk());
    // Marking Ida does not make her convertible: she has no grade, so the run logs her as not
    // converted.
    ASSERT_TRUE(mt.locate("INTBNR", {paradox::Value(9)}).value());
    ASSERT_TRUE(mt.edit().isOk() && mt.setText("Umstellen", "Y").isOk() && mt.post().isOk());

    Recorder rec;
    // The recorder serves as both the log and the feedback sink. The date passed here is stamped
    // into each written record's Datum and is independent of the key date.
    auto result = c.run(rec, rec, "13.12.2026");
    ASSERT_TRUE(result.isOk());
    // Three residents are converted: Frida, Anna (with the user's G5) and Hilde. Ida and Dora lack
    // a valid level, and Gustav was unmarked.
    EXPECT_EQ(result.value(), 3);
    const std::string sep(90, '=');
    // Log lines follow the overview's row order, with one line per row, each carrying its reason,
    // framed by a 90-character separator and trailing blank lines.
    EXPECT_EQ(
        rec.lines,
        (std::vector<std::string>{
            sep, "Umstellung Pflegestufen in Pflegegrade gestartet.",
            "Btr #6 (Frida, VFrida) von PS1 nach PG2 umgestellt.",
            "Btr #1 (Anna, VAnna) von PS2 nach PG5 umgestellt.",
            "Btr #8 (Hilde, VHilde) von PS3 nach PG4 umgestellt.",
            "Btr #9 (Ida, VIda) nicht umgestellt (keine gültige Pflegestufe zum Stichtag).",
            "Btr #4 (Dora, VDora) nicht umgestellt (keine gültige Pflegestufe zum Stichtag).",
            "Btr #7 (Gustav, VGustav) auf Wunsch nicht umgestellt (BTR wurde nicht ausgewählt).",
            " ", "Umstellung erfolgreich für insgesamt 3 Betreute beendet.", sep, " ", " ", " "}));
    EXPECT_EQ(rec.messages, (std::vector<std::string>{"I:Umstellung erfolgreich beendet."}));
    // Progress counts the six overview rows, not the three conversions.
    EXPECT_EQ(rec.progressTotal, 6);
    EXPECT_EQ(rec.progressLast, 6);

    // Anna: the valid record ends the day before; the new grade runs from the key date.
    std::vector<std::map<std::string, std::string>> anna;
    // Rows come back in table order: the closed original, the untouched later record, and the
    // appended grade record.
    for (const auto& r : fx_.rows("GP_PSTUFEN.DB"))
        if (r.at("BNR") == "1") anna.push_back(r);
    ASSERT_EQ(anna.size(), 3u);
    // The record valid on the key date is closed on the day before (01.01.2017 minus one is
    // 31.12.2016), so it no longer overlaps the new grade.
    EXPECT_EQ(anna[0].at("BIS"), "31.12.2016");
    EXPECT_EQ(anna[1].at("VON"), "01.02.2017");  // starts after the key date: untouched
    EXPECT_EQ(anna[1].at("BIS"), "31.12.3000");
    EXPECT_EQ(anna[2].at("PSTUFE"), "G5");
    EXPECT_EQ(anna[2].at("VON"), "01.01.2017");
    EXPECT_EQ(anna[2].at("BIS"), "31.12.3000");
    EXPECT_EQ(anna[2].at("Datum"), "13.12.2026");
    // The new record carries the expected abbreviation KMV and the run date 13.12.2026.
    EXPECT_EQ(anna[2].at("Kuerzel"), "KMV");
    // Frida: both valid records end the day before.
    std::vector<std::string> fridaEnds;
    for (const auto& r : fx_.rows("GP_PSTUFEN.DB"))
        if (r.at("BNR") == "6") fridaEnds.push_back(r.at("PSTUFE") + ":" + r.at("BIS"));
    // Every record valid on the key date is closed, not just the deciding one, so Frida's 3H
    // record also ends on 31.12.2016.
    EXPECT_EQ(fridaEnds,
              (std::vector<std::string>{"3H:31.12.2016", "1:31.12.2016", "G2:31.12.3000"}));

    // A new load lists none of the converted residents.
    CareOverview again(fx_.session(), fx_.clientDir(), "01.01.2017");
    ASSERT_TRUE(again.load().isOk());
    std::vector<std::string> ids;
    for (const auto& row : listed(again)) ids.push_back(row.substr(0, row.find('|')));
    EXPECT_EQ(ids, (std::vector<std::string>{"9", "4", "7"}));
}

// Dora gains two records beginning on the same day, and Emil gains a later PS2 record beside his
// G2.
TEST_F(CareConversionTest, TheRecordThatBeganLastDecidesAndAHeldGradeIsNeverListedAgain) {
    level(4, "1", "01.01.2016", "31.12.3000");  // Dora: two records begin on one day,
    level(4, "3", "01.01.2016", "31.12.3000");  // the last in key order decides
    level(5, "2", "01.06.2016", "31.12.3000");  // Emil holds G2 beside a later level
    CareOverview c(fx_.session(), fx_.clientDir(), "01.01.2017");
    ASSERT_TRUE(c.load().isOk());
    // With equal start dates, the record last in key order decides, so Dora gets "3" and, without
    // EAK, grade G4.
    EXPECT_EQ(c.conversion().careLevelOn(4, "01.01.2017"), "3");
    // Emil's later PS2 record does not displace his grade: careLevelOn still reports PG2, and he
    // stays out of the list.
    EXPECT_EQ(c.conversion().careLevelOn(5, "01.01.2017"), "PG2");
    std::vector<std::string> ids;
    for (const auto& row : listed(c)) ids.push_back(row.substr(0, row.find('|')));
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "5"), 0);
    ASSERT_TRUE(c.table().locate("INTBNR", {paradox::Value(4)}).value());
    EXPECT_EQ(c.table().text("PGrad").value(), "G4");
}

// No run may leave a record that ends before it begins.
void expectNoInvertedRecord(test::SuiteFixture& fx) {
    for (const auto& r : fx.rows("GP_PSTUFEN.DB")) {
        const auto von = parseGermanDate(r.at("VON"));
        const auto bis = parseGermanDate(r.at("BIS"));
        if (von && bis) {
            EXPECT_LE(*von, *bis) << r.at("BNR") << " " << r.at("PSTUFE");
        }
    }
}

// Ida's new PS2 record begins on the key date, so on that date it is her valid level, giving G3
// without EAK.
TEST_F(CareConversionTest, ALevelThatBeginsOnTheKeyDateBecomesTheGradeRecordItself) {
    // Ida: PS 1 until 31.12.2016, then PS 2 from the key date.
    level(9, "2", "01.01.2017", "31.03.2017");
    CareOverview c(fx_.session(), fx_.clientDir(), "01.01.2017");
    ASSERT_TRUE(c.load().isOk());
    ASSERT_TRUE(c.table().locate("INTBNR", {paradox::Value(9)}).value());
    EXPECT_EQ(c.table().text("PGrad").value(), "G3");
    EXPECT_NE(c.rowHint(c.table().position()).find("beginnt am Stichtag 01.01.2017"),
              std::string::npos);
    Recorder rec;
    // Closing this record on 31.12.2016 would end it before it begins. The run instead rewrites it
    // into the G3 record from the key date with an open end, and the older PS1 record keeps its
    // empty Kuerzel and Datum.
    ASSERT_TRUE(c.run(rec, rec, "13.12.2026").isOk());
    std::vector<std::string> ida;
    for (const auto& r : fx_.rows("GP_PSTUFEN.DB"))
        if (r.at("BNR") == "9")
            ida.push_back(r.at("PSTUFE") + " " + r.at("VON") + "-" + r.at("BIS") + " " +
                          r.at("Kuerzel") + " " + r.at("Datum"));
    EXPECT_EQ(ida, (std::vector<std::string>{"1 01.01.2014-31.12.2016  ",
                                             "G3 01.01.2017-31.12.3000 KMV 13.12.2026"}));
    const std::string line =
        "Btr #9 (Ida, VIda) von PS2 nach PG3 umgestellt (die Pflegestufe beginnt am Stichtag "
        "01.01.2017 und wurde selbst zum Pflegegrad).";
    EXPECT_NE(std::find(rec.lines.begin(), rec.lines.end(), line), rec.lines.end());
    // runNotes collects only the special log lines, here the single note about the level that
    // became the grade.
    EXPECT_EQ(c.conversion().runNotes(), std::vector<std::string>{line});
    expectNoInvertedRecord(fx_);
}

// Kurt becomes resident 10 with a level record whose value is blank, and Dora gets "3h", which the
// mapping rejects even though "3H" is accepted for Frida.
TEST_F(CareConversionTest, RowsWithoutAValidLevelAreUnmarkedUntilTheUserChoosesAGrade) {
    level(4, "3h", "01.01.2010", "31.12.3000");    // Dora: a value the mapping does not know
    resident("Kurt", "2", "J", "01.01.2010", "");  // 10: a valid record with a blank level
    level(10, "", "01.01.2010", "31.12.3000");
    CareOverview c(fx_.session(), fx_.clientDir(), "01.01.2017");
    ASSERT_TRUE(c.load().isOk());
    // Locates a resident by internal number and returns its row index. The EXPECT reports a
    // missing row without stopping the test.
    auto row = [&](int resident) {
        EXPECT_TRUE(c.table().locate("INTBNR", {paradox::Value(resident)}).value());
        return c.table().position();
    };
    // Renders PStufe, PGrad and the mark for one resident, adding "rot" when the row counts as
    // undetermined.
    auto cells = [&](int resident) {
        const int at = row(resident);
        c.table().moveTo(at);
        return c.table().text("PStufe").value() + "|" + c.table().text("PGrad").value() + "|" +
               c.table().text("Umstellen").value() + "|" + (c.rowUndetermined(at) ? "rot" : "");
    };
    // An unknown value is shown as stored, with no grade and no mark; Ida's missing level shows
    // "unbest." in both cells.
    EXPECT_EQ(cells(4), "3h||N|rot");
    EXPECT_EQ(cells(10), "||N|rot");
    EXPECT_EQ(cells(9), "unbest.|unbest.|N|rot");
    EXPECT_EQ(cells(1), "2|G4|Y|");
    EXPECT_NE(c.rowHint(row(4)).find("\"3h\" ist kein gültiger Wert"), std::string::npos);
    EXPECT_NE(c.rowHint(row(10)).find("Pflegestufe ist leer"), std::string::npos);

    // Marks follow grades: no menu entry, no click marks a row without a grade.
    const int before = c.residentsToConvert();
    c.selectAll();
    EXPECT_EQ(cells(4), "3h||N|rot");
    c.selectNone();
    c.invertSelection();
    EXPECT_EQ(cells(10), "||N|rot");
    EXPECT_EQ(cells(9), "unbest.|unbest.|N|rot");
    EXPECT_EQ(c.residentsToConvert(), before);
    // setMarked refuses to mark a row without a grade and returns false. chooseGrade rejects "G7",
    // which is not a grade, but accepts G5.
    EXPECT_FALSE(c.setMarked(row(4), true));
    EXPECT_FALSE(c.chooseGrade(row(4), "G7"));
    EXPECT_TRUE(c.chooseGrade(row(4), "G5"));
    // Choosing a grade also marks the row, yet the row stays flagged "rot" because its level is
    // still not valid.
    EXPECT_EQ(cells(4), "3h|G5|Y|rot");
    EXPECT_EQ(c.residentsToConvert(), before + 1);
    // Unmarking and re-marking succeed once the row has a grade, and the count follows each
    // change.
    EXPECT_TRUE(c.setMarked(row(4), false));
    EXPECT_EQ(c.residentsToConvert(), before);
    EXPECT_TRUE(c.setMarked(row(4), true));
}

// Dora has EAK but no level. Anna gets two extra "3h" records starting on the same day as her PS2,
// and Jana, resident 10, gets "3h" only.
TEST_F(CareConversionTest, AGradeChosenForAResidentWithoutALevelIsWritten) {
    fx_.add("GP_BTRSTAMM2.DB", {{"BNR", "4"}, {"Check2", "True"}});  // Dora: EAK, no level
    level(2, "3h", "01.01.2016", "31.12.3000");
    resident("Jana", "2", "J", "01.01.2010", "");  // 10: "3h" as well, left unmarked
    level(10, "3h", "01.01.2016", "31.12.3000");
    level(2, "3h", "01.01.2016", "31.12.3000");
    CareOverview c(fx_.session(), fx_.clientDir(), "01.01.2017");
    ASSERT_TRUE(c.load().isOk());
    // After selectNone, only the grade chosen for Dora is marked, so exactly one resident
    // converts.
    c.selectNone();
    ASSERT_TRUE(c.table().locate("INTBNR", {paradox::Value(4)}).value());
    ASSERT_TRUE(c.chooseGrade(c.table().position(), "G2"));
    EXPECT_EQ(c.residentsToConvert(), 1);
    Recorder rec;
    ASSERT_EQ(c.run(rec, rec, "13.12.2026").value(), 1);
    std::vector<std::string> dora;
    for (const auto& r : fx_.rows("GP_PSTUFEN.DB"))
        if (r.at("BNR") == "4")
            dora.push_back(r.at("PSTUFE") + " " + r.at("VON") + "-" + r.at("BIS"));
    // With nothing to close, Dora gets just the new G2 record from the key date with an open end.
    EXPECT_EQ(dora, std::vector<std::string>{"G2 01.01.2017-31.12.3000"});
    auto logged = [&](const std::string& line) {
        return std::find(rec.lines.begin(), rec.lines.end(), line) != rec.lines.end();
    };
    // The log spells out that no level was ended, and it shows the missing level as "unbest."
    // after the prefix PS.
    EXPECT_TRUE(
        logged("Btr #4 (Dora, VDora) von PSunbest. nach PG2 umgestellt (keine "
               "Pflegestufe zu beenden; Pflegegrad 2 ab 01.01.2017 eingetragen)."));
    EXPECT_TRUE(
        logged("Btr #9 (Ida, VIda) nicht umgestellt (keine gültige Pflegestufe zum "
               "Stichtag)."));
    EXPECT_TRUE(
        logged("Btr #10 (Jana, VJana) nicht umgestellt (die Pflegestufe \"3h\" ist kein "
               "gültiger Wert)."));
    EXPECT_TRUE(
        logged("Btr #1 (Anna, VAnna) auf Wunsch nicht umgestellt (BTR wurde nicht "
               "ausgewählt)."));
}

// Dora gains EAK, which gives her a statutory grade although she has no level. The checklist
// judges the law by the state on 31.12.2016 and lists who is left out of the overview.
TEST_F(CareConversionTest, ThePruefListeNamesWhomToCheckAndWhoIsLeftOut) {
    fx_.add("GP_BTRSTAMM2.DB", {{"BNR", "4"}, {"Check2", "True"}});  // Dora: EAK, no level
    CareOverview c(fx_.session(), fx_.clientDir(), "01.01.2017");
    ASSERT_TRUE(c.load().isOk());
    // The client number only appears in the header line.
    auto lines = c.lawCheckLines("9999");
    ASSERT_TRUE(lines.isOk()) << lines.status().message();
    auto has = [&](const std::string& line) {
        return std::find(lines.value().begin(), lines.value().end(), line) != lines.value().end();
    };
    EXPECT_EQ(lines.value()[0],
              "Prüfliste zur Umstellung für Mandant 9999 zum Stichtag 01.01.2017");
    // Gustav's level on 31.12.2016 is PS0 without EAK: the law gives no grade, yet the overview
    // proposes G1, so he is listed as a deviation.
    EXPECT_TRUE(
        has("  (1007) Gustav, VGustav: am 31.12.2016 Pflegestufe 0 ohne erheblich "
            "eingeschränkte Alltagskompetenz: nach § 140 Abs. 2 SGB XI kein Pflegegrad, "
            "vorgeschlagen ist Pflegegrad 1."));
    EXPECT_TRUE(
        has("  (1004) Dora, VDora: am 31.12.2016 keine gültige Pflegestufe mit erheblich "
            "eingeschränkter Alltagskompetenz: nach § 140 Abs. 2 SGB XI Pflegegrad 2, es "
            "wird kein Pflegegrad geschrieben."));
    // Ida's level ended on 31.12.2016: the law converts it all the same.
    EXPECT_TRUE(
        has("  (1009) Ida, VIda: am 31.12.2016 Pflegestufe 1 ohne erheblich "
            "eingeschränkte Alltagskompetenz: nach § 140 Abs. 2 SGB XI Pflegegrad 2, es "
            "wird kein Pflegegrad geschrieben."));
    // The three deviations are Gustav, Dora and Ida.
    EXPECT_TRUE(has("Abweichungen von § 140 Abs. 2 SGB XI (Stand 31.12.2016) (3 Betreute):"));
    // Sections count residents, not findings: Frida has two.
    EXPECT_TRUE(has("Zu prüfende Daten (4 Betreute):"));
    EXPECT_TRUE(has("  (1004) Dora, VDora: keine gültige Pflegestufe am Stichtag"));
    // Left out of the overview, each with its reason; the inactive resident who is present
    // apart from those who left.
    EXPECT_TRUE(has("Nicht aktiv, am Stichtag aber anwesend (1 Betreute):"));
    // Bernd is inactive but present on the key date, so he is listed apart from the absent
    // residents with the grade the law gives him (PS1 to G2).
    EXPECT_TRUE(
        has("  (1002) Bernd, VBernd: nicht aktiv, am Stichtag anwesend; nach § 140 Abs. 2 "
            "SGB XI Pflegegrad 2"));
    EXPECT_TRUE(has("  (1003) Carla, VCarla: am Stichtag nicht anwesend"));
    EXPECT_TRUE(has("  (1005) Emil, VEmil: hat bereits den Pflegegrad 2"));
    // Carla and Emil form this section; Bernd sits in his own section above.
    EXPECT_TRUE(has("Nicht in der Übersicht (2 Betreute):"));
    // The counts agree with the overview.
    EXPECT_EQ(lines.value().back(),
              "6 Betreute in der Übersicht, davon 4 zur Umstellung "
              "ausgewählt; 3 Betreute nicht in der Übersicht.");
}

// Emil's PS3 ends in 2015, so on 31.12.2016 he has only G2 and nothing to transition. Lena drops
// from PS3 to G2 at the turn of the year, and Max leaves in February 2017.
TEST_F(CareConversionTest, ThePruefListeAtOtherKeyDatesAndGradesBelowTheTransition) {
    level(5, "3", "01.01.2010", "31.12.2015");     // Emil: PS 3 until 2015 only, then G2
    resident("Lena", "1", "J", "01.01.2010", "");  // 10: PS 3 on 31.12.2016, G2 since 2017
    level(10, "3", "01.01.2010", "31.12.2016");
    level(10, "G2", "01.01.2017", "31.12.3000");
    resident("Max", "1", "J", "01.01.2010", "15.02.2017");  // 11: leaves in February 2017
    level(11, "2", "01.01.2010", "31.12.3000");
    // Builds a fresh overview per key date and returns its checklist, or an empty list when
    // loading or listing fails.
    auto linesAt = [&](const std::string& keyDate) {
        CareOverview c(fx_.session(), fx_.clientDir(), keyDate);
        EXPECT_TRUE(c.load().isOk());
        auto lines = c.lawCheckLines("9999");
        EXPECT_TRUE(lines.isOk());
        return lines.isOk() ? lines.value() : std::vector<std::string>();
    };
    auto has = [](const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    const auto jan = linesAt("01.01.2017");
    // Lena's G2 lies below the transition grade G4 that PS3 without EAK gives, and §140 Abs. 3
    // keeps that transition grade.
    EXPECT_TRUE(
        has(jan, "Pflegegrad unter dem Überleitungsgrad (§ 140 Abs. 3 SGB XI) (1 Betreute):"));
    EXPECT_TRUE(has(jan,
                    "  (1010) Lena, VLena: hat Pflegegrad 2, am 31.12.2016 Pflegestufe 3 "
                    "ohne erheblich eingeschränkte Alltagskompetenz: der Überleitungsgrad "
                    "Pflegegrad 4 bleibt nach § 140 Abs. 3 SGB XI erhalten"));
    // At the key date 01.01.2017, nobody can be present on that date and absent on the key date,
    // so the section is not printed.
    EXPECT_FALSE(has(jan, "Am 01.01.2017 anwesend, am Stichtag nicht (0 Betreute):"));

    const auto march = linesAt("01.03.2017");
    // In March, two residents who were present on 01.01.2017 have left by the key date, among them
    // Max with the G3 that his PS2 gives.
    EXPECT_TRUE(has(march, "Am 01.01.2017 anwesend, am Stichtag nicht (2 Betreute):"));
    EXPECT_TRUE(has(march,
                    "  (1011) Max, VMax: am Stichtag nicht mehr anwesend; nach § 140 Abs. 2 "
                    "SGB XI Pflegegrad 3 ab 01.01.2017, die Umstellung zum Stichtag erfasst "
                    "den Betreuten nicht"));
    EXPECT_TRUE(has(march,
                    "Der Stichtag ist nicht der 01.01.2017: nach § 140 Abs. 2 SGB XI gilt "
                    "die Überleitung zum 01.01.2017 mit dem Stand vom 31.12.2016; diese "
                    "Liste urteilt nach dem Stand vom 31.12.2016."));

    // Before 01.01.2017, grades do not yet exist, so the warning comes right after the header
    // line.
    const auto june = linesAt("30.06.2016");
    EXPECT_EQ(june[1],
              "Warnung: Pflegegrade gibt es erst ab dem 01.01.2017. Zum Stichtag "
              "30.06.2016 gälten die Pflegegrade schon vor ihrer Einführung; bitte den "
              "Stichtag 01.01.2017 wählen.");
    // Ida still holds PS 1 on the key date; the law judges 31.12.2016 as well, and agrees.
    for (const auto& line : june)
        EXPECT_EQ(line.find("(1009) Ida, VIda: am 31.12.2016"), std::string::npos);
}

// With no tables at all, loading succeeds with an empty overview, and a run still writes its
// frame. The summary is fifth from the end, before the separator and three blank lines.
TEST(CareConversionMissingTables, EmptyOverviewWithoutResidentsAndNoLevelsWithoutTheTable) {
    test::SuiteFixture fx;
    CareOverview none(fx.session(), fx.clientDir(), "01.01.2017");
    ASSERT_TRUE(none.load().isOk());
    EXPECT_EQ(none.table().recordCount(), 0u);
    Recorder rec;
    EXPECT_EQ(none.run(rec, rec, "13.12.2026").value(), 0);
    EXPECT_EQ(rec.lines[rec.lines.size() - 5],
              "Umstellung erfolgreich für insgesamt 0 Betreute beendet.");

    // Only the Stamm table exists and holds a resident without BNR or dates. With no level table,
    // the row has an empty level and grade and is therefore not marked, so the run converts
    // nobody.
    fx.create({"GP_BTRStamm.DB"});
    fx.add("GP_BTRStamm.DB", {{"Name", "Ohne"}, {"AKTIV", "True"}});
    CareOverview noLevels(fx.session(), fx.clientDir(), "01.01.2017");
    ASSERT_TRUE(noLevels.load().isOk());
    ASSERT_EQ(noLevels.table().recordCount(), 1u);
    EXPECT_EQ(noLevels.table().text("PStufe").value(), "");
    EXPECT_EQ(noLevels.table().text("PGrad").value(), "");
    EXPECT_EQ(noLevels.table().text("Umstellen").value(), "N");  // no grade, no mark
    Recorder rec2;
    EXPECT_EQ(noLevels.run(rec2, rec2, "13.12.2026").value(), 0);
}

}  // namespace
}  // namespace kelmora::app
