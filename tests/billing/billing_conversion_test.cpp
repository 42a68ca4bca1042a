// The billing-scheme conversion end to end on a small client: service types sharing
// positions, reuse of identical copies, care grades and text adjustment, prices, formulas and
// account assignments, residents' assignments and absences, resident- and payer-specific
// positions, stays of calendar service types, and refused copies.

#include <gtest/gtest.h>

#include "billing/law_check.h"
#include "core/calendar.h"
#include "core/german_number.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "billing/billing_conversion.h"
#include "billing/position_grades.h"
#include "billing/run_needs.h"
#include "billing/text_adjustment.h"
#include "care/care_conversion.h"
#include "core/text_case.h"
#include "data/catalogue.h"
#include "data/field_text.h"
#include "data/suite_tables.h"
#include "paradox/table.h"
#include "paradox/table_creator.h"
#include "platform/fault_file_system.h"
#include "support/disk.h"
#include "support/recorder.h"
#include "support/suite_fixture.h"

namespace kelmora::billing {
namespace {

using Row = std::map<std::string, std::string>;

TEST(TextAdjustment, ReplacesFirstOccurrencesInOrder) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"Pflegestufe 3H", "Pflegegrad 5"},
        {"Zuschlag Pflegestufe 3", "Zuschlag Pflegegrad 4"},
        {"PST. 1", "PG 2"},
        {"Pflegestufe 1 und Pflegestufe 1", "Pflegegrad 2 und PflegeGrad 2"},
        {"St.3H", "PG5"},
        {"PS 1", "PS 1"},
        {"Stufe 0 / St. 2", "Grad 1 / PG 3"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(adjustCareLevelWording(c.in), c.out) << c.in;
}

using test::Recorder;
namespace fs = std::filesystem;

// Fixture for a small client. SetUp fills thirteen tables, and each test then changes or adds
// records before calling convert. The service types, positions and residents are referred to by
// the internal number they get in insertion order, so appending a record in SetUp moves every
// number the expectations rely on.
class BillingTest : public ::testing::Test {
  protected:
    // The tables must exist before fx_.add can write into them, so creation comes first. The adds
    // then follow the order in which later records refer back to earlier ones: service types,
    // positions, links, prices, residents and their records.
    void SetUp() override {
        fx_.create({"GP_BTRStamm.DB", "GP_EAZeiten.DB", "GP_ANWFormen.DB", "ABR_LaDetail.DB",
                    "ABR_LSTART_BERPOS.DB", "ABR_BERPOS.DB", "ABR_BERPREISE.DB", "ABR_BERFORMEL.DB",
                    "ABR_KONTIERUNG.DB", "ABR_BTR_LA.DB", "ABR_BTR_ABS.DB", "ABR_BTR_BERPOS.DB",
                    "ABR_KSTPF_BERPOS.DB"});
        // Service types 1..4.
        fx_.add("GP_ANWFormen.DB", {{"KBZ", "ANW"}, {"Name", "Anwesend"}, {"KALPOS", "True"}});
        // UV has KALPOS False, so ANW is the only service type here whose code appears in stays;
        // pg_Z and PG_ALT leave KALPOS blank.
        fx_.add("GP_ANWFormen.DB", {{"KBZ", "UV"}, {"Name", "Unterkunft"}, {"KALPOS", "False"}});
        // pg_Z differs from the prefix PG_ only in letter case, so it neither blocks the prefix
        // nor is skipped. ConvertsServiceTypes expects its copy to be named PG_pg_Z.
        fx_.add("GP_ANWFormen.DB", {{"KBZ", "pg_Z"}, {"Name", "Zeitung"}});
        // PG_ALT already carries the prefix. It is switched off through KZ11 on options record
        // LANR 4, which keeps it off the list and lets PG_ be used. Without the options table it
        // would block the prefix (see ServiceTypeOptions).
        fx_.add("GP_ANWFormen.DB", {{"KBZ", "PG_ALT"}, {"Name", "Abgeschaltet"}});
        // ANW's own options record. ConvertsServiceTypes checks that the copy's options record
        // (LANR 5) carries KZ1 as True.
        fx_.add("ABR_LaDetail.DB", {{"LANR", "1"}, {"KZ1", "True"}});
        fx_.add("ABR_LaDetail.DB", {{"LANR", "4"}, {"KZ11", "True"}});
        // Positions 1..3.
        position("57", "PS3H", "Pflegestufe 3H", "Pflege Pst. 1", "3H");
        // The name holds the level twice, so the text adjustment has to treat both occurrences.
        position("12", "PS1", "Pflegestufe 1 und Pflegestufe 1", "St.1", "1");
        // A blank care level stays blank in the copy; no grade is given.
        position("20", "UVK", "Unterkunft", "Unterkunft", "");
        // ANW (1) uses all three positions, and UV (2) uses PS1 and UVK. pg_Z and PG_ALT have no
        // positions, so their copies get no links.
        link(1, 1);
        link(1, 2);
        link(1, 3);
        link(2, 2);
        link(2, 3);
        // Position 1 has one price that runs across the key date and one that ends before it. Only
        // the first is expected among the copied prices.
        price(1, "01.01.2016", "31.12.3000", "1064");
        price(1, "01.01.2015", "31.12.2016", "999");
        // The amount is written with a decimal comma. The copy's price is expected to read 1064.5.
        price(2, "01.01.2016", "31.12.3000", "1064,5");
        price(2, "01.01.2017", "31.12.3000", "1330");
        // A blank BIS is an open end.
        price(3, "01.01.2016", "", "1612");
        // The formula begins before the key date. Its copy keeps this VON and takes DATUM from the
        // date argument given to the conversion.
        fx_.add("ABR_BERFORMEL.DB", {{"LEISTNR", "1"},
                                     {"VON", "01.03.2016"},
                                     {"BIS", "31.12.3000"},
                                     {"Formel", "Tage * Satz"}});
        // Position 1 has two account rows, KZ 1 with an account and KZ 2 without. Position 2 has
        // one row. The copies are expected to end up with exactly three rows: one for the copy of
        // PS3H and one for each copy of PS1.
        fx_.add("ABR_KONTIERUNG.DB",
                {{"KZ", "1"}, {"BerPosNr", "1"}, {"BerPosKBZ", "PS3H"}, {"Konto", "4000"}});
        fx_.add("ABR_KONTIERUNG.DB", {{"KZ", "2"}, {"BerPosNr", "1"}, {"BerPosKBZ", "PS3H"}});
        fx_.add("ABR_KONTIERUNG.DB", {{"KZ", "1"}, {"BerPosNr", "2"}, {"BerPosKBZ", "PS1"}});
        // Residents 1..4: present, locked, absent, present with several stays.
        resident("1001", "ANNA", "False", "01.01.2015", "", "ANW", "ANW");
        // A locked resident. His assignment stays unchanged and his master stay keeps an empty
        // ADAT.
        resident("1002", "BERT", "True", "01.01.2015", "", "ANW", "ANW");
        // Exits before the key date, so he counts as absent. His resident-specific position is
        // left untouched.
        resident("1003", "CARL", "False", "01.01.2015", "30.06.2016", "ANW", "ANW");
        // The master stay ended long ago. The open stay in GP_EAZeiten below is the one the run
        // closes and follows with a new stay.
        resident("1004", "DORA", "False", "01.01.2010", "31.12.2012", "ANW", "ANW");
        // BNR here is the resident's internal number (4, the fourth resident), not the master BNR
        // 1004. ADAT is left blank, so the stay is still open on the key date.
        fx_.add("GP_EAZeiten.DB", {{"BNR", "4"},
                                   {"EDAT", "01.01.2014"},
                                   {"ANW_Werk", "ANW"},
                                   {"ANW_SaSo", "WE"},
                                   {"AusGrund", "Umzug"}});
        // Every assignment names service type 1 by LstArtNr, with the remark "bleibt"; only
        // resident, code and dates vary. Record 1 runs across the key date, so it is expected to
        // end the day before and get a successor from the key date on.
        assignment("ABR_BTR_LA.DB", 1, "ANW", "01.03.2016", "31.12.3000");  // 1: moved
        assignment("ABR_BTR_LA.DB", 1, "ANW", "01.01.2017",
                   "31.12.3000");  // 2: begins on the key date
        // The code is matched with exact letter case, so this record is expected to stay
        // untouched.
        assignment("ABR_BTR_LA.DB", 1, "anw", "01.03.2016", "31.12.3000");  // 3: other letter case
        // With a blank end the record is expected to stay untouched, as "ANW:01.03.2016-" in the
        // list of ends shows.
        assignment("ABR_BTR_LA.DB", 1, "ANW", "01.03.2016", "");            // 4: blank end
        assignment("ABR_BTR_LA.DB", 2, "ANW", "01.03.2016", "31.12.3000");  // 5: locked resident
        // Its successor keeps this end: "PG_ANW:01.01.2017-30.06.2017".
        assignment("ABR_BTR_LA.DB", 4, "ANW", "01.03.2016",
                   "30.06.2017");  // 6: ends within the year
        // An absence that runs across the key date. It is expected to end the day before, and a
        // PG_ANW successor is expected whose INT1 names the resident's assignment of the new
        // service type.
        assignment("ABR_BTR_ABS.DB", 1, "ANW", "01.06.2016", "31.12.3000");
        // The arguments are owner field, owner id, internal position number and dates. The run
        // rewrites BerPosNr and BerPosName on the record that follows the copy.
        specific("ABR_BTR_BERPOS.DB", "IntBTRNr", "1", 1, "01.07.2016", "31.12.3000");
        specific("ABR_BTR_BERPOS.DB", "IntBTRNr", "1", 3, "01.07.2016", "31.12.3000");
        // Resident 3 is absent on the key date, so this record keeps its open end.
        specific("ABR_BTR_BERPOS.DB", "IntBTRNr", "3", 1, "01.07.2016", "31.12.3000");
        // Payer 77 runs across the key date, so it is expected to move to the copy of PS1 (5).
        // Payer 78 ends before the key date and stays as it is.
        specific("ABR_KSTPF_BERPOS.DB", "IntKstPfNr", "77", 2, "01.01.2016", "31.12.3000");
        specific("ABR_KSTPF_BERPOS.DB", "IntKstPfNr", "78", 2, "01.01.2016", "30.11.2016");
    }

