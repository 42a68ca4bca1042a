// The dump and check commands as IT staff call them: output format and exit codes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/commands.h"
#include "support/csv.h"
#include "support/disk.h"
#include "support/temp_dir.h"

namespace kelmora::cli {
namespace {

// Result of one command call, with the exit code and stdout and stderr kept apart so a test can
// tell which stream a line went to.
struct CommandRun {
    int code;
    std::string out, err;
};

// Calls `dumpTable` in-process with string streams instead of a child process. The default access
// is {"123", ""}; `CodePageOverride` passes "CP1251" as the second field.
CommandRun dump(const std::string& path, const TableAccess& access = {"123", ""}) {
    std::ostringstream out, err;
    const int code = dumpTable(test::disk(), path, access, out, err);
    return {code, out.str(), err.str()};
}

CommandRun check(const std::vector<std::string>& paths) {
    std::ostringstream out, err;
    // `checkTables` takes several paths at once; a path may also be a directory, as in the
    // damaged-table test.
    const int code = checkTables(test::disk(), paths, {"123", ""}, out, err);
    return {code, out.str(), err.str()};
}

TEST(DumpCommand, PrintsRfc4180WithTheAgreedValueForms) {
    KELMORA_REQUIRE_SAMPLES();
    const CommandRun r = dump(test::samplePath("celebithil__Rparadox/TypSammlung.DB"));
    ASSERT_EQ(r.code, 0) << r.err;
    const auto rows = test::parseCsv(r.out);
    // Six parsed rows: the header in row 0, then the records, with "Zweite Zeile" last in row 5.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0][2], "Währung");
    // Row "Zweite Zeile": negative numbers, date, time, timestamp, logical.
    const auto& row = rows[5];
    EXPECT_EQ(row[0], "Zweite Zeile");
    EXPECT_EQ(row[1], "-40");
    EXPECT_EQ(row[5], "-40");
    // Dates, times and timestamps come out as ISO forms, and a logical value as "true".
    EXPECT_EQ(row[6], "1999-09-09");
    EXPECT_EQ(row[7], "11:11:11");
    EXPECT_EQ(row[8], "2003-06-10 11:11:11");
    EXPECT_EQ(row[10], "true");
    // Decimal numbers use a point, not a German comma.
    EXPECT_EQ(rows[3][1], "1.34");
}

TEST(DumpCommand, BlobsBytesAndQuoting) {
    KELMORA_REQUIRE_SAMPLES();
    const CommandRun fields = dump(test::samplePath("leonhad__paradoxdriver/db/fields.db"));
    ASSERT_EQ(fields.code, 0) << fields.err;
    // A formatted memo is printed as a placeholder giving its length, not its text.
    EXPECT_NE(fields.out.find("[FmtMemo 169 bytes]"), std::string::npos);
    const CommandRun bytes = dump(test::samplePath("leonhad__paradoxdriver/fields/bytes.db"));
    // Byte fields come out as "0x" followed by hex digits.
    EXPECT_NE(bytes.out.find("0x3100320033"), std::string::npos);
    // Memos with line breaks are quoted.
    const CommandRun memo = dump(test::samplePath("ademkocamaz__lazarus-paradox/BdeTest/Test.DB"));
    ASSERT_EQ(memo.code, 0) << memo.err;
    // A memo with a line break is put in double quotes, as RFC 4180 requires for a field holding a
    // newline.
    EXPECT_NE(memo.out.find("\"Hello there memo\n"), std::string::npos);
}

TEST(DumpCommand, CodePageOverride) {
    KELMORA_REQUIRE_SAMPLES();
    const CommandRun r = dump(test::samplePath("grigoryvp__pyparadox/test.db"), {"", "CP1251"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The header says 1252, but the text is Cyrillic.
    EXPECT_NE(r.out.find("\xD0"), std::string::npos);
}

TEST(DumpCommand, ExitCodes) {
    KELMORA_REQUIRE_SAMPLES();
    // A table that cannot be opened is bad input: exit 2.
    EXPECT_EQ(dump("/nonexistent/TABLE.DB").code, 2);
    const CommandRun wrong =
        dump(test::samplePath("leonhad__paradoxdriver/encrypt/encrypted.db"), {"pandur", ""});
    // A table that opens but cannot be read with the given access gives exit 1, and stderr names
    // the file.
    EXPECT_EQ(wrong.code, 1);
    EXPECT_NE(wrong.err.find("Fehler: encrypted.db"), std::string::npos);
    // A missing .MB: the records are printed, the unreadable memos reported.
    const CommandRun membre = dump(test::samplePath("teverett__paradoxReader/MEMBRE.DB"));
    EXPECT_EQ(membre.code, 1);
    // Without its .MB file the table's rows are still printed; only the memos are reported on
    // stderr, and the exit code is 1.
    EXPECT_EQ(test::parseCsv(membre.out).size(), 7u);
    EXPECT_NE(membre.err.find(".MB"), std::string::npos);
}

TEST(CheckCommand, SoundAndDamagedTables) {
    KELMORA_REQUIRE_SAMPLES();
    const CommandRun sound = check({test::samplePath("leonhad__paradoxdriver/db/CUSTOMER.DB")});
    EXPECT_EQ(sound.code, 0) << sound.out;
    EXPECT_NE(sound.out.find(": OK"), std::string::npos);

    test::TempDir dir;
    // The damage is done to a copy in a temporary directory, so the sample stays intact.
    const std::string copy = dir.copySample("leonhad__paradoxdriver/db/ORDERS.DB");
    {
        // Break the record count in the header.
        std::fstream f(copy, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(6);
        const char bad[4] = {1, 0, 0, 0};
        f.write(bad, 4);
    }
    // Checking the directory covers the copy. The report gives the damaged header position in hex,
    // 0x06, matching `seekp(6)`.
    const CommandRun damaged = check({dir.path()});
    EXPECT_EQ(damaged.code, 1);
    EXPECT_NE(damaged.out.find("Position 0x06"), std::string::npos) << damaged.out;
    // A path that does not exist is bad input: exit 2, not 1.
    EXPECT_EQ(check({"/nonexistent"}).code, 2);
}

}  // namespace
}  // namespace kelmora::cli
