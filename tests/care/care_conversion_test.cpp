// The residents' care-level conversion: grade proposals, presence, the overview a client
// yields, and what a run writes and logs.

#include <gtest/gtest.h>

#include "care/care_conversion.h"
#include "care/grade_mapping.h"
#include "care/law_check.h"
#include "core/calendar.h"
#include "core/feedback.h"
#include "demo/suite_layouts.h"
#include "support/recorder.h"
#include "support/suite_fixture.h"

namespace kelmora::care {
namespace {

// Each case maps a stored level and the limited-everyday-competence flag to the suite's proposal.
// Level 0 still yields G1 without the flag, 3H yields G5 either way, and "unbest." passes through
// unchanged. Any other text yields an empty proposal, so lower case ("3h"), a trailing blank or a
// grade code ("G2") is not read as a level here.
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
    // The level and flag are streamed so a failing row can be told apart from its neighbours.
    for (const auto& c : cases)
        EXPECT_EQ(proposeGrade(c.level, c.eak), c.grade) << c.level << c.eak;
}

// lawHints takes level, flag, proposal, the resident's level records and the key day. It returns
// German hint texts, and an empty vector means law and proposal agree and the records raise no
// doubt.
TEST(LawCheck, TheStatutoryTransitionBesideTheProposal) {
    const std::int32_t key = dayNumber(2017, 1, 1);
    // The lambda takes day, month, year in German order and passes them to dayNumber as year,
    // month, day.
    auto day = [](int d, int m, int y) { return std::optional<std::int32_t>(dayNumber(y, m, d)); };
    // Records ending on 31.12.3000 serve as open-ended throughout these cases.
    const std::optional<std::int32_t> open = day(31, 12, 3000);
    struct Case {
        const char* level;
        bool eak;
        const char* proposed;
        std::vector<LevelRecord> records;
        std::int32_t keyDay;
        std::vector<std::string> hints;
    };
    const Case cases[] = {
        {"2", true, "G4", {{"2", day(1, 1, 2015), open}}, key, {}},  // law and mapping agree
        {"3H", false, "G5", {}, key, {}},
        {"0",
         false,
         "G1",
         {},
         key,
         {"Pflegestufe 0 ohne eingeschränkte(r) Alltagskompetenz: nach §140 SGB XI kein "
          "Pflegegrad, vorgeschlagen ist G1."}},
        {"unbest.",
         true,
         "unbest.",
         {},
         key,
         {"Keine gültige Pflegestufe mit eingeschränkte(r) Alltagskompetenz: nach §140 SGB XI "
          "Pflegegrad G2, vorgeschlagen ist kein Pflegegrad."}},
        {"1",
         false,
         "G4",
         {},
         key,  // the user chose another grade
         {"Pflegestufe 1 ohne eingeschränkte(r) Alltagskompetenz: nach §140 SGB XI Pflegegrad "
          "G2, vorgeschlagen ist G4."}},
        {"2",
         false,
         "G3",
         {{"2", day(1, 2, 2017), open}},
         dayNumber(2017, 3, 1),
         {"Die Pflegestufe 2 beginnt am 01.02.2017, nach dem 31.12.2016: für die Überleitung "
          "zählt der Stand vom 31.12.2016."}},
        {"1",
         false,
         "G2",
         {{"3H", day(1, 1, 2016), open}, {"1", day(1, 6, 2016), open}},
         key,
         {"2 Pflegestufen sind am 01.01.2017 gültig; vorgeschlagen ist die zuletzt begonnene "
          "(PS1). Bitte den Pflegegrad prüfen."}},
        {"1",
         false,
         "G2",
         {{"1", day(1, 1, 2016), open}, {"2", day(1, 3, 2017), open}},
         key,
         {"Die Pflegestufe 2 ab 01.03.2017 bleibt neben dem neuen Pflegegrad gültig."}},
        // A grade already written from the key date on is not another valid level.
        {"1",
         false,
         "G2",
         {{"1", day(1, 1, 2016), day(31, 12, 2016)}, {"G2", day(1, 1, 2017), open}},
         key,
         {}},
    };
    // A mismatch reports level, flag and proposal, since several cases share a level.
    for (const auto& c : cases)
        EXPECT_EQ(lawHints(c.level, c.eak, c.proposed, c.records, c.keyDay), c.hints)
            << c.level << " " << c.eak << " " << c.proposed;
    // gradeByLaw differs from proposeGrade for level 0 without the flag: the law gives no grade
    // (empty) where the proposal is G1.
    EXPECT_EQ(gradeByLaw("3", true), "G5");
    EXPECT_EQ(gradeByLaw("0", false), "");
}

using test::Recorder;

// The fixture builds one client with nine residents whose records each exercise one inclusion or
// exclusion rule on the key date 01.01.2017.
class CareConversionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each test starts from these five empty tables, and rows are appended in the order
        // written below.
        fx_.create({"GP_BTRStamm.DB", "GP_BTRSTAMM2.DB", "GP_PSTUFEN.DB", "GP_STATIONEN.DB",
                    "GP_EAZeiten.DB"});
        // Stations get INR 1 and 2 in insertion order. The lower-case "ahorn" shows that the code
        // is listed as stored.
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
        // Hilde's master record ends on 31.12.2016, so only the stay added for resident 8 below
        // keeps her present on the key date.
        resident("Hilde", "1", "J", "01.01.2010", "31.12.2016");  // left; history stay covers
        resident("Ida", "1", "J", "01.01.2010", "");              // level ends the day before
        // The stay starts 01.12.2016 with no end, so it covers the key date.
        fx_.add("GP_EAZeiten.DB", {{"BNR", "8"}, {"EDAT", "01.12.2016"}, {"ADAT", ""}});
        // Check2 True gives Anna the limited-competence flag, which turns level 2 into G4 instead
        // of G3.
        fx_.add("GP_BTRSTAMM2.DB", {{"BNR", "1"}, {"Check2", "True"}});
        // Gustav's row exists but says False, so he is listed with EAK N; residents without any
        // row also show N.
        fx_.add("GP_BTRSTAMM2.DB", {{"BNR", "7"}, {"Check2", "False"}});
        // Each level row is start and end date in German form; 31.12.3000 stands for open.
        level(1, "2", "01.01.2016", "31.12.3000");
        level(2, "1", "01.01.2016", "31.12.3000");
        level(3, "1", "01.01.2016", "31.12.3000");
        level(5, "G2", "01.01.2016", "31.12.3000");
        level(6, "3H", "01.01.2016", "31.12.3000");
        // Frida's two records both cover the key date, and this later-begun one is the one
        // proposed.
        level(6, "1", "01.06.2016", "31.03.2017");
        // The record ends on 01.01.2017 itself and still counts as valid on that key date.
        level(7, "0", "01.01.2014", "01.01.2017");
        level(8, "3", "01.01.2014", "31.12.3000");
        // Ida's only level ends the day before the key date, which leaves her undetermined.
        level(9, "1", "01.01.2014", "31.12.2016");
        level(1, "1", "01.02.2017", "31.12.3000");  // begins after the key date: untouched
    }
    void resident(const std::string& name, const std::string& station, const std::string& aktiv,
                  const std::string& entry, const std::string& exit) {
        // The counter runs before the insert, so the first resident gets BNR 1001.
        ++count_;
        // KBZ is the first three letters of the name, and AKTIV maps "J" to True and anything else
        // to False.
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
    void level(int bnr, const std::string& ps, const std::string& von, const std::string& bis) {
        fx_.add("GP_PSTUFEN.DB",
                {{"BNR", std::to_string(bnr)}, {"PSTUFE", ps}, {"VON", von}, {"BIS", bis}});
    }
    // Walks the overview from first row to eof and joins six fields, each followed by "|", so
    // every row string ends in a separator. The cursor is left at eof, so callers must locate or
    // moveTo before reading a row.
    std::vector<std::string> listed(CareLevelConversion& c) {
        std::vector<std::string> out;
        auto& mt = c.overview();
        for (mt.first(); !mt.eof(); mt.next()) {
            std::string row;
            for (const char* f : {"INTBNR", "BStationKBZ", "PStufe", "EAK", "PGrad", "Umstellen"})
                row += mt.text(f).value() + "|";
            out.push_back(row);
        }
        return out;
    }

    test::SuiteFixture fx_;
    int count_ = 0;
};