    // Every position is of type P, used for "Heim" and carries no VAT. Only the five arguments
    // vary.
    void position(const char* lstnr, const char* kbz, const char* name, const char* text,
                  const char* level) {
        fx_.add("ABR_BERPOS.DB", {{"LSTNR", lstnr},
                                  {"KBZ", kbz},
                                  {"LstName", name},
                                  {"ReText", text},
                                  {"B_Art", "P"},
                                  {"Verwendung", "Heim"},
                                  {"PStufe", level},
                                  {"MwSt", "0"}});
    }
    // LA_NR is the service type's internal number and BERPOS_NR the position's.
    void link(int la, int pos) {
        fx_.add("ABR_LSTART_BERPOS.DB",
                {{"LA_NR", std::to_string(la)}, {"BERPOS_NR", std::to_string(pos)}});
    }
    // The amount is passed as text in the table's German notation, with a comma as decimal mark.
    void price(int pos, const char* von, const char* bis, const char* amount) {
        fx_.add("ABR_BERPREISE.DB",
                {{"LEISTNR", std::to_string(pos)}, {"VON", von}, {"BIS", bis}, {"PREIS", amount}});
    }
    // Name repeats the short code, and AKTIV is always True. Absence and locking therefore come
    // only from ADAT and GESPERRT.
    void resident(const char* bnr, const char* kbz, const char* locked, const char* entry,
                  const char* exit, const char* werk, const char* saso) {
        fx_.add("GP_BTRStamm.DB", {{"BNR", bnr},
                                   {"KBZ", kbz},
                                   {"Name", kbz},
                                   {"AKTIV", "True"},
                                   {"GESPERRT", locked},
                                   {"EDAT", entry},
                                   {"ADAT", exit},
                                   {"ANW_Werk", werk},
                                   {"ANW_SaSo", saso}});
    }
    // Assignments and absences share this layout, so one helper serves both tables.
    void assignment(const char* table, int bnr, const char* kbz, const char* von, const char* bis) {
        fx_.add(table, {{"BNR", std::to_string(bnr)},
                        {"LstArtNr", "1"},
                        {"LstKBZ", kbz},
                        {"LstName", "Anwesend"},
                        {"VON", von},
                        {"BIS", bis},
                        {"Bemerkung", "bleibt"}});
    }
    // The owner field names the key column: IntBTRNr for residents, IntKstPfNr for payers.
    void specific(const char* table, const char* owner, const char* id, int pos, const char* von,
                  const char* bis) {
        fx_.add(table, {{owner, id},
                        {"IntBerPosNr", std::to_string(pos)},
                        {"BerPosNr", "0"},
                        {"BerPosName", "alt Pst. 1"},
                        {"VON", von},
                        {"BIS", bis}});
    }

    // Fills the list with the prefix, selects every row and runs the conversion for client 9999 on
    // the key date. The later date becomes the DATUM of copied formulas. It uses EXPECT instead of
    // ASSERT because gtest's ASSERT macros only work in functions returning void. The one recorder
    // receives both outputs, so tests can check log lines and messages together.
    Result<BillingRunResult> convert(Recorder& rec, const std::string& prefix = "PG_") {
        ServiceTypeList list(fx_.session(), fx_.clientDir());
        auto filled = list.fill(prefix);
        EXPECT_TRUE(filled.isOk());
        EXPECT_EQ(filled.value(), ServiceTypeList::Fill::Filled);
        list.selectAll();
        BillingConversion conversion(fx_.session(), fx_.clientDir(), "9999", "01.01.2017",
                                     "13.12.2026", {prefix, true, true});
        return conversion.run(list, rec, rec);
    }

    // Compares the whole text exactly and keeps the table's record order. r.at throws if a record
    // lacks the field.
    std::vector<Row> rowsWhere(const std::string& table, const std::string& field,
                               const std::string& value) {
        std::vector<Row> out;
        for (const auto& r : fx_.rows(table))
            if (r.at(field) == value) out.push_back(r);
        return out;
    }

