// Table cursors as the conversion steps use them: filters of every form, order, locate,
// bookmarks, append/edit/post, and the sharing of one open table between cursors.

#include <gtest/gtest.h>

#include "core/calendar.h"
#include "data/session.h"
#include "paradox/table_creator.h"
#include "support/disk.h"
#include "support/temp_dir.h"

namespace kelmora::data {
namespace {

using paradox::FieldType;
using paradox::Value;

// Each test gets a new keyed table of five rows in a fresh directory, and a session on it. The
// rows cover an unset alpha field, a blank logical field, umlauts and a quote.
class CursorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        paradox::CreateOptions o;
        // One key field: INTNR, an AutoInc that numbers the appended rows 1 to 5.
        o.keyFields = 1;
        o.blockSizeKiB = 1;
        ASSERT_TRUE(paradox::createTable(test::disk(), dir_.file("gp_pstufen.db"),
                                         {{"INTNR", FieldType::AutoInc, 0},
                                          {"BNR", FieldType::Long, 0},
                                          {"PSTUFE", FieldType::Alpha, 10},
                                          {"VON", FieldType::Date, 0},
                                          {"BIS", FieldType::Date, 0},
                                          {"KBZ", FieldType::Alpha, 20},
                                          {"AKTIV", FieldType::Logical, 0},
                                          {"Betrag", FieldType::Number, 0}},
                                         o)
                        .isOk());
        auto s = Session::start({dir_.file("priv/KELMORA"), dir_.path(), ""}, test::disk());
        ASSERT_TRUE(s.isOk()) << s.status().message();
        session_ = std::move(s).value();
        // The table was created in lower case but is opened in upper case; the session matches
        // file names regardless of case.
        auto c = session_->open(dir_.path(), "GP_PSTUFEN.DB");
        ASSERT_TRUE(c.isOk()) << c.status().message();
        // BNR, PSTUFE, VON, BIS, KBZ, AKTIV
        struct Row {
            int bnr;
            const char* ps;
            const char* von;
            const char* bis;
            const char* kbz;
            int aktiv;
        };
        // Rows are appended in this order, so Abel gets INTNR 5. Without an order, cursors visit
        // them in this order.
        const Row rows[] = {
            {42, "2", "01.01.2010", "31.12.3000", "Müller", 1},
            {42, "1", "01.01.2000", "31.12.2009", "müller", 1},
            {7, "3H", "15.06.2016", "31.12.2016", "Özdemir", 0},
            {7, "3", "01.01.2017", "31.12.3000", "O'Brien", -1},
            {9, "", "01.01.2016", "01.01.2017", "Abel", 1},
        };
        auto& cur = *c.value();
        for (const auto& r : rows) {
            cur.append();
            // Field names are matched regardless of case ("bnr", "PStufe").
            ASSERT_TRUE(cur.set("bnr", Value(r.bnr)).isOk());
            ASSERT_TRUE(cur.setText("PStufe", r.ps).isOk());
            ASSERT_TRUE(cur.setText("VON", r.von).isOk());
            ASSERT_TRUE(cur.setText("BIS", r.bis).isOk());
            ASSERT_TRUE(cur.setText("KBZ", r.kbz).isOk());
            // An aktiv value of -1 leaves AKTIV unset, so O'Brien's logical field stays blank.
            if (r.aktiv >= 0) {
                ASSERT_TRUE(cur.set("AKTIV", Value(r.aktiv == 1)).isOk());
            }
            ASSERT_TRUE(cur.post().isOk());
        }
    }

    // Opens a new cursor with the given order and filter and returns the KBZ values in the order
    // visited. If opening fails, the failure is recorded and the result is empty.
    std::vector<std::string> kbzUnder(const std::string& filter, const std::string& order = "") {
        auto c = session_->open(dir_.path(), "gp_pstufen.DB", order, filter);
        EXPECT_TRUE(c.isOk()) << c.status().message();
        std::vector<std::string> out;
        if (!c.isOk()) return out;
        for (c.value()->first(); !c.value()->eof(); c.value()->next())
            out.push_back(c.value()->text("KBZ").value());
        return out;
    }

    test::TempDir dir_;
    std::unique_ptr<Session> session_;
};

