// In-memory record tables: layouts, index options, order with later appends, locate by one
// or several fields, copying table records by position, and what a view is told.

#include <gtest/gtest.h>

#include "data/mem_table.h"

namespace kelmora::data {
namespace {

using paradox::FieldType;
using paradox::Value;

// Each notification becomes one string, appended in arrival order, so a test can compare the whole
// sequence at once; insert and change carry the row position the table reports.
struct Recorder : MemTableObserver {
    std::vector<std::string> events;
    void rowsReset() override { events.push_back("reset"); }
    void rowInserted(int p) override { events.push_back("insert " + std::to_string(p)); }
    void rowChanged(int p) override { events.push_back("change " + std::to_string(p)); }
};

// Builds table MT and opens it; a test must not append before open() has succeeded. The two index
// definitions differ only in their last flag, and the order test shows that stn_ps_kbz sorts names
// without regard to letter case while exact sorts with it.
MemTable overview() {
    MemTable t("MT");
    t.addField("Nr", FieldType::AutoInc);
    t.addField("Station", FieldType::Alpha, 20);
    t.addField("PStufe", FieldType::Alpha, 4);
    t.addField("Name", FieldType::Alpha, 30);
    t.addField("EAK", FieldType::Alpha, 1);
    t.addIndex({"stn_ps_kbz", "Station; PStufe; Name", false, true});
    t.addIndex({"exact", "Station;Name", false, false});
    EXPECT_TRUE(t.open().isOk());
    return t;
}

// Field names are passed in mixed letter case ("station", "PSTUFE") and must still be accepted. An
// ASSERT failing here only leaves this helper, so the caller goes on with a half-filled record.
void add(MemTable& t, const char* station, const char* ps, const char* name, const char* eak) {
    t.append();
    ASSERT_TRUE(t.setText("station", station).isOk());
    ASSERT_TRUE(t.setText("PSTUFE", ps).isOk());
    ASSERT_TRUE(t.setText("Name", name).isOk());
    ASSERT_TRUE(t.setText("EAK", eak).isOk());
    ASSERT_TRUE(t.post().isOk());
}

// Walks first() to eof() in the current order, so the result shows the effect of the last
// setOrder.
std::vector<std::string> names(MemTable& t) {
    std::vector<std::string> out;
    for (t.first(); !t.eof(); t.next()) out.push_back(t.text("Name").value());
    return out;
}

TEST(MemTable, OrderSelectsTheDefinedIndexOptionsAndLaterAppendsTakeTheirPlace) {
    MemTable t = overview();
    add(t, "Rosen", "2", "bauer", "N");
    add(t, "Linden", "1", "Zeller", "Y");
    add(t, "Rosen", "2", "Adam", "Y");
    // The spacing and letter case differ from the definition "Station; PStufe; Name", yet this
    // must select that index.
    ASSERT_TRUE(t.setOrder("station;pstufe; name").isOk());  // case-insensitive definition
    EXPECT_EQ(names(t), (std::vector<std::string>{"Zeller", "Adam", "bauer"}));
    // Appended after setOrder, Becker must take its sorted place behind bauer rather than go to
    // the end by chance; ba sorts before be whatever the case.
    add(t, "Rosen", "2", "Becker", "N");
    EXPECT_EQ(names(t), (std::vector<std::string>{"Zeller", "Adam", "bauer", "Becker"}));
    ASSERT_TRUE(t.setOrder("Station;Name").isOk());  // letter case counts here
    // With case counting, Becker comes before bauer, which matches upper case sorting ahead of
    // lower case.
    EXPECT_EQ(names(t), (std::vector<std::string>{"Zeller", "Adam", "Becker", "bauer"}));
    EXPECT_FALSE(t.setOrder("Station;Unbekannt").isOk());
}

TEST(MemTable, AutoIncrementAndLocate) {
    MemTable t = overview();
    add(t, "Rosen", "2", "bauer", "N");
    add(t, "Linden", "1", "Zeller", "Y");
    add(t, "Rosen", "3H", "Adam", "Y");
    ASSERT_TRUE(t.setOrder("Station; PStufe; Name").isOk());
    // Nr is AutoInc, and the second appended record (Zeller) must hold 2, so numbering starts at 1
    // in append order; the value of locate's result is whether a record was found.
    ASSERT_TRUE(t.locate("Nr", {Value(2)}).value());
    EXPECT_EQ(t.text("Name").value(), "Zeller");
    ASSERT_TRUE(t.locate("Station;PStufe;EAK", {Value("Rosen"), Value("3H"), Value("Y")}).value());
    EXPECT_EQ(t.text("Name").value(), "Adam");
    // The same key with "rosen" must not be found, so locate compares values with letter case.
    EXPECT_FALSE(t.locate("Station;PStufe;EAK", {Value("rosen"), Value("3H"), Value("Y")}).value());
    EXPECT_FALSE(t.locate("Nr", {Value(9)}).value());
    // A located record can be edited; the index keeps up.
    ASSERT_TRUE(t.locate("Name", {Value("Adam")}).value());
    // Editing the located record and posting must update the index, as the next two lookups on EAK
    // show.
    ASSERT_TRUE(t.edit().isOk());
    ASSERT_TRUE(t.setText("EAK", "N").isOk());
    ASSERT_TRUE(t.post().isOk());
    EXPECT_FALSE(t.locate("Station;PStufe;EAK", {Value("Rosen"), Value("3H"), Value("Y")}).value());
    EXPECT_TRUE(t.locate("Station;PStufe;EAK", {Value("Rosen"), Value("3H"), Value("N")}).value());
}

TEST(MemTable, CopiesTableRecordsByPositionIncludingAutoIncrementFields) {
    MemTable t("MT3");
    std::vector<paradox::FieldDef> defs(3);
    defs[0].name = "INTNR";
    defs[0].type = FieldType::AutoInc;
    defs[1].name = "KBZ";
    defs[1].type = FieldType::Alpha;
    defs[1].size = 10;
    defs[2].name = "VON";
    defs[2].type = FieldType::Date;
    t.addFields(defs);
    t.addField("NewINTNR", FieldType::Long);
    t.addField("MustInsert", FieldType::Logical);
    ASSERT_TRUE(t.open().isOk());
    t.append();
    // copyRecord fills the leading fields by position, including the AutoInc INTNR, which must
    // keep 77 instead of getting a generated number; the day number reads back as 01.01.2017.
    ASSERT_TRUE(t.copyRecord({Value(77), Value("PG_A"), Value(paradox::Date{736330})}).isOk());
    ASSERT_TRUE(t.set("MustInsert", Value(true)).isOk());
    ASSERT_TRUE(t.post().isOk());
    EXPECT_EQ(t.integer("INTNR").value(), 77);
    EXPECT_EQ(t.text("VON").value(), "01.01.2017");
    EXPECT_TRUE(t.logical("MustInsert").value());
    // A field copyRecord did not reach stays blank and reads as an empty text.
    EXPECT_EQ(t.text("NewINTNR").value(), "");
    t.close();
    EXPECT_FALSE(t.isOpen());
    ASSERT_TRUE(t.open().isOk());
    // Closing discards the records, so reopening starts from an empty table.
    EXPECT_EQ(t.recordCount(), 0u);
}

// The observer is registered before setOrder, which produces "reset". Each post produces an insert
// at the sorted position: bauer at 0, then Zeller at 0 because Linden sorts before Rosen. Editing
// the first row (Zeller) produces "change 0", and bauer sits at row 1.
TEST(MemTable, ViewsFollowRowsAndChanges) {
    MemTable t = overview();
    Recorder r;
    t.addObserver(&r);
    ASSERT_TRUE(t.setOrder("Station; PStufe; Name").isOk());
    add(t, "Rosen", "2", "bauer", "N");
    add(t, "Linden", "1", "Zeller", "Y");
    t.first();
    ASSERT_TRUE(t.edit().isOk());
    ASSERT_TRUE(t.setText("EAK", "N").isOk());
    ASSERT_TRUE(t.post().isOk());
    EXPECT_EQ(r.events, (std::vector<std::string>{"reset", "insert 0", "insert 0", "change 0"}));
    EXPECT_EQ(t.at(1, t.fieldIndex("Name")).as<std::string>(), "bauer");
}

}  // namespace
}  // namespace kelmora::data