    // gtest builds a new fixture for each test, so every test starts from the client SetUp writes.
    test::SuiteFixture fx_;
};

// Bert is made present from the key date on, and three of his records are added that begin exactly
// on it. The law check must list these records, and after the run they must be re-pointed in
// place. No record may end up ending before it begins.
TEST_F(BillingTest, RecordsThatBeginOnTheKeyDateAreRepointedInPlaceNeverInverted) {
    // Bert is unlocked here; his stay, an absence and specific positions begin on the key date.
    auto residents = fx_.session().open(fx_.clientDir(), "GP_BTRStamm.DB");
    ASSERT_TRUE(residents.isOk());
    auto& master = *residents.value();
    // The locate takes a typed integer value. The test stops if the resident cannot be found or
    // the edit cannot be posted.
    ASSERT_TRUE(master.locate("BNR", paradox::Value(std::int64_t{1002})).value());
    ASSERT_TRUE(master.edit().isOk() && master.setText("GESPERRT", "False").isOk() &&
                master.setText("EDAT", "01.01.2017").isOk() && master.post().isOk());
    // Releases the edited master table before the law check and the run open it again through the
    // same session.
    residents.value().reset();
    assignment("ABR_BTR_ABS.DB", 2, "ANW", "01.01.2017", "08.01.2017");
    specific("ABR_BTR_BERPOS.DB", "IntBTRNr", "2", 1, "01.01.2017", "31.12.3000");
    specific("ABR_KSTPF_BERPOS.DB", "IntKstPfNr", "79", 2, "01.01.2017", "31.03.2017");
    {
        // The Prüfliste names them before the run.
        ServiceTypeList list(fx_.session(), fx_.clientDir());
        ASSERT_EQ(list.fill("PG_").value(), ServiceTypeList::Fill::Filled);
        list.selectAll();
        // The check reads the same list the run would use and returns plain text lines.
        auto lines =
            billingLawCheckLines(fx_.session(), fx_.clientDir(), "9999", "01.01.2017", list, "PG_");
        ASSERT_TRUE(lines.isOk());
        // The count of three covers two residents and payer 79, even though four records are
        // listed.
        const std::vector<std::string> expected = {
            "Datensätze, die am Stichtag beginnen (werden ohne Nachfolger umgestellt) (3 Betreute "
            "oder Kostenpflichtige):",
            "  (1001) ANNA, : Zuordnung der Leistungsart \"ANW\" ab 01.01.2017 wird selbst auf "
            "\"PG_ANW\" umgestellt",
            "  (1002) BERT, : Absetzung der Leistungsart \"ANW\" ab 01.01.2017 wird selbst auf "
            "\"PG_ANW\" umgestellt",
            "  (1002) BERT, : Berechnungsposition ab 01.01.2017 wird selbst auf \"PG_PS3H\" "
            "umgestellt"};
        // Other sections come before this one, so the heading is searched for first. Then the
        // heading and the three resident lines must follow in order, and the fifth line names the
        // payer record by its internal number. The third payer record is the one added above.
        auto at = std::find(lines.value().begin(), lines.value().end(), expected[0]);
        ASSERT_NE(at, lines.value().end());
        EXPECT_EQ(std::vector<std::string>(at, at + 4), expected);
        EXPECT_EQ(*(at + 4),
                  "  Kostenpflichtigenspezifische Position #3: Berechnungsposition ab "
                  "01.01.2017 wird selbst auf \"PG_PS1\" umgestellt");
    }
    Recorder rec;
    ASSERT_TRUE(convert(rec).isOk());

    // No table of the run holds a record that ends before it begins.
    for (const char* table :
         {"ABR_BTR_LA.DB", "ABR_BTR_ABS.DB", "ABR_BTR_BERPOS.DB", "ABR_KSTPF_BERPOS.DB"})
        for (const auto& r : fx_.rows(table)) {
            // Only records whose two dates both parse are compared, so open ends fall out of the
            // check.
            const auto von = parseGermanDate(r.at("VON")), bis = parseGermanDate(r.at("BIS"));
            if (von && bis) {
                EXPECT_LE(*von, *bis) << table << " #" << r.at("INTNR");
            }
        }
    for (const char* table : {"GP_BTRStamm.DB", "GP_EAZeiten.DB"})
        for (const auto& r : fx_.rows(table)) {
            const auto von = parseGermanDate(r.at("EDAT")), bis = parseGermanDate(r.at("ADAT"));
            if (von && bis) {
                EXPECT_LE(*von, *bis) << table << " #" << r.at("INTNR");
            }
        }

    // Bert's stay takes the new codes itself; no new stay for him.
    const auto bert = rowsWhere("GP_BTRStamm.DB", "BNR", "1002")[0];
    // Empty ADAT plus both codes replaced means the stay was re-pointed in place and not closed.
    EXPECT_EQ(bert.at("ADAT") + "|" + bert.at("ANW_Werk") + "/" + bert.at("ANW_SaSo"),
              "|PG_ANW/PG_ANW");
    // A new stay would appear here under his internal number 2. It must not exist.
    EXPECT_TRUE(rowsWhere("GP_EAZeiten.DB", "BNR", "2").empty());
    // His absence names the new service type and his assignment of it, his assignment too.
    const auto absences = rowsWhere("ABR_BTR_ABS.DB", "BNR", "2");
    ASSERT_EQ(absences.size(), 1u);
    EXPECT_EQ(absences[0].at("LstKBZ") + " " + absences[0].at("VON") + "-" + absences[0].at("BIS"),
              "PG_ANW 01.01.2017-08.01.2017");
    // His first assignment, which was locked before, now moves like Anna's: it is closed the day
    // before the key date and followed by a PG_ANW successor.
    const auto assignments = rowsWhere("ABR_BTR_LA.DB", "BNR", "2");
    std::vector<std::string> seen;
    for (const auto& a : assignments)
        seen.push_back(a.at("LstKBZ") + " " + a.at("VON") + "-" + a.at("BIS"));
    EXPECT_EQ(seen, (std::vector<std::string>{"ANW 01.03.2016-31.12.2016",
                                              "PG_ANW 01.01.2017-31.12.3000"}));
    // The absence points at the successor, the second of his assignments, and not at the closed
    // one.
    EXPECT_EQ(absences[0].at("INT1"), assignments[1].at("INTNR"));
    // The specific positions point at the copies, with their own dates.
    const auto own = rowsWhere("ABR_BTR_BERPOS.DB", "IntBTRNr", "2");
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].at("IntBerPosNr") + " " + own[0].at("BerPosName") + " " + own[0].at("VON") +
                  "-" + own[0].at("BIS") + " " + own[0].at("Kuerzel"),
              "4 PG_PS3H 01.01.2017-31.12.3000 KMV");
    // Position 5 is the copy of PS1. The payer's own end stays as it was.
    const auto payer = rowsWhere("ABR_KSTPF_BERPOS.DB", "IntKstPfNr", "79");
    ASSERT_EQ(payer.size(), 1u);
    EXPECT_EQ(payer[0].at("IntBerPosNr") + " " + payer[0].at("VON") + "-" + payer[0].at("BIS"),
              "5 01.01.2017-31.03.2017");
    EXPECT_TRUE(
        rec.logged("Aufenthalt ab 01.01.2017 beginnt am Stichtag und hat selbst die "
                   "Standardleistungskürzel \"PG_ANW\"/\"PG_ANW\" erhalten (kein neuer "
                   "Aufenthalt): (1002) BERT"));
    EXPECT_TRUE(
        rec.logged("Absetzung der Leistungsart \"ANW\" ab 01.01.2017 beginnt am Stichtag "
                   "und wurde selbst auf \"PG_ANW\" umgestellt (kein Nachfolger): (1002) "
                   "BERT"));
    // The log names the payer record by its internal number, so the expected text is built from
    // the row.
    EXPECT_TRUE(rec.logged("Kostenpflichtigenspezifische Berechnungsposition #" +
                           payer[0].at("INTNR") +
                           " ab 01.01.2017 beginnt am Stichtag und wurde selbst auf \"PG_PS1\" "
                           "umgestellt (kein Nachfolger)."));
}

