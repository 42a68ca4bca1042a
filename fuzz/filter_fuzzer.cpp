// filter: arbitrary text as a cursor filter over a small table with a field of every kind.
// The text is parsed against the table's fields; when it parses, a cursor (in key order or in
// the order of one field, chosen by the first input byte) must show exactly the rows for which
// every condition holds, evaluated one by one, and a second cursor taking over the first one's
// cached view must show the same. Text that does not parse must make the cursor fail too.
// Nothing may crash.
//
// Input: byte 0 selects the order field (0: key order, else field (byte - 1) mod count); the
// rest is the filter text.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "data/cursor.h"
#include "data/filter.h"
#include "data/open_table.h"
#include "platform/memory_file_system.h"
#include "paradox/table.h"
#include "paradox/table_creator.h"

using namespace kelmora;
using paradox::FieldType;
using paradox::Value;

namespace {

const char* const kPath = "/f/FILTER.DB";

[[noreturn]] void fail(const std::string& what, const std::string& filter) {
    std::fprintf(stderr, "filter \"%s\": %s\n", filter.c_str(), what.c_str());
    std::abort();
}

paradox::Date date(int d, int m, int y) {
    return paradox::Date{dayNumber(y, m, d)};
}

// The table every input runs on: created once in memory, opened afresh for every input so
// that no cursor cache carries over.
platform::MemoryFileSystem& tableFiles() {
    static platform::MemoryFileSystem* fs = [] {
        auto* mem = new platform::MemoryFileSystem();
        (void)mem->createDirectories("/f");
        paradox::CreateOptions o;
        o.blockSizeKiB = 1;
        const std::vector<paradox::FieldSpec> fields = {
            {"NR", FieldType::AutoInc, 0},       {"AKTIV", FieldType::Logical, 0},
            {"GESPERRT", FieldType::Logical, 0}, {"KZ", FieldType::Alpha, 1},
            {"BNR", FieldType::Long, 0},         {"VON", FieldType::Date, 0},
            {"BIS", FieldType::Date, 0},         {"NAME", FieldType::Alpha, 20},
            {"BETRAG", FieldType::Money, 0},     {"ANZ", FieldType::Short, 0},
            {"ZAHL", FieldType::Number, 0},      {"DEZ", FieldType::Bcd, 2},
            {"ZEIT", FieldType::Time, 0},        {"STEMPEL", FieldType::Timestamp, 0},
            {"NOTIZ", FieldType::Memo, 11},      {"ROH", FieldType::Bytes, 4},
        };
        if (!paradox::createTable(*mem, kPath, fields, o).isOk()) std::abort();
        auto t = paradox::Table::open(*mem, kPath, {});
        if (!t.isOk()) std::abort();
        const Value blank;
        using B = paradox::Bytes;
        const std::vector<std::vector<Value>> rows = {
            {blank, true, false, "1", 5, date(1, 1, 2016), date(31, 12, 2016), "Müller", 12.5, 3,
             0.1, paradox::Bcd{"12.34"}, paradox::Time{3600000}, paradox::Timestamp{6.3e13}, "kurz",
             B{1, 2, 3, 4}},
            {blank, false, true, "2", 5, date(1, 1, 2017), date(31, 12, 3000), "müller", -3.0, -7,
             1e300, paradox::Bcd{"-0.5"}, paradox::Time{0}, paradox::Timestamp{-1.0},
             std::string(40, 'x'), B{0, 0, 0, 1}},
            {blank, blank, blank, blank, blank, blank, blank, blank, blank, blank, blank, blank,
             blank, blank, blank, blank},
            {blank, true, blank, "1", 7, date(15, 6, 2016), date(1, 1, 2017), "O'Brien", 0.0, 32767,
             -0.25, paradox::Bcd{"0"}, paradox::Time{86399000}, paradox::Timestamp{6.36e13},
             "Straße", B{0xFF}},
            {blank, true, false, "J", -2147483647, date(1, 1, 1), date(31, 12, 9999), "ß", 5.0,
             -32767, 5.0, paradox::Bcd{"5"}, paradox::Time{1}, paradox::Timestamp{1.0}, "ß",
             B{'5'}},
            {blank, false, false, "'", 2147483647, date(29, 2, 2016), date(28, 2, 2017), "  Abel ",
             1e-9, 0, 12.0, paradox::Bcd{"99999999999999999999999999999.99"},
             paradox::Time{43200000}, paradox::Timestamp{0.5}, "Müller", B{1, 0, 0, 0}},
            {blank, true, true, "1", 5, date(1, 1, 2017), blank, "MÜLLER", 12.5, 3, 0.1,
             paradox::Bcd{"12.34"}, paradox::Time{3600000}, paradox::Timestamp{6.3e13}, "kurz",
             B{1, 2, 3, 4}},
        };
        for (const auto& r : rows)
            if (!t.value()->append(r).isOk()) std::abort();
        return mem;
    }();
    return *fs;
}

// Rows a cursor shows, in its order.
std::vector<int> walk(data::Cursor& c) {
    std::vector<int> rows;
    for (c.first(); !c.eof(); c.next()) {
        rows.push_back(c.bookmark().row);
        if (rows.size() > 1000) break;
    }
    return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 4096) return 0;
    platform::MemoryFileSystem& fs = tableFiles();
    auto opened = paradox::Table::open(fs, kPath, {});
    if (!opened.isOk()) std::abort();
    auto table = std::make_shared<data::OpenTable>(std::move(opened).value());
    const auto& fields = table->table().fields();
    const std::string order =
        data[0] == 0 ? std::string() : fields[(data[0] - 1u) % fields.size()].name;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    auto parsed = data::parseFilter(text, fields);
    auto cursor = data::Cursor::create(table, order, text);
    if (!parsed.isOk()) {
        if (cursor.isOk() && !text.empty())
            fail("the cursor took a filter that does not parse", text);
        return 0;
    }
    if (!cursor.isOk()) fail("parsed, but the cursor failed: " + cursor.status().message(), text);