// Of nine residents, Bernd (inactive), Carla (enters after the key date) and Emil (already holds
// G2) are left out, leaving six rows. Rows without a station come first, then the ROSE rows, then
// the ahorn rows.
TEST_F(CareConversionTest, OverviewListsPresentActiveResidentsWithoutGrade) {
    CareLevelConversion c(fx_.session(), fx_.clientDir(), "01.01.2017");
    ASSERT_TRUE(c.loadOverview().isOk());
    EXPECT_EQ(listed(c), (std::vector<std::string>{
                             "6||1|N|G2|Y|",  // no station sorts first; the later record
                             "1|ROSE|2|Y|G4|Y|",
                             "8|ROSE|3|N|G4|Y|",  // present through the history stay
                             "9|ROSE|unbest.|N|unbest.|N|", "4|ahorn|unbest.|N|unbest.|N|",
                             "7|ahorn|0|N|G1|Y|",  // record ending on the key date counts
                         }));
    // Row index 3 is Ida, whose level ended before the key date, and row 0 is Frida, who has a
    // proposal.
    EXPECT_TRUE(c.rowUndetermined(3));
    EXPECT_FALSE(c.rowUndetermined(0));
    // Frida has 3H and 1 valid at once, and the hint names the later-begun PS1.
    EXPECT_EQ(c.rowHint(0),
              "2 Pflegestufen sind am 01.01.2017 gültig; vorgeschlagen ist die zuletzt begonnene "
              "(PS1). Bitte den Pflegegrad prüfen.");
    // Anna's level from 01.02.2017 on stays valid beside her new grade.
    EXPECT_EQ(c.rowHint(1),
              "Die Pflegestufe 1 ab 01.02.2017 bleibt neben dem neuen Pflegegrad gültig.");
    // Hilde's row raises no hint: one valid level and no later record.
    EXPECT_EQ(c.rowHint(2), "");
    // Emil's stored G2 is reported as "PG2", which is how a held grade shows up as his level.
    EXPECT_EQ(c.careLevelOn(5, "01.01.2017"), "PG2");
    // Hilde's only stay row gives the latest entry date. The second stay counted here comes from
    // her master entry.
    EXPECT_EQ(c.stays().latestEntryDate("8"), "01.12.2016");
    EXPECT_TRUE(c.stays().hasMoreThanOneStay("8"));
    EXPECT_FALSE(c.stays().presentOn("08", "01.01.2017"));

    // After loading, the cursor stands on row 0 (Frida, Y), so inverting shows N there.
    c.invertSelection();
    EXPECT_EQ(c.overview().text("Umstellen").value(), "N");
    c.selectAll();
    // Row 3 is Ida, who was N, so Y proves selectAll sets undetermined rows too.
    c.overview().moveTo(3);
    EXPECT_EQ(c.overview().text("Umstellen").value(), "Y");
    c.selectNone();
    c.overview().moveTo(1);
    EXPECT_EQ(c.overview().text("Umstellen").value(), "N");
}