// Builds a resident whose grade differs from her own position's grade, a resident with an old care
// level on the key date, and a monthly amount that differs from the statutory one. It expects the
// law check to list all three without writing, and the run to warn about them.
TEST_F(BillingTest, TheLawsSideWarnsOfGradesThatPartAndListsThemBeforeTheRun) {
    // The two grade tables are created only here. The other tests run without them.
    fx_.create({"GP_PSTUFEN.DB", "GP_BTRSTAMM2.DB"});
    // Anna holds grade 3 from the key date, but her own position refers to PS3H (grade 5);
    // Dora, with EAK, still holds care level 2.
    fx_.add("GP_PSTUFEN.DB",
            {{"BNR", "1"}, {"PSTUFE", "2"}, {"VON", "01.01.2015"}, {"BIS", "31.12.2016"}});
    fx_.add("GP_PSTUFEN.DB",
            {{"BNR", "1"}, {"PSTUFE", "G3"}, {"VON", "01.01.2017"}, {"BIS", "31.12.3000"}});
    // Resident 4 still holds level 2 on the key date. Check2 True in GP_BTRSTAMM2 is the flag
    // under which the law check expects grade 4.
    fx_.add("GP_PSTUFEN.DB",
            {{"BNR", "4"}, {"PSTUFE", "2"}, {"VON", "01.01.2015"}, {"BIS", "31.12.3000"}});
    fx_.add("GP_BTRSTAMM2.DB", {{"BNR", "4"}, {"Check2", "True"}});
    // A monthly amount of the care insurance for care level 1 that is not the old one.
    fx_.add("ABR_BERPOS.DB", {{"LSTNR", "60"},
                              {"KBZ", "LK1"},
                              {"LstName", "Leistungsbetrag"},
                              {"PStufe", "1"},
                              {"Einheit", "Monat"}});
    // Linked to ANW so it is copied along with ANW's positions.
    link(1, 4);
    price(4, "01.01.2016", "31.12.3000", "1000");
    price(1, "01.01.2016", "31.12.3000", "1064");  // daily rates are not compared

    ServiceTypeList list(fx_.session(), fx_.clientDir());
    ASSERT_EQ(list.fill("PG_").value(), ServiceTypeList::Fill::Filled);
    list.selectAll();
    // A snapshot taken before the check. Comparing it afterwards shows the check has changed
    // nothing.
    const auto before = fx_.rows("ABR_BTR_BERPOS.DB");
    auto lines =
        billingLawCheckLines(fx_.session(), fx_.clientDir(), "9999", "01.01.2017", list, "PG_");
    ASSERT_TRUE(lines.isOk()) << lines.status().message();
    EXPECT_EQ(fx_.rows("ABR_BTR_BERPOS.DB"), before);  // the list writes nothing
    // Looks for a whole line with exactly this text, not for a part of one.
    auto has = [&](const std::string& line) {
        return std::find(lines.value().begin(), lines.value().end(), line) != lines.value().end();
    };
    EXPECT_TRUE(
        has("Betreutenspezifische Berechnungspositionen mit anderem Pflegegrad als der "
            "Betreute (1 Betreute):"));
    EXPECT_TRUE(
        has("  (1001) ANNA, : Position \"PG_PS3H\" mit Pflegegrad 5 ab 01.01.2017, der "
            "Betreute hat Pflegegrad 3"));
    EXPECT_TRUE(
        has("  \"PG_LK1\" (Pflegegrad 2): Preis ab 01.01.2017 1.000,00 €, nach § 43 SGB XI "
            "770,00 €"));
    EXPECT_TRUE(
        has("Monatsbeträge der kopierten Pflegepositionen abweichend von § 43 SGB XI "
            "(2017) (1 Berechnungspositionen):"));
    EXPECT_TRUE(
        has("  (1004) DORA, : Pflegestufe 2 am Stichtag; nach § 140 Abs. 2 SGB XI "
            "Pflegegrad 4"));

    // The run says once that the care run is missing, and warns at Anna's position.
    Recorder rec;
    // rfind with position 0 tests for a line that starts with the text. Counting such lines shows
    // that the warning about missing care grades is written once per run and not once per
    // resident.
    ASSERT_TRUE(convert(rec).isOk());
    EXPECT_EQ(std::count_if(rec.lines.begin(), rec.lines.end(),
                            [](const std::string& l) {
                                return l.rfind("Warnung: Die Pflegestufen von 1 Betreuten", 0) == 0;
                            }),
              1);
    EXPECT_TRUE(
        rec.logged("Warnung: Betreutenspezifische Berechnungsposition von (1001) ANNA folgt "
                   "ab dem Stichtag \"PG_PS3H\" mit Pflegegrad 5, der Betreute hat "
                   "Pflegegrad 3. Bitte prüfen."));
}

// A position's care level becomes the grade without limited everyday competence; other texts
// are carried over; the amounts of 2017 per grade.
TEST(PositionGrades, LevelsBecomeGradesAndGradesHaveTheirAmounts) {
    // Each level becomes the grade one step higher, and 3H becomes G5. A blank level stays blank,
    // and text that is not a level is passed through unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"0", "G1"}, {"1", "G2"}, {"2", "G3"}, {"3", "G4"}, {"3H", "G5"}, {"", ""}, {"X", "X"}};
    for (const auto& [level, grade] : cases) EXPECT_EQ(gradeForPositionLevel(level), grade);
    EXPECT_EQ(statutoryAmount2017("G1"), 125);
    EXPECT_EQ(statutoryAmount2017("G5"), 2005);
    // Grades outside G1 to G5 have no amount, so the function returns an empty optional.
    EXPECT_FALSE(statutoryAmount2017("G6").has_value());
}

// The suite's tables are written down once (data/suite_tables): every table and field either
// run checks for before it writes is in their layouts, as the demo suite creates them.
TEST(SuiteTables, EveryFieldARunNeedsIsInTheSuitesLayout) {
    // Collects the tables and fields the care run needs, plus those the billing run needs both
    // with and without calendar service types.
    std::vector<data::TableNeed> needs = care::careRunNeeds();
    for (bool calendar : {false, true})
        for (auto& need : billingRunNeeds(calendar)) needs.push_back(need);
    for (const auto& need : needs) {
        // Each needed file must have a layout in the suite tables. A null pointer here would mean
        // the demo suite does not create that file.
        const data::TableLayout* layout = data::findSuiteLayout(need.file);
        ASSERT_NE(layout, nullptr) << need.file;
        for (const auto& field : need.fields) {
            // Field names are compared ignoring letter case, so a need written as "kbz" matches
            // the layout's "KBZ".
            const bool found =
                std::any_of(layout->fields.begin(), layout->fields.end(),
                            [&](const auto& f) { return equalsIgnoringCase(f.name, field); });
            EXPECT_TRUE(found) << need.file << ": " << field;
        }
    }
    // The layout list and the table list must be the same size.
    EXPECT_EQ(data::suiteLayouts().size(), data::allSuiteTables().size());
}

// A dot separates thousands and a comma the two decimals, and the euro sign follows after a space.
// 1234567.891 is rounded to 1.234.567,89, and a negative amount keeps its minus sign before the
// digits.
TEST(GermanAmount, TwoDecimalsAndThousands) {
    EXPECT_EQ(germanAmount(1262), "1.262,00 €");
    EXPECT_EQ(germanAmount(43.6), "43,60 €");
    EXPECT_EQ(germanAmount(1234567.891), "1.234.567,89 €");
    EXPECT_EQ(germanAmount(-0.5), "-0,50 €");
    EXPECT_EQ(germanAmount(0), "0,00 €");
}

TEST(ServiceTypeOptions, WithoutTheOptionsTableThePrefixRefusalNamesTheFile) {
    test::SuiteFixture fx;
    // Only the service types exist. Without ABR_LaDetail.DB no service type can be switched off.
    fx.create({"GP_ANWFormen.DB"});  // no ABR_LaDetail.DB
    fx.add("GP_ANWFormen.DB", {{"KBZ", "ANW"}, {"Name", "Anwesend"}});
    fx.add("GP_ANWFormen.DB", {{"KBZ", "PG_ALT"}, {"Name", "Abgeschaltet"}});
    ServiceTypeList list(fx.session(), fx.clientDir());
    // Without the options every service type counts as active, PG_ALT too.
    ASSERT_EQ(list.fill("PG_").value(), ServiceTypeList::Fill::PrefixInUse);
    // The first service type that already starts with the prefix is named as the holder.
    EXPECT_EQ(list.prefixHolder(), "PG_ALT");
    const std::string message = list.prefixInUseMessage();
    // The message starts with the shared constant and then names the holder and the missing file
    // together with the client directory.
    EXPECT_EQ(message.rfind(kPrefixInUse, 0), 0u);
    EXPECT_NE(message.find("(Leistungsart \"PG_ALT\")"), std::string::npos) << message;
    EXPECT_NE(message.find("ABR_LaDetail.DB fehlt in " + fx.clientDir()), std::string::npos)
        << message;
}