    // Every condition, one by one, on every row.
    std::vector<int> expected;
    for (int r = 0; r < static_cast<int>(table->rowCount()); ++r) {
        bool all = true;
        for (const auto& c : parsed.value().conditions)
            all = all && data::conditionHolds(c, table->value(r, c.field));
        if (all) expected.push_back(r);
    }
    std::vector<int> shown = walk(*cursor.value());
    if (cursor.value()->recordCount() != shown.size())
        fail("recordCount differs from the walk", text);
    std::vector<int> sorted = shown;
    std::sort(sorted.begin(), sorted.end());
    if (sorted != expected) {
        std::string detail = "cursor shows";
        for (int r : sorted) detail += " " + std::to_string(r + 1);
        detail += ", the conditions hold for";
        for (int r : expected) detail += " " + std::to_string(r + 1);
        fail(detail, text);
    }
    // The shown rows must follow the order.
    const auto& positions =
        table->orderPositions(order.empty() ? -1 : table->table().fieldIndex(order));
    for (std::size_t i = 1; i < shown.size(); ++i)
        if (positions[static_cast<std::size_t>(shown[i - 1])] >=
            positions[static_cast<std::size_t>(shown[i])])
            fail("rows out of order", text);

    // A second cursor on the same table may take over the cached view.
    auto again = data::Cursor::create(table, order, text);
    if (!again.isOk() || walk(*again.value()) != shown) fail("a second cursor differs", text);
    // Switching the filter off and on, and locating the first shown row, must agree too.
    data::Cursor& c = *again.value();
    c.setFiltered(false);
    if (c.recordCount() != table->rowCount()) fail("unfiltered count", text);
    c.setFiltered(true);
    if (walk(c) != shown) fail("filter switched back on differs", text);
    if (!shown.empty()) {
        const int f = parsed.value().conditions.empty() ? 0 : parsed.value().conditions[0].field;
        auto located =
            c.locate(fields[static_cast<std::size_t>(f)].name, table->value(shown[0], f));
        if (!located.isOk()) fail("locate failed: " + located.status().message(), text);
        if (!located.value()) fail("locate did not find a value the cursor shows", text);
    }
    return 0;
}