// A failed care-level query must fail loading, not yield residents with empty levels.
TEST(CareOverview, AFailingCareLevelQueryStopsLoading) {
    // A care-level table without BIS: the query cannot be set, and loading must say so
    // rather than show every resident with an empty level.
    test::SuiteFixture fx;
    fx.create({"GP_BTRStamm.DB", "GP_EAZeiten.DB"});
    // The demo layout is copied and BIS removed, so every other field matches the real table.
    demo::TableLayout levels = *demo::findSuiteLayout("GP_PSTUFEN.DB");
    std::erase_if(levels.fields, [](const auto& f) { return f.name == "BIS"; });
    ASSERT_TRUE(
        demo::createSuiteTable(paradox::realFileSystem(), fx.clientDir(), levels, "").isOk());
    fx.add("GP_BTRStamm.DB",
           {{"BNR", "1001"}, {"Name", "Anna"}, {"AKTIV", "J"}, {"EDAT", "01.01.2010"}});
    fx.add("GP_PSTUFEN.DB", {{"BNR", "1"}, {"PSTUFE", "2"}, {"VON", "01.01.2016"}});
    CareLevelConversion c(fx.session(), fx.clientDir(), "01.01.2017");
    const Status s = c.loadOverview();
    ASSERT_FALSE(s.isOk());
    EXPECT_NE(s.message().find("BIS"), std::string::npos) << s.message();
}