TEST_F(BillingTest, ListAndPrefixRules) {
    ServiceTypeList list(fx_.session(), fx_.clientDir());
    ASSERT_EQ(list.fill("PG_").value(), ServiceTypeList::Fill::Filled);
    std::vector<std::string> listed;
    auto& rows = list.rows();
    // Each listed entry is the short code joined with the selection column X, which reads N for
    // unselected rows.
    for (rows.first(); !rows.eof(); rows.next())
        listed.push_back(rows.text("KBZ").value() + rows.text("X").value());
    // Switched off: PG_ALT is neither listed nor blocks the prefix; "pg_" differs in case.
    EXPECT_EQ(listed, (std::vector<std::string>{"ANWN", "pg_ZN", "UVN"}));
    // A worked trace: selectAll sets J, J, J; toggle(1) flips the second row to give J, N, J;
    // invertSelection turns that into N, J, N. So toggle counts rows from zero.
    list.selectAll();
    list.toggle(1);
    list.invertSelection();
    listed.clear();
    for (rows.first(); !rows.eof(); rows.next()) listed.push_back(rows.text("X").value());
    EXPECT_EQ(listed, (std::vector<std::string>{"N", "J", "N"}));
    // The prefix match keeps letter case: "pg" is blocked by pg_Z, and "A" by ANW. "ANWX" starts
    // no short code. The same list can be filled again with another prefix.
    EXPECT_EQ(list.fill("pg").value(), ServiceTypeList::Fill::PrefixInUse);
    EXPECT_EQ(list.fill("A").value(), ServiceTypeList::Fill::PrefixInUse);
    EXPECT_EQ(list.fill("ANWX").value(), ServiceTypeList::Fill::Filled);
}

// Each pass writes its own GP_ANWFormen.DB with the binary sort order: first with the table's
// secondary index, then without it.
TEST(ServiceTypeListOrder, FollowsTheTablesOwnKbzIndexAndNeedsIt) {
    // Under the binary "ascii" sort order capitals come before small letters; a folding of
    // our own would put "pg_Z" before "UV". A table without the index is an engine error.
    for (const bool withIndex : {true, false}) {
        test::SuiteFixture fx;
        data::TableLayout layout = *data::findSuiteLayout("GP_ANWFormen.DB");
        paradox::CreateOptions o;
        o.sortName = "ascii";
        o.sortCode = 0x4C;
        o.keyFields = layout.keyFields;
        if (withIndex) o.secondary = layout.secondary;
        // The table is created directly on the test disk, with the suite's fields and key fields,
        // before any record is added.
        ASSERT_TRUE(paradox::createTable(test::disk(), fx.clientDir() + "/GP_ANWFormen.DB",
                                         layout.fields, o)
                        .isOk());
        for (const char* kbz : {"pg_Z", "UV", "Zeit", "ANW", "anw"})
            fx.add("GP_ANWFormen.DB", {{"KBZ", kbz}, {"Name", kbz}});
        ServiceTypeList list(fx.session(), fx.clientDir());
        auto filled = list.fill("PG_");
        // Without the index on KBZ, fill must fail and name the missing index. The order check is
        // skipped.
        if (!withIndex) {
            ASSERT_FALSE(filled.isOk());
            EXPECT_NE(filled.status().message().find("kein Index auf dem Feld \"KBZ\""),
                      std::string::npos)
                << filled.status().message();
            continue;
        }
        ASSERT_TRUE(filled.isOk()) << filled.status().message();
        std::vector<std::string> listed;
        auto& rows = list.rows();
        for (rows.first(); !rows.eof(); rows.next()) listed.push_back(rows.text("KBZ").value());
        // Capitals first, then small letters: "Zeit" comes before "anw", and "UV" before "pg_Z".
        EXPECT_EQ(listed, (std::vector<std::string>{"ANW", "UV", "Zeit", "anw", "pg_Z"}));
    }
}