TEST_F(CursorTest, FilterForms) {
    using V = std::vector<std::string>;
    struct Case {
        const char* filter;
        V expected;
    };
    const Case cases[] = {
        {"AKTIV", {"Müller", "müller", "Abel"}},
        {"not AKTIV", {"Özdemir", "O'Brien"}},  // a blank logical field counts as false
        {"BNR=42", {"Müller", "müller"}},
        {"BNR = 7", {"Özdemir", "O'Brien"}},
        {"PSTUFE='3H'", {"Özdemir"}},
        {"KBZ='O''Brien'", {"O'Brien"}},
        {"BNR=42 and VON<='01.01.2017' AND BIS>='01.01.2017'", {"Müller"}},
        {"BNR=9 and VON<='01.01.2017' and BIS>='01.01.2017'", {"Abel"}},
        {"BNR=7 and VON<='01.01.2017' AND BIS>='01.01.2017'", {"O'Brien"}},
        // Dates compare as dates, not as texts: 15.06.2016 is before 01.01.2017.
        {"VON>='01.01.2016'", {"Özdemir", "O'Brien", "Abel"}},
        {"BNR=1234", {}},
        {"AKTIV and BNR=42", {"Müller", "müller"}},
    };
    for (const auto& c : cases) EXPECT_EQ(kbzUnder(c.filter), c.expected) << c.filter;
}

TEST_F(CursorTest, BadFiltersAreReported) {
    // An unknown field, an impossible date, an unclosed quote and a non-number for a Long field
    // each make the open fail.
    for (const char* bad : {"NOSUCHFIELD=1", "VON<='31.02.2017'", "KBZ='offen", "BNR=abc"}) {
        auto c = session_->open(dir_.path(), "GP_PSTUFEN.DB", "", bad);
        EXPECT_FALSE(c.isOk()) << bad;
    }
}

TEST_F(CursorTest, OrderByTextFieldIgnoresCaseAndUmlauts) {
    // Ö sorts with O, after O'Brien, not after Z; both spellings of Müller sit between Abel and
    // O'Brien.
    EXPECT_EQ(kbzUnder("", "KBZ"),
              (std::vector<std::string>{"Abel", "Müller", "müller", "O'Brien", "Özdemir"}));
    EXPECT_EQ(kbzUnder("AKTIV", "KBZ"), (std::vector<std::string>{"Abel", "Müller", "müller"}));
}

TEST_F(CursorTest, FieldsReadAsTextIntegerLogicalAndDate) {
    // BNR=9 leaves only Abel visible, and the cursor starts on it.
    auto c = session_->open(dir_.path(), "GP_PSTUFEN.DB", "", "BNR=9").value();
    EXPECT_EQ(c->text("von").value(), "01.01.2016");
    // An unset alpha field reads as empty text and an unset number field reads as 0.
    EXPECT_EQ(c->text("PStufe").value(), "");
    EXPECT_EQ(c->integer("bnr").value(), 9);
    EXPECT_EQ(c->integer("Betrag").value(), 0);
    EXPECT_TRUE(c->logical("aktiv").value());
    EXPECT_EQ(c->text("INTNR").value(), "5");
    EXPECT_FALSE(c->text("gibtsnicht").isOk());
}

TEST_F(CursorTest, LocateIsExactAndFollowsOrderAndFilter) {
    // No order or filter, so locate finds the first match in record order: Özdemir for BNR 7, then
    // the second row for "müller".
    auto c = session_->open(dir_.path(), "GP_PSTUFEN.DB").value();
    EXPECT_TRUE(c->locate("BNR", Value(7)).value());
    EXPECT_EQ(c->text("PSTUFE").value(), "3H");
    EXPECT_TRUE(c->locate("KBZ", Value("müller")).value());
    EXPECT_EQ(c->text("PSTUFE").value(), "1");
    EXPECT_FALSE(c->locate("KBZ", Value("MÜLLER")).value());  // case-sensitive
    EXPECT_TRUE(c->locate("BNR", Value("42")).value());       // text value for a number field
    ASSERT_TRUE(c->setFilter("AKTIV").isOk());
    c->setFiltered(true);
    // Under the AKTIV filter, neither BNR 7 row is visible: Özdemir is false and O'Brien is blank.
    EXPECT_FALSE(c->locate("BNR", Value(7)).value());
    // After locate, Next continues in the current order.
    EXPECT_TRUE(c->locate("KBZ", Value("müller")).value());
    c->next();
    // In record order, Özdemir and O'Brien are hidden by the filter, so the row after müller is
    // Abel.
    EXPECT_EQ(c->text("KBZ").value(), "Abel");
}