// Anna gets G5 instead of the proposed G4, Gustav is excluded, and Ida is included. Of six rows,
// Frida, Anna and Hilde convert (3), Ida fails for lack of a valid level, and Dora and Gustav are
// unselected. Log lines follow overview order.
TEST_F(CareConversionTest, RunClosesOldLevelsWritesGradesAndLogsEveryResident) {
    CareLevelConversion c(fx_.session(), fx_.clientDir(), "01.01.2017");
    ASSERT_TRUE(c.loadOverview().isOk());
    auto& mt = c.overview();
    // The user picks G5 for Anna, excludes Gustav and includes the undetermined Ida.
    ASSERT_TRUE(mt.locate("INTBNR", {paradox::Value(1)}).value());
    ASSERT_TRUE(mt.edit().isOk() && mt.setText("PGrad", "G5").isOk() && mt.post().isOk());
    ASSERT_TRUE(mt.locate("INTBNR", {paradox::Value(7)}).value());
    ASSERT_TRUE(mt.edit().isOk() && mt.setText("Umstellen", "N").isOk() && mt.post().isOk());
    ASSERT_TRUE(mt.locate("INTBNR", {paradox::Value(9)}).value());
    ASSERT_TRUE(mt.edit().isOk() && mt.setText("Umstellen", "Y").isOk() && mt.post().isOk());

    Recorder rec;
    // The same recorder takes the log lines and the user messages and progress. The third argument
    // is the entry date, which appears in the Datum column of each new record.
    auto result = c.run(rec, rec, "13.12.2026");
    ASSERT_TRUE(result.isOk());
    EXPECT_EQ(result.value(), 3);
    const std::string sep(90, '=');
    EXPECT_EQ(
        rec.lines,
        (std::vector<std::string>{
            sep, "Umstellung Pflegestufen in Pflegegrade gestartet.",
            "Btr #6 (Frida, VFrida) von PS1 nach PG2 umgestellt.",
            "Btr #1 (Anna, VAnna) von PS2 nach PG5 umgestellt.",
            "Btr #8 (Hilde, VHilde) von PS3 nach PG4 umgestellt.",
            "Btr #9 (Ida, VIda) nicht umgestellt (keine gültige Pflegestufe zum Stichtag).",
            "Btr #4 (Dora, VDora) auf Wunsch nicht umgestellt (BTR wurde nicht ausgewählt).",
            "Btr #7 (Gustav, VGustav) auf Wunsch nicht umgestellt (BTR wurde nicht ausgewählt).",
            " ", "Umstellung erfolgreich für insgesamt 3 Betreute beendet.", sep, " ", " ", " "}));
    EXPECT_EQ(rec.messages, (std::vector<std::string>{"I:Umstellung erfolgreich beendet."}));
    // Progress counts overview rows (6), not conversions (3), and ends at its total.
    EXPECT_EQ(rec.progressTotal, 6);
    EXPECT_EQ(rec.progressLast, 6);

    // Anna: the valid record ends the day before; the new grade runs from the key date.
    std::vector<std::map<std::string, std::string>> anna;
    // Rows come back in table order, so Anna's closed record, her untouched later one and the new
    // grade appear in that sequence.
    for (const auto& r : fx_.rows("GP_PSTUFEN.DB"))
        if (r.at("BNR") == "1") anna.push_back(r);
    ASSERT_EQ(anna.size(), 3u);
    // The closed record ends on the day before the key date, so it does not overlap the new grade
    // that starts on 01.01.2017.
    EXPECT_EQ(anna[0].at("BIS"), "31.12.2016");
    EXPECT_EQ(anna[1].at("VON"), "01.02.2017");  // starts after the key date: untouched
    EXPECT_EQ(anna[1].at("BIS"), "31.12.3000");
    EXPECT_EQ(anna[2].at("PSTUFE"), "G5");
    EXPECT_EQ(anna[2].at("VON"), "01.01.2017");
    EXPECT_EQ(anna[2].at("BIS"), "31.12.3000");
    // Datum holds the date passed to run, not the key date.
    EXPECT_EQ(anna[2].at("Datum"), "13.12.2026");
    EXPECT_EQ(anna[2].at("Kuerzel"), "KMV");
    // Frida: both valid records end the day before.
    std::vector<std::string> fridaEnds;
    for (const auto& r : fx_.rows("GP_PSTUFEN.DB"))
        if (r.at("BNR") == "6") fridaEnds.push_back(r.at("PSTUFE") + ":" + r.at("BIS"));
    // Both of Frida's valid records are closed on 31.12.2016, but only one G2 record is added.
    EXPECT_EQ(fridaEnds,
              (std::vector<std::string>{"3H:31.12.2016", "1:31.12.2016", "G2:31.12.3000"}));

    // A new load lists none of the converted residents.
    CareLevelConversion again(fx_.session(), fx_.clientDir(), "01.01.2017");
    ASSERT_TRUE(again.loadOverview().isOk());
    std::vector<std::string> ids;
    for (const auto& row : listed(again)) ids.push_back(row.substr(0, row.find('|')));
    EXPECT_EQ(ids, (std::vector<std::string>{"9", "4", "7"}));
}