// Runs the full conversion on the SetUp client plus three more records, then checks each table the
// run writes against the expected copies, successors and closed records.
TEST_F(BillingTest, ConvertsServiceTypesWithEverythingThatHangsOnThem) {
    // This price is expected to be copied with its own start and end. The price that ended long
    // ago must not appear.
    price(1, "01.07.2017", "31.12.3000", "1995");  // begins after the key date
    price(1, "01.01.2014", "31.12.2014", "1612");  // ended long ago
    // This absence runs across the key date. Its successor is expected to keep the end of the
    // original.
    assignment("ABR_BTR_ABS.DB", 1, "ANW", "28.12.2016", "08.01.2017");  // a hospital stay
    Recorder rec;
    auto result = convert(rec);
    ASSERT_TRUE(result.isOk()) << result.status().message();
    // ANW, pg_Z and UV are converted. PG_ALT is switched off and not listed.
    EXPECT_EQ(result.value().converted, 3);
    EXPECT_EQ(result.value().refused, 0);
    EXPECT_EQ(result.value().residents, 2u);  // Anna and Dora; locked Bert and absent Carl not
    EXPECT_EQ(rec.messages, (std::vector<std::string>{"I:Umstellung erfolgreich beendet."}));
    EXPECT_TRUE(rec.logged("Es wurden insgesamt 2 Betreute im Mandanten 9999 umgestellt."));
    EXPECT_TRUE(rec.logged("Leistungsart #1 \"ANW - Anwesend\" wurde erfolgreich umgestellt."));
    EXPECT_TRUE(rec.logged("Kopie der Leistungsart erhält neuen Namen: \"PG_UV - Unterkunft\""));
    EXPECT_TRUE(rec.logged("Berechnungsposition (57) PG_PS3H mit Pflegegrad: G5 erstellt."));

    // New service types with the options of the old.
    const auto types = fx_.rows("GP_ANWFormen.DB");
    ASSERT_EQ(types.size(), 7u);
    EXPECT_EQ(types[4].at("KBZ"), "PG_ANW");
    EXPECT_EQ(types[4].at("KALPOS"), "True");
    EXPECT_EQ(types[5].at("KBZ"), "PG_pg_Z");
    EXPECT_EQ(types[6].at("KBZ"), "PG_UV");
    // Each copy gets its own options record, keyed by the copy's number. The copy of UV, LANR 7,
    // has KZ1 blank because UV had no options.
    const auto options = fx_.rows("ABR_LaDetail.DB");
    ASSERT_EQ(options.size(), 5u);  // ANW's options copied; pg_Z and UV had none: empty records
    EXPECT_EQ(options[2].at("LANR"), "5");
    EXPECT_EQ(options[2].at("KZ1"), "True");
    EXPECT_EQ(options[4].at("LANR"), "7");
    EXPECT_EQ(options[4].at("KZ1"), "");

    // Positions: ANW's three copied; UV's PS1 copied again (its earlier copy's texts were
    // adjusted, so it is no longer identical), its UVK copy reused.
    const auto positions = fx_.rows("ABR_BERPOS.DB");
    ASSERT_EQ(positions.size(), 7u);
    struct Expect {
        const char* lstnr;
        const char* kbz;
        const char* name;
        const char* text;
        const char* grade;
    };
    const Expect expected[] = {
        {"58", "PG_PS3H", "Pflegegrad 5", "Pflege PG 2", "G5"},
        {"59", "PG_PS1", "Pflegegrad 2 und PflegeGrad 2", "PG2", "G2"},
        {"60", "PG_UVK", "Unterkunft", "Unterkunft", ""},
        {"61", "PG_PS1", "Pflegegrad 2 und PflegeGrad 2", "PG2", "G2"},
    };
    // Every copy is stamped with Datum set to the key date and with the Kuerzel the run writes.
    // Later tests select the run's records by that Kuerzel.
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& p = positions[3 + i];
        EXPECT_EQ(p.at("LSTNR"), expected[i].lstnr);
        EXPECT_EQ(p.at("KBZ"), expected[i].kbz);
        EXPECT_EQ(p.at("LstName"), expected[i].name);
        EXPECT_EQ(p.at("ReText"), expected[i].text);
        EXPECT_EQ(p.at("PStufe"), expected[i].grade);
        EXPECT_EQ(p.at("Datum"), "01.01.2017");
        EXPECT_EQ(p.at("Kuerzel"), "KMV");
    }
    EXPECT_EQ(positions[0].at("LstName"), "Pflegestufe 3H");  // the source stays

    // Links of the new service types: PG_ANW (5) to 4, 5, 6; PG_UV (7) to 7 and the reused 6.
    std::vector<std::string> links;
    for (const auto& l : fx_.rows("ABR_LSTART_BERPOS.DB"))
        links.push_back(l.at("LA_NR") + ">" + l.at("BERPOS_NR"));
    EXPECT_EQ(std::vector<std::string>(links.begin() + 5, links.end()),
              (std::vector<std::string>{"5>4", "5>5", "5>6", "7>7", "7>6"}));

    // Prices valid on the key date, from the key date on, and those that begin later, with
    // their own dates; all with the new amounts.
    std::vector<std::string> prices;
    for (const auto& p : fx_.rows("ABR_BERPREISE.DB"))
        if (p.at("KUERZEL") == "KMV")
            prices.push_back(p.at("LEISTNR") + ":" + p.at("VON") + ":" + p.at("PREIS"));
    EXPECT_EQ(prices, (std::vector<std::string>{"4:01.01.2017:770", "4:01.07.2017:2005",
                                                "5:01.01.2017:1064.5", "5:01.01.2017:1262",
                                                "7:01.01.2017:1064.5", "7:01.01.2017:1262"}));
    EXPECT_TRUE(rec.logged("Preis ab 01.07.2017 bis 31.12.3000 (2005) zu \"PG_PS3H\" übernommen."));
    // The copied later price keeps its own open end.
    EXPECT_EQ(rowsWhere("ABR_BERPREISE.DB", "LEISTNR", "4")[1].at("BIS"), "31.12.3000");
    // Only position 1 had a formula, so only its copy (4) gets one.
    const auto formulas = rowsWhere("ABR_BERFORMEL.DB", "LEISTNR", "4");
    ASSERT_EQ(formulas.size(), 1u);
    EXPECT_EQ(formulas[0].at("VON"), "01.03.2016");
    EXPECT_EQ(formulas[0].at("Formel"), "Tage * Satz");
    EXPECT_EQ(formulas[0].at("DATUM"), "13.12.2026");
    // The account of position 1's first row is carried over. The two rows for copies of PS1 keep
    // the blank account of their source.
    std::vector<std::string> accounts;
    for (const auto& a : fx_.rows("ABR_KONTIERUNG.DB"))
        if (a.at("KUERZEL") == "KMV")
            accounts.push_back(a.at("BerPosNr") + ":" + a.at("BerPosKBZ") + ":" + a.at("Konto"));
    EXPECT_EQ(accounts, (std::vector<std::string>{"4:PG_PS3H:4000", "5:PG_PS1:", "7:PG_PS1:"}));

    // Assignments: valid ones of present, unlocked residents move.
    const auto la = fx_.rows("ABR_BTR_LA.DB");
    std::vector<std::string> ends;
    // The order is table order: six originals, some now closed or re-pointed, followed by the two
    // successors the run appended.
    for (const auto& r : la) ends.push_back(r.at("LstKBZ") + ":" + r.at("VON") + "-" + r.at("BIS"));
    // The record that begins on the key date is re-pointed in place, without a successor.
    EXPECT_EQ(ends, (std::vector<std::string>{
                        "ANW:01.03.2016-31.12.2016", "PG_ANW:01.01.2017-31.12.3000",
                        "anw:01.03.2016-31.12.3000", "ANW:01.03.2016-", "ANW:01.03.2016-31.12.3000",
                        "ANW:01.03.2016-31.12.2016", "PG_ANW:01.01.2017-31.12.3000",
                        "PG_ANW:01.01.2017-30.06.2017"}));
    // Record 2, which began on the key date, now names PG_ANW by its internal number 5.
    EXPECT_EQ(la[1].at("LstArtNr"), "5");
    EXPECT_TRUE(
        rec.logged("Zuordnung der Leistungsart \"ANW\" ab 01.01.2017 beginnt am Stichtag "
                   "und wurde selbst auf \"PG_ANW\" umgestellt (kein Nachfolger): (1001) "
                   "ANNA"));
    // The successor of record 1 carries over the remark of its source.
    EXPECT_EQ(la[6].at("LstArtNr"), "5");
    EXPECT_EQ(la[6].at("Bemerkung"), "bleibt");
    // Absences likewise; the hospital stay's successor ends when the stay did.
    const auto abs = fx_.rows("ABR_BTR_ABS.DB");
    ASSERT_EQ(abs.size(), 4u);
    EXPECT_EQ(abs[0].at("BIS"), "31.12.2016");
    EXPECT_EQ(abs[1].at("BIS"), "31.12.2016");
    EXPECT_EQ(abs[2].at("LstKBZ"), "PG_ANW");
    EXPECT_EQ(abs[2].at("BIS"), "31.12.3000");
    EXPECT_EQ(abs[3].at("VON") + "-" + abs[3].at("BIS"), "01.01.2017-08.01.2017");
    // The first assignment of the new service type is the one re-pointed in place.
    EXPECT_EQ(abs[2].at("INT1"), la[1].at("INTNR"));
    EXPECT_EQ(abs[3].at("INT1"), la[1].at("INTNR"));

    // Resident- and payer-specific positions follow their positions' replacements.
    const auto btr = fx_.rows("ABR_BTR_BERPOS.DB");
    ASSERT_EQ(btr.size(), 5u);
    EXPECT_EQ(btr[0].at("BIS"), "31.12.2016");
    EXPECT_EQ(btr[2].at("BIS"), "31.12.3000");  // absent resident untouched
    EXPECT_EQ(btr[3].at("IntBerPosNr"), "4");
    EXPECT_EQ(btr[3].at("BerPosNr"), "57");
    EXPECT_EQ(btr[3].at("BerPosName"), "PG_PS3H");
    EXPECT_EQ(btr[3].at("Kuerzel"), "KMV");
    EXPECT_EQ(btr[4].at("IntBerPosNr"), "6");
    // Payer 78 ended before the key date and keeps its end. Only 77 gets a successor, on the copy
    // of PS1 (5).
    const auto payers = fx_.rows("ABR_KSTPF_BERPOS.DB");
    ASSERT_EQ(payers.size(), 3u);
    EXPECT_EQ(payers[2].at("IntKstPfNr"), "77");
    EXPECT_EQ(payers[2].at("IntBerPosNr"), "5");
    EXPECT_EQ(payers[1].at("BIS"), "30.11.2016");

    // Stays of the calendar service type: Anna's master stay and Dora's last stay end.
    const auto residents = fx_.rows("GP_BTRStamm.DB");
    EXPECT_EQ(residents[0].at("ADAT"), "31.12.2016");
    EXPECT_EQ(residents[0].at("AusGrund"), "PG Umstellung");
    EXPECT_EQ(residents[1].at("ADAT"), "");  // locked
    // Resident 4's open stay is closed but keeps its own reason. Then come the new stays of
    // residents 1 and 4, in that order.
    const auto stays = fx_.rows("GP_EAZeiten.DB");
    ASSERT_EQ(stays.size(), 3u);
    EXPECT_EQ(stays[0].at("ADAT"), "31.12.2016");
    EXPECT_EQ(stays[0].at("AusGrund"), "Umzug");
    std::vector<std::string> fresh;
    for (std::size_t i = 1; i < stays.size(); ++i)
        fresh.push_back(stays[i].at("BNR") + ":" + stays[i].at("EDAT") + ":" +
                        stays[i].at("ANW_Werk") + "/" + stays[i].at("ANW_SaSo") + ":" +
                        stays[i].at("EinGrund") + ":" + stays[i].at("Kuerzel"));
    // Resident 4's weekend code WE is given the prefix too.
    EXPECT_EQ(fresh, (std::vector<std::string>{"1:01.01.2017:PG_ANW/PG_ANW:PG Umstellung:KMV",
                                               "4:01.01.2017:PG_ANW/PG_WE:PG Umstellung:KMV"}));

    // A second run with the same prefix is refused on the list already.
    ServiceTypeList again(fx_.session(), fx_.clientDir());
    EXPECT_EQ(again.fill("PG_").value(), ServiceTypeList::Fill::PrefixInUse);
}