TEST_F(CursorTest, NewFilterAndSwitchingPutTheCursorOnTheFirstVisibleRecord) {
    auto c = session_->open(dir_.path(), "GP_PSTUFEN.DB", "", "BNR=42").value();
    c->next();
    EXPECT_EQ(c->text("KBZ").value(), "müller");
    ASSERT_TRUE(c->setFilter("BNR=7").isOk());
    // Setting a new filter moves the cursor to the first row it shows.
    EXPECT_EQ(c->text("KBZ").value(), "Özdemir");
    c->setFiltered(false);
    // Switching the filter off moves the cursor to the first row of the whole table, and the count
    // covers all five rows.
    EXPECT_EQ(c->text("KBZ").value(), "Müller");
    EXPECT_EQ(c->recordCount(), 5u);
}

TEST_F(CursorTest, BookmarkSurvivesAChangeOfOrder) {
    auto c = session_->open(dir_.path(), "GP_PSTUFEN.DB").value();
    ASSERT_TRUE(c->locate("KBZ", Value("Özdemir")).value());
    const auto mark = c->bookmark();
    ASSERT_TRUE(c->setOrder("KBZ").isOk());
    c->first();
    EXPECT_EQ(c->text("KBZ").value(), "Abel");
    // The bookmark points at the record itself, not at its place in the order, so it still finds
    // Özdemir under the KBZ order.
    c->gotoBookmark(mark);
    EXPECT_EQ(c->text("KBZ").value(), "Özdemir");
    c->next();  // in KBZ order nothing follows Özdemir
    EXPECT_TRUE(c->eof());
}

TEST_F(CursorTest, AppendStaysCurrentAndEditIsSeenByOtherCursors) {
    auto writer = session_->open(dir_.path(), "GP_PSTUFEN.DB", "", "BNR=42").value();
    // A second cursor on the same table, opened under a differently cased name, shares the open
    // table with the writer.
    auto reader = session_->open(dir_.path(), "gp_pstufen.db", "", "BNR=42").value();
    ASSERT_EQ(reader->recordCount(), 2u);
    writer->append();
    ASSERT_TRUE(writer->set("BNR", Value(42)).isOk());
    ASSERT_TRUE(writer->setText("PSTUFE", "G4").isOk());
    ASSERT_TRUE(writer->setText("VON", "01.01.2017").isOk());
    ASSERT_TRUE(writer->setText("BIS", "31.12.3000").isOk());
    ASSERT_TRUE(writer->post().isOk());
    // After post, the writer stays on the appended row, which got the next AutoInc number, 6.
    EXPECT_EQ(writer->text("INTNR").value(), "6");
    EXPECT_EQ(writer->text("PSTUFE").value(), "G4");
    EXPECT_EQ(reader->recordCount(), 3u);

    // Closing the old record the day before the key date.
    writer->first();
    const std::string level = writer->text("PSTUFE").value();
    ASSERT_TRUE(writer->edit().isOk());
    ASSERT_TRUE(writer->setText("BIS", "31.12.2016").isOk());
    // While editing, a field reads as set, the others as stored.
    EXPECT_EQ(writer->text("BIS").value(), "31.12.2016");
    EXPECT_EQ(writer->text("PSTUFE").value(), level);
    ASSERT_TRUE(writer->post().isOk());
    auto check = session_
                     ->open(dir_.path(), "GP_PSTUFEN.DB", "",
                            "BNR=42 and VON<='01.01.2017' AND BIS>='01.01.2017'")
                     .value();
    EXPECT_EQ(check->recordCount(), 1u);
    EXPECT_EQ(check->text("PSTUFE").value(), "G4");
    // Invalid input is refused with a message.
    writer->append();
    // Day 32 is refused at setText. cancel then drops the unposted append.
    EXPECT_FALSE(writer->setText("VON", "32.01.2017").isOk());
    writer->cancel();
}