TEST_F(CareConversionTest, TheRecordThatBeganLastDecidesAndAHeldGradeIsNeverListedAgain) {
    // With equal start dates, the record later in key order wins, so Dora reads as level 3 and,
    // without the flag, proposes G4.
    level(4, "1", "01.01.2016", "31.12.3000");  // Dora: two records begin on one day,
    level(4, "3", "01.01.2016", "31.12.3000");  // the last in key order decides
    // Emil's G2 still decides even though a level-2 record began after it, so he stays out of the
    // overview.
    level(5, "2", "01.06.2016", "31.12.3000");  // Emil holds G2 beside a later level
    CareLevelConversion c(fx_.session(), fx_.clientDir(), "01.01.2017");
    ASSERT_TRUE(c.loadOverview().isOk());
    EXPECT_EQ(c.careLevelOn(4, "01.01.2017"), "3");
    EXPECT_EQ(c.careLevelOn(5, "01.01.2017"), "PG2");
    std::vector<std::string> ids;
    for (const auto& row : listed(c)) ids.push_back(row.substr(0, row.find('|')));
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "5"), 0);
    ASSERT_TRUE(c.overview().locate("INTBNR", {paradox::Value(4)}).value());
    EXPECT_EQ(c.overview().text("PGrad").value(), "G4");
}

// "3h" is no known level, so the proposal is empty. Selecting such a row converts nothing and
// writes the "kein Pflegegrad gewählt" log line instead.
TEST_F(CareConversionTest, RowWithoutChosenGradeIsNotConverted) {
    level(4, "3h", "01.01.2010", "31.12.3000");
    CareLevelConversion c(fx_.session(), fx_.clientDir(), "01.01.2017");
    ASSERT_TRUE(c.loadOverview().isOk());
    // selectNone clears every row first, so Dora is the only selected resident.
    c.selectNone();
    auto& mt = c.overview();
    ASSERT_TRUE(mt.locate("INTBNR", {paradox::Value(4)}).value());
    EXPECT_EQ(mt.text("PStufe").value(), "3h");
    EXPECT_EQ(mt.text("PGrad").value(), "");
    ASSERT_TRUE(mt.edit().isOk() && mt.setText("Umstellen", "Y").isOk() && mt.post().isOk());
    Recorder rec;
    EXPECT_EQ(c.run(rec, rec, "13.12.2026").value(), 0);
    // Dora's only record keeps its open end, and no grade record is added for her.
    for (const auto& r : fx_.rows("GP_PSTUFEN.DB"))  // nothing closed, nothing added
        EXPECT_TRUE(r.at("BNR") != "4" || r.at("BIS") == "31.12.3000");
    EXPECT_NE(std::find(rec.lines.begin(), rec.lines.end(),
                        "Btr #4 (Dora, VDora) nicht umgestellt (kein Pflegegrad gewählt)."),
              rec.lines.end());
}