TEST_F(BillingTest, RefusedCopiesAreReportedAndTheRunGoesOn) {
    // PG_UV gets internal number 5. Its options record switches it off, so the list still fills,
    // but the copy of UV then meets a short code that already exists.
    fx_.add("GP_ANWFormen.DB", {{"KBZ", "PG_UV"}, {"Name", "Schon da"}});
    fx_.add("ABR_LaDetail.DB", {{"LANR", "5"}, {"KZ11", "True"}});
    // Ten characters plus the prefix give thirteen, which is too long for KBZ. This copy is
    // refused with a warning.
    fx_.add("GP_ANWFormen.DB", {{"KBZ", "LANGESKBZX"}, {"Name", "Zu lang"}});
    Recorder rec;
    auto result = convert(rec);
    ASSERT_TRUE(result.isOk()) << result.status().message();
    // ANW and pg_Z are converted; UV and LANGESKBZX are refused. The run carries on after each
    // refusal.
    EXPECT_EQ(result.value().converted, 2);
    EXPECT_EQ(result.value().refused, 2);
    EXPECT_TRUE(
        rec.logged("FEHLER!!! Eine Leistungsart mit dem Kürzel PG_UV existiert im Ziel bereits. "
                   "Kopieren nicht möglich!"));
    EXPECT_TRUE(rec.logged("Leistungsart #2 \"UV - Unterkunft\" wurde nicht umgestellt."));
    EXPECT_TRUE(rec.logged("Leistungsart #6 \"LANGESKBZX - Zu lang\" wurde nicht umgestellt."));
    EXPECT_TRUE(rec.logged("Umstellung mit Fehlern beendet."));
    EXPECT_FALSE(rec.logged("Umstellung erfolgreich beendet."));
    // Makes sure there are messages before back() is read.
    ASSERT_GE(rec.messages.size(), 4u);
    EXPECT_EQ(rec.messages.back(), "I:Umstellung mit Fehlern beendet.");
    // Only the start of the warning is fixed. The rest of the text comes from the field check.
    const auto tooLong =
        std::find_if(rec.messages.begin(), rec.messages.end(), [](const std::string& m) {
            return m.rfind(
                       "W:Die Leistungsart (#6) LANGESKBZX - Zu lang wird nicht kopiert: Das Feld "
                       "KBZ",
                       0) == 0;
        });
    EXPECT_NE(tooLong, rec.messages.end());
    // Nothing of the refused service types was written.
    EXPECT_EQ(rowsWhere("GP_ANWFormen.DB", "KBZ", "PG_LANGESKBZX").size(), 0u);
    EXPECT_EQ(rowsWhere("GP_ANWFormen.DB", "KBZ", "PG_UV").size(), 1u);
}

TEST_F(BillingTest, OnlyValuesTheRunWritesCanRefuseACopy) {
    // A locked resident's stay and a closed stay name ANW beside a weekend code that the
    // prefix makes too long ("PG_" + 8 > 10): neither stay changes, so ANW is copied. A
    // present resident's open stay with such a code still refuses it.
    resident("1005", "EMIL", "True", "01.01.2015", "", "ANW", "WOCHENEN");
    resident("1006", "FINN", "False", "01.01.2015", "30.11.2016", "ANW", "WOCHENEN");
    {
        Recorder rec;
        auto result = convert(rec);
        ASSERT_TRUE(result.isOk()) << result.status().message();
        EXPECT_EQ(result.value().refused, 0);
        EXPECT_TRUE(rec.logged("Leistungsart #1 \"ANW - Anwesend\" wurde erfolgreich umgestellt."));
    }
    const auto stays = fx_.rows("GP_EAZeiten.DB");
    // Neither stay changes, so no stay names the overlong copy.
    EXPECT_EQ(std::count_if(stays.begin(), stays.end(),
                            [](const Row& r) { return r.at("ANW_SaSo") == "PG_WOCHENEN"; }),
              0);
}

// The same resident, now unlocked and with an open stay. His weekend code would be written, so
// ANW's copy is refused.
TEST_F(BillingTest, APresentResidentsLongStayCodeStillRefusesTheCopy) {
    resident("1005", "EMIL", "False", "01.01.2015", "", "ANW", "WOCHENEN");
    Recorder rec;
    auto result = convert(rec);
    ASSERT_TRUE(result.isOk()) << result.status().message();
    EXPECT_EQ(result.value().refused, 1);
    EXPECT_TRUE(rec.logged("Leistungsart #1 \"ANW - Anwesend\" wurde nicht umgestellt."));
    // The refusal leaves no PG_ANW record behind.
    EXPECT_EQ(rowsWhere("GP_ANWFormen.DB", "KBZ", "PG_ANW").size(), 0u);
}

TEST_F(BillingTest, NoStayNamesTheCopyOfARefusedServiceType) {
    // AB (refused before ANW) and WE2 (refused after it): their copies exist already, so
    // both are refused. ANW's new stays keep their codes and say so in the log.
    for (const char* kbz : {"AB", "WE2"}) {
        fx_.add("GP_ANWFormen.DB", {{"KBZ", kbz}, {"Name", kbz}, {"KALPOS", "True"}});
        fx_.add("GP_ANWFormen.DB", {{"KBZ", std::string("PG_") + kbz}, {"Name", "Schon da"}});
    }
    fx_.add("ABR_LaDetail.DB", {{"LANR", "6"}, {"KZ11", "True"}});  // PG_AB: switched off
    fx_.add("ABR_LaDetail.DB", {{"LANR", "8"}, {"KZ11", "True"}});  // PG_WE2
    // The three residents get internal numbers 5, 6 and 7. These are the keys under which their
    // new stays appear below.
    resident("1005", "EMIL", "False", "01.01.2015", "", "ANW", "WE2");
    resident("1006", "FINN", "False", "01.01.2015", "", "AB", "ANW");
    resident("1007", "GRET", "False", "01.01.2015", "", "ANW", "UV");
    Recorder rec;
    auto result = convert(rec);
    ASSERT_TRUE(result.isOk()) << result.status().message();
    EXPECT_EQ(result.value().refused, 2);
    // Only the new stays begin on the key date, so only they are collected.
    std::map<std::string, std::string> codes;  // resident -> codes of the new stay
    for (const auto& stay : fx_.rows("GP_EAZeiten.DB"))
        if (stay.at("EDAT") == "01.01.2017")
            codes[stay.at("BNR")] = stay.at("ANW_Werk") + "/" + stay.at("ANW_SaSo");
    // The weekend code names the refused WE2 and is kept; the weekday code ANW moves.
    EXPECT_EQ(codes["5"], "PG_ANW/WE2");
    EXPECT_EQ(codes["6"], "AB/PG_ANW");
    EXPECT_EQ(codes["7"], "PG_ANW/PG_UV");  // UV is copied later in the run
    EXPECT_TRUE(
        rec.logged("Standardleistungskürzel \"WE2\" bleibt unverändert für: (1005) EMIL "
                   "(die Leistungsart \"WE2\" wurde nicht umgestellt)."));
    EXPECT_TRUE(
        rec.logged("Standardleistungskürzel \"AB\" bleibt unverändert für: (1006) FINN "
                   "(die Leistungsart \"AB\" wurde nicht umgestellt)."));
}

// Records in `file` of the client directory as the disk holds them (not the session's view)
// whose `field` reads `value`.
std::size_t onDisk(const std::string& clientDir, const std::string& file, const std::string& field,
                   const std::string& value) {
    // Opens the file straight from the test disk, not through the session. A file that cannot be
    // opened counts as zero.
    auto table = paradox::Table::open(test::disk(), clientDir + "/" + file, {});
    if (!table.isOk()) return 0;
    const int f = table.value()->fieldIndex(field);
    std::size_t n = 0;
    for (std::size_t row = 0; row < table.value()->recordCount(); ++row) {
        auto v = table.value()->value(row, f);
        // Values that cannot be read, or that are not text, do not count. The bool adds one for
        // each match.
        n += v.isOk() && v.value().is<std::string>() && v.value().as<std::string>() == value;
    }
    return n;
}