// Each post sets AKTIV false and so removes the current row from the AKTIV filter. next must still
// reach the following visible row. The ASSERT_LT stops an endless loop.
TEST_F(CursorTest, WalkingWhileEditingTheFilterFieldVisitsEveryRecordOnce) {
    auto c = session_->open(dir_.path(), "GP_PSTUFEN.DB", "", "AKTIV").value();
    int visited = 0;
    while (!c->eof()) {
        ASSERT_TRUE(c->edit().isOk());
        ASSERT_TRUE(c->set("AKTIV", Value(false)).isOk());
        ASSERT_TRUE(c->post().isOk());
        c->next();
        ASSERT_LT(++visited, 10);
    }
    EXPECT_EQ(visited, 3);
    // Once all three rows are edited, none is left under the filter.
    EXPECT_EQ(c->recordCount(), 0u);
}

TEST_F(CursorTest, ReopenedFilterSeesChangesMadeMeanwhile) {
    auto first = session_->open(dir_.path(), "GP_PSTUFEN.DB", "", "not AKTIV").value();
    EXPECT_EQ(first->recordCount(), 2u);
    auto writer = session_->open(dir_.path(), "GP_PSTUFEN.DB").value();
    ASSERT_TRUE(writer->locate("KBZ", Value("Abel")).value());
    ASSERT_TRUE(writer->edit().isOk());
    ASSERT_TRUE(writer->set("AKTIV", Value(false)).isOk());
    ASSERT_TRUE(writer->post().isOk());
    auto again = session_->open(dir_.path(), "GP_PSTUFEN.DB", "", "not AKTIV").value();
    EXPECT_EQ(again->recordCount(), 3u);
    // The cursor opened before the change updates its count too, not only the one opened after it.
    EXPECT_EQ(first->recordCount(), 3u);
}

// A run changes a table millions of times while cursors opened long before wait: the table
// keeps only its recent changes, and a cursor that fell further behind sees the table anew.
TEST_F(CursorTest, ACursorFarBehindTheChangesStillSeesThemAll) {
    auto reader = session_->open(dir_.path(), "GP_PSTUFEN.DB", "", "BNR=42").value();
    ASSERT_EQ(reader->recordCount(), 2u);
    // combineWrites stays on for the whole run of writes and is switched off again before the
    // reader's count is checked.
    ASSERT_TRUE(session_->combineWrites(true).isOk());
    auto writer = session_->open(dir_.path(), "GP_PSTUFEN.DB").value();
    ASSERT_TRUE(writer->locate("KBZ", Value("Abel")).value());
    ASSERT_TRUE(writer->edit().isOk());
    // Moves Abel to BNR 42, so the reader's filter now also covers Abel.
    ASSERT_TRUE(writer->set("BNR", Value(42)).isOk());
    ASSERT_TRUE(writer->post().isOk());
    // Then many changes that do not touch the reader's records.
    ASSERT_TRUE(writer->locate("KBZ", Value("Özdemir")).value());
    // 100000 edits that alternate Özdemir's PSTUFE between "3" and "3H" and never touch BNR.
    for (int i = 0; i < 100000; ++i) {
        ASSERT_TRUE(writer->edit().isOk());
        ASSERT_TRUE(writer->setText("PSTUFE", i % 2 ? "3H" : "3").isOk());
        ASSERT_TRUE(writer->post().isOk());
    }
    ASSERT_TRUE(session_->combineWrites(false).isOk());
    // The two Müller rows plus Abel.
    EXPECT_EQ(reader->recordCount(), 3u);
}

TEST(Session, FileNamesIgnoreLetterCase) {
    test::TempDir dir;
    ASSERT_TRUE(paradox::createTable(test::disk(), dir.file("gp_btrstamm.db"),
                                     {{"INTNR", FieldType::AutoInc, 0}}, {})
                    .isOk());
    // Session start succeeds even though tmp/a/b does not exist beforehand.
    auto s = Session::start({dir.file("tmp/a/b/KELMORA"), dir.path(), ""}, test::disk()).value();
    // A trailing slash on the directory and mixed letter case in the name are both accepted.
    EXPECT_TRUE(s->exists(dir.path() + "/", "GP_BTRStamm.DB"));
    EXPECT_TRUE(s->exists(dir.path(), "GP_BTRSTAMM.DB"));
    EXPECT_FALSE(s->exists(dir.path(), "GP_BTRSTAMM2.DB"));
    EXPECT_TRUE(s->open(dir.path(), "Gp_BtrStamm.DB").isOk());
    // A private path below a regular file cannot be used, so start fails.
    EXPECT_FALSE(
        Session::start({dir.file("gp_btrstamm.db/x"), dir.path(), ""}, test::disk()).isOk());
}

}  // namespace
}  // namespace kelmora::data