TEST_F(CareConversionTest, ThePruefListeNamesWhomToCheckAndWhoIsLeftOut) {
    // The extra flag row gives Dora the flag: by law G2, while the proposal stays "unbest.". She
    // is therefore named both for the law difference and for lacking a level.
    fx_.add("GP_BTRSTAMM2.DB", {{"BNR", "4"}, {"Check2", "True"}});  // Dora: EAK, no level
    CareLevelConversion c(fx_.session(), fx_.clientDir(), "01.01.2017");
    ASSERT_TRUE(c.loadOverview().isOk());
    // The argument is the client number printed in the first line.
    auto lines = c.lawCheckLines("9999");
    ASSERT_TRUE(lines.isOk()) << lines.status().message();
    auto has = [&](const std::string& line) {
        return std::find(lines.value().begin(), lines.value().end(), line) != lines.value().end();
    };
    EXPECT_EQ(lines.value()[0],
              "Prüfliste zur Umstellung für Mandant 9999 zum Stichtag 01.01.2017");
    EXPECT_TRUE(
        has("  (1007) Gustav, VGustav: Pflegestufe 0 ohne eingeschränkte(r) "
            "Alltagskompetenz: nach §140 SGB XI kein Pflegegrad, vorgeschlagen ist G1."));
    EXPECT_TRUE(
        has("  (1004) Dora, VDora: Keine gültige Pflegestufe mit eingeschränkte(r) "
            "Alltagskompetenz: nach §140 SGB XI Pflegegrad G2, vorgeschlagen ist kein "
            "Pflegegrad."));
    // A resident can appear in several sections, once per finding.
    EXPECT_TRUE(has("  (1004) Dora, VDora: keine gültige Pflegestufe am Stichtag"));
    // Left out of the overview, each with its reason.
    EXPECT_TRUE(has("  (1002) Bernd, VBernd: nicht aktiv"));
    EXPECT_TRUE(has("  (1003) Carla, VCarla: am Stichtag nicht anwesend"));
    EXPECT_TRUE(has("  (1005) Emil, VEmil: hat bereits den Pflegegrad G2"));
    EXPECT_TRUE(has("Nicht in der Übersicht (3):"));
    // The counts agree with the overview.
    EXPECT_EQ(lines.value().back(),
              "6 Betreute in der Übersicht, davon 4 zur Umstellung "
              "ausgewählt; 3 Betreute nicht in der Übersicht.");
}

TEST(CareConversionMissingTables, EmptyOverviewWithoutResidentsAndNoLevelsWithoutTheTable) {
    test::SuiteFixture fx;
    // With no tables at all, loading still succeeds and yields an empty overview.
    CareLevelConversion none(fx.session(), fx.clientDir(), "01.01.2017");
    ASSERT_TRUE(none.loadOverview().isOk());
    EXPECT_EQ(none.overview().recordCount(), 0u);
    Recorder rec;
    EXPECT_EQ(none.run(rec, rec, "13.12.2026").value(), 0);
    // The summary is fifth from the end because run closes with a separator line and three blank
    // lines, as in the full log above.
    EXPECT_EQ(rec.lines[rec.lines.size() - 5],
              "Umstellung erfolgreich für insgesamt 0 Betreute beendet.");

    fx.create({"GP_BTRStamm.DB"});
    // Only the master table exists, and this resident has no BNR.
    fx.add("GP_BTRStamm.DB", {{"Name", "Ohne"}, {"AKTIV", "True"}});
    CareLevelConversion noLevels(fx.session(), fx.clientDir(), "01.01.2017");
    ASSERT_TRUE(noLevels.loadOverview().isOk());
    ASSERT_EQ(noLevels.overview().recordCount(), 1u);
    // Without a level table PStufe stays empty rather than "unbest.", and such a row starts
    // selected (Y). The run still converts nobody because no grade is chosen.
    EXPECT_EQ(noLevels.overview().text("PStufe").value(), "");
    EXPECT_EQ(noLevels.overview().text("PGrad").value(), "");
    EXPECT_EQ(noLevels.overview().text("Umstellen").value(), "Y");
    Recorder rec2;
    EXPECT_EQ(noLevels.run(rec2, rec2, "13.12.2026").value(), 0);
}

}  // namespace
}  // namespace kelmora::care