TEST_F(BillingTest, TheLogReportsOnlyChangesThatAreOnDisk) {
    // The run combines its writes per service type: a log line about a resident must not be
    // written before the change it reports has reached the disk.
    struct DiskWatcher : Recorder {
        std::string clientDir;
        std::vector<std::string> unwritten;
        // Checks every written log line against the three kinds of resident reports. A report
        // counts as unwritten if its table does not yet hold PG_ANW at the moment the line is
        // written.
        bool write(const std::string& m) override {
            const std::pair<const char*, const char*> reports[] = {
                {"Umstellung Zuordnung der Leistungsart\"", "ABR_BTR_LA.DB"},
                {"Umstellung Absetzung der Leistungsart\"", "ABR_BTR_ABS.DB"},
                {"Umstellung \"ANW\" auf \"PG_ANW\" ist erfolgt", "GP_EAZeiten.DB"}};
            for (const auto& [start, file] : reports) {
                // Stays are checked by their weekday code, assignments and absences by their short
                // code.
                const char* field = std::string(file) == "GP_EAZeiten.DB" ? "ANW_Werk" : "LstKBZ";
                if (m.rfind(start, 0) == 0 && onDisk(clientDir, file, field, "PG_ANW") == 0)
                    unwritten.push_back(m);
            }
            // Passes the line on so logged() and lines still see it.
            return Recorder::write(m);
        }
    } rec;
    // Set before the run, because write() reads it for every line.
    rec.clientDir = fx_.clientDir();
    auto result = convert(rec);
    ASSERT_TRUE(result.isOk()) << result.status().message();
    EXPECT_TRUE(
        rec.logged("Umstellung Zuordnung der Leistungsart\"ANW\" auf \"PG_ANW\" ist "
                   "erfolgt für: (1001) ANNA"));
    EXPECT_EQ(rec.unwritten, std::vector<std::string>{});
    // After the run the disk holds what the session shows.
    for (const char* file : {"ABR_BTR_LA.DB", "ABR_BTR_ABS.DB", "GP_EAZeiten.DB", "ABR_BERPOS.DB",
                             "ABR_BTR_BERPOS.DB", "GP_ANWFormen.DB"}) {
        auto table = paradox::Table::open(test::disk(), fx_.clientDir() + "/" + file, {});
        ASSERT_TRUE(table.isOk()) << file;
        EXPECT_EQ(table.value()->recordCount(), fx_.rows(file).size()) << file;
    }
}

// The values of one field of every record of a table on disk, as text.
std::vector<std::string> columnOnDisk(const std::string& clientDir, const std::string& file,
                                      const std::string& field) {
    auto table = paradox::Table::open(test::disk(), clientDir + "/" + file, {});
    // An unreadable table fails the test and gives an empty list, which then checks nothing.
    EXPECT_TRUE(table.isOk()) << file << ": " << table.status().message();
    std::vector<std::string> out;
    if (!table.isOk()) return out;
    const int f = table.value()->fieldIndex(field);
    for (std::size_t row = 0; row < table.value()->recordCount(); ++row) {
        auto v = table.value()->value(row, f);
        EXPECT_TRUE(v.isOk()) << file << " record " << row + 1 << ": " << v.status().message();
        // A value that cannot be read becomes an empty string, which expectAllIn does not count as
        // a reference.
        out.push_back(v.isOk() ? data::valueAsText(v.value()) : std::string());
    }
    return out;
}

TEST_F(BillingTest, AProcessDyingDuringTheRunLeavesNoDanglingReferences) {
    // The run writes per service type, table by table. Stopped at any write, the tables on
    // disk must read, and every reference must name a record that is there: the service
    // types and positions a step creates reach the disk before what refers to them.
    namespace sfs = std::filesystem;
    // Starts its own session on the given file system, so every write goes through it. It returns
    // false when the list cannot be filled or the run ends in error.
    auto runOn = [](const std::string& programDir, platform::FileSystem& fs) {
        auto session = data::Session::start({programDir + "/tmp", programDir, ""}, fs).value();
        const std::string clientDir = programDir + "/9999";
        ServiceTypeList list(*session, clientDir);
        if (!list.fill("PG_").isOk()) return false;
        list.selectAll();
        BillingConversion conversion(*session, clientDir, "9999", "01.01.2017", "13.12.2026",
                                     {"PG_", true, true});
        Recorder rec;
        return conversion.run(list, rec, rec).isOk();
    };
    auto copyOfFixture = [&](const test::TempDir& dir) {
        // File by file: MinGW's copy of a directory refuses a target that exists.
        const sfs::path from = sfs::path(fx_.programDir()).parent_path();
        for (const auto& e : sfs::recursive_directory_iterator(from)) {
            const sfs::path to = sfs::path(dir.path()) / sfs::relative(e.path(), from);
            if (e.is_directory())
                sfs::create_directories(to);
            else
                sfs::copy_file(e.path(), to);
        }
        return dir.path();
    };
    long writes = 0;
    {
        test::TempDir dir;
        // The first pass only counts. The run must succeed, and its number of writes sets how many
        // stop points are tried.
        platform::FaultFileSystem counting(test::disk(), -1);
        ASSERT_TRUE(runOn(copyOfFixture(dir), counting));
        writes = counting.writes();
    }
    // With more than 20 writes the loop tries many distinct points in the run.
    ASSERT_GT(writes, 20);
    // Fields that hold a service type's internal number.
    const std::pair<const char*, const char*> serviceTypeRefs[] = {
        {"ABR_BTR_LA.DB", "LstArtNr"},
        {"ABR_BTR_ABS.DB", "LstArtNr"},
        {"ABR_LaDetail.DB", "LANR"},
        {"ABR_LSTART_BERPOS.DB", "LA_NR"}};
    // Fields that hold a position's internal number.
    const std::pair<const char*, const char*> positionRefs[] = {
        {"ABR_LSTART_BERPOS.DB", "BERPOS_NR"},
        {"ABR_BERPREISE.DB", "LEISTNR"},
        {"ABR_BERFORMEL.DB", "LEISTNR"},
        {"ABR_BTR_BERPOS.DB", "IntBerPosNr"},
        {"ABR_KSTPF_BERPOS.DB", "IntBerPosNr"}};
    // Each stop point starts from a fresh copy, so earlier partial runs leave nothing behind.
    for (long n = 1; n <= writes; ++n) {
        SCOPED_TRACE("process stopped at write " + std::to_string(n));
        test::TempDir dir;
        const std::string programDir = copyOfFixture(dir);
        platform::FaultFileSystem faulty(test::disk(), n);
        // Stopped at write n, the run must report an error.
        EXPECT_FALSE(runOn(programDir, faulty));
        const std::string clientDir = programDir + "/9999";
        // The internal numbers on disk after the stop are the only valid targets.
        const auto types = columnOnDisk(clientDir, "GP_ANWFormen.DB", "INTNR");
        const auto positions = columnOnDisk(clientDir, "ABR_BERPOS.DB", "INTNR");
        // An empty value counts as no reference. Every other value must name a record that exists.
        auto expectAllIn = [&](const auto& refs, const std::vector<std::string>& targets) {
            const std::set<std::string> known(targets.begin(), targets.end());
            for (const auto& [file, field] : refs)
                for (const auto& value : columnOnDisk(clientDir, file, field))
                    EXPECT_TRUE(value.empty() || known.count(value))
                        << file << "." << field << " = " << value << " names nothing";
        };
        expectAllIn(serviceTypeRefs, types);
        expectAllIn(positionRefs, positions);
        if (HasFailure()) break;  // one stop point tells the story
    }
}

}  // namespace
}  // namespace kelmora::billing
