// The demo suite: every table sound and readable (also by pxlib when it is installed), the
// same seed giving the same bytes, refusals before anything is written, and the data holding
// each case the conversions tell apart, found by reading the tables back.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/calendar.h"
#include "data/suite_tables.h"
#include "demo/demo_suite.h"
#include "paradox/table.h"
#include "paradox/table_checker.h"
#include "support/byte_text.h"
#include "support/disk.h"
#include "support/temp_dir.h"

#ifdef KELMORA_HAVE_PXLIB
extern "C" {
#include <paradox.h>
}
#endif

namespace kelmora::demo {
namespace {

namespace fsys = std::filesystem;
using paradox::Value;

const char* const kPassword = "geheim";  // not the program's default: the generator takes it
// Key date for every validity, presence and price case below; it is compared with the day numbers
// that Date fields read back as.
const std::int32_t kKeyDate = dayNumber(2017, 1, 1);

// Recursive list of regular files only, as sorted relative paths, so two trees compare as plain
// vectors. Empty directories do not show up here.
std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fsys::recursive_directory_iterator(dir))
        if (e.is_regular_file()) names.push_back(fsys::relative(e.path(), dir).string());
    std::sort(names.begin(), names.end());
    return names;
}

// Reads the whole file in binary mode; a missing file gives an empty string.
std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every suite in these tests is written with kPassword, and with seed 7 unless a test names
// another.
DemoOptions options(int residents, std::vector<std::string> clients, std::uint64_t seed = 7) {
    DemoOptions o;
    o.residents = residents;
    o.clients = std::move(clients);
    o.seed = seed;
    o.password = kPassword;
    return o;
}

// ------------------------------------------------------------------ soundness

class SoundSuite : public ::testing::TestWithParam<int> {};

// Each client directory must contain every suite layout. Each table must pass checkTable, refuse a
// different password and report the header values and field list of its layout.
TEST_P(SoundSuite, EveryTableIsSoundAndEncryptedWithTheGivenPassword) {
    test::TempDir dir;
    const Status s =
        writeDemoSuite(test::disk(), dir.path(), options(GetParam(), {"9999", "0001"}));
    ASSERT_TRUE(s.isOk()) << s.message();
    for (const char* marker : {"CURO.EXE", "VELBO.EXE", "KelmoraTool.DLL"})
        EXPECT_TRUE(fsys::is_regular_file(dir.file(marker))) << marker;
    for (const char* client : {"9999", "0001"}) {
        for (const auto& layout : data::suiteLayouts()) {
            const std::string path = dir.path() + "/" + client + "/" + layout.fileName;
            ASSERT_TRUE(fsys::is_regular_file(path)) << path;
            const auto problems = paradox::checkTable(test::disk(), path, {kPassword, ""});
            // The text after << is only built when the expectation fails, so front() is reached
            // only when problems is not empty.
            EXPECT_TRUE(problems.empty()) << path << ": " << problems.front();

            // Opening with another password must fail with WrongPassword, which shows the table is
            // encrypted.
            auto wrong = paradox::Table::open(test::disk(), path, {"pandur", ""});
            ASSERT_FALSE(wrong.isOk()) << path << " opens without its password";
            EXPECT_EQ(wrong.status().code(), Status::Code::WrongPassword);
            auto t = paradox::Table::open(test::disk(), path, {kPassword, ""});
            ASSERT_TRUE(t.isOk()) << t.status().message();
            const auto& h = t.value()->header();
            EXPECT_EQ(h.level(), 7) << path;
            EXPECT_EQ(h.codePage, 1252) << path;
            EXPECT_EQ(h.sortName, "ANSIINTL") << path;
            EXPECT_EQ(h.sortCode, 0x62) << path;
            EXPECT_EQ(h.blockSize, 4096) << path;
            EXPECT_EQ(h.keyFields, layout.keyFields) << path;
            ASSERT_EQ(t.value()->fields().size(), layout.fields.size()) << path;
            for (std::size_t i = 0; i < layout.fields.size(); ++i) {
                EXPECT_EQ(t.value()->fields()[i].name, layout.fields[i].name) << path;
                EXPECT_EQ(t.value()->fields()[i].type, layout.fields[i].type) << path;
            }
            // With a single resident some tables may have no records, so record counts are checked
            // only from 120 residents up.
            if (GetParam() >= 120) {
                EXPECT_GT(t.value()->recordCount(), 0u) << path;
            }
        }
        // Service types are read through their index on KBZ.
        EXPECT_TRUE(fsys::is_regular_file(dir.path() + "/" + client + "/GP_ANWFormen.X02"));
        // The service type table must also have both of its secondary index files for the KBZ
        // index.
        EXPECT_TRUE(fsys::is_regular_file(dir.path() + "/" + client + "/GP_ANWFormen.Y02"));
    }
}

// One tiny suite, the size SuiteContent uses, and a large one.
INSTANTIATE_TEST_SUITE_P(Residents, SoundSuite, ::testing::Values(1, 120, 700));

// ------------------------------------------------------------------ determinism

TEST(DemoSuite, SameSeedGivesTheSameBytesAndAnotherSeedOtherData) {
    // a and b use the same seed 42, and c uses 43.
    test::TempDir a, b, c;
    ASSERT_TRUE(writeDemoSuite(test::disk(), a.path(), options(80, {"9999", "12"}, 42)).isOk());
    // Table headers note a time of writing in seconds: the second run must not see the same
    // clock to prove that the suite does not depend on it.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    ASSERT_TRUE(writeDemoSuite(test::disk(), b.path(), options(80, {"9999", "12"}, 42)).isOk());
    ASSERT_TRUE(writeDemoSuite(test::disk(), c.path(), options(80, {"9999", "12"}, 43)).isOk());
    const auto files = filesIn(a.path());
    // All three runs must produce the same file list, so the seed changes contents and never the
    // set of files.
    ASSERT_EQ(files, filesIn(b.path()));
    ASSERT_EQ(files, filesIn(c.path()));
    for (const auto& f : files)
        EXPECT_TRUE(bytesOf(a.file(f)) == bytesOf(b.file(f))) << f << " differs for the same seed";
    // Another seed must change the master table, and within one run the two clients must get
    // different data.
    EXPECT_NE(bytesOf(a.file("9999/GP_BTRStamm.DB")), bytesOf(c.file("9999/GP_BTRStamm.DB")));
    EXPECT_NE(bytesOf(a.file("9999/GP_BTRStamm.DB")), bytesOf(a.file("12/GP_BTRStamm.DB")));
}

// ------------------------------------------------------------------ refusals

struct Refusal {
    const char* name;
    std::vector<std::string> existing;  // directories made in DIR beforehand
    int residents;
    std::vector<std::string> clients;
};

// Each case must be refused. ExistingClientOtherCase expects a refusal when the existing directory
// differs only in letter case, and it puts the valid "0001" first, so nothing may be written
// before every client has been checked. Client names are refused when empty, written twice, five
// characters long or containing a path.
const Refusal kRefusals[] = {
    {"ExistingClient", {"9999"}, 120, {"9999"}},
    {"ExistingClientOtherCase", {"ab"}, 120, {"0001", "AB"}},
    {"NoResidents", {}, 0, {"9999"}},
    {"TooManyResidents", {}, kMaxDemoResidents + 1, {"9999"}},
    {"NoClients", {}, 120, {}},
    {"ClientTwice", {}, 120, {"1", "2", "1"}},
    {"ClientTooLong", {}, 120, {"12345"}},
    {"ClientWithPath", {}, 120, {"../x"}},
    {"EmptyClient", {}, 120, {""}},
};

class RefusedSuite : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedSuite, RefusesWithAGermanMessageAndWritesNothing) {
    const Refusal& r = GetParam();
    test::TempDir dir;
    for (const auto& d : r.existing) fsys::create_directory(dir.file(d));
    // filesIn skips directories, so the top-level entries are listed as well; this catches a
    // client directory that is created and left empty.
    const auto before = filesIn(dir.path());
    std::vector<std::string> dirsBefore;
    for (const auto& e : fsys::directory_iterator(dir.path()))
        dirsBefore.push_back(e.path().filename().string());

    DemoOptions o = options(r.residents, r.clients);
    const Status s = writeDemoSuite(test::disk(), dir.path(), o);
    ASSERT_FALSE(s.isOk());
    // Only the code and a non-empty message are checked, not the message text.
    EXPECT_EQ(s.code(), Status::Code::InvalidArgument) << s.message();
    EXPECT_FALSE(s.message().empty());

    EXPECT_EQ(filesIn(dir.path()), before);
    std::vector<std::string> dirsAfter;
    for (const auto& e : fsys::directory_iterator(dir.path()))
        dirsAfter.push_back(e.path().filename().string());
    // directory_iterator gives no fixed order, so both lists are sorted before they are compared.
    std::sort(dirsBefore.begin(), dirsBefore.end());
    std::sort(dirsAfter.begin(), dirsAfter.end());
    EXPECT_EQ(dirsAfter, dirsBefore);
}

// The name generator uses Refusal::name, so each case shows up under its own test name.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedSuite, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& c) {
                             return std::string(c.param.name);
                         });

// A second run for an existing client is refused. A run for a new client is then added to the same
// directory and must leave the bytes of the first client's master table unchanged.
TEST(DemoSuite, AddsAClientBesideAnExistingOne) {
    test::TempDir dir;
    ASSERT_TRUE(writeDemoSuite(test::disk(), dir.path(), options(5, {"9999"})).isOk());
    const std::string before = bytesOf(dir.file("9999/GP_BTRStamm.DB"));
    const Status again = writeDemoSuite(test::disk(), dir.path(), options(5, {"9999"}));
    EXPECT_EQ(again.code(), Status::Code::InvalidArgument);
    ASSERT_TRUE(writeDemoSuite(test::disk(), dir.path(), options(5, {"0002"})).isOk());
    EXPECT_EQ(bytesOf(dir.file("9999/GP_BTRStamm.DB")), before);
    EXPECT_TRUE(fsys::is_regular_file(dir.file("0002/GP_BTRStamm.DB")));
}

// ------------------------------------------------------------------ content

// One table read back whole.
struct Loaded {
    // names keeps the table's field order, and each row holds one Value per field at the same
    // index.
    std::vector<std::string> names;
    std::vector<std::vector<Value>> rows;

    // Exact-case linear search. An unknown name records a failure and returns column 0, so the
    // test goes on reading the wrong column instead of crashing.
    int col(const std::string& name) const {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return static_cast<int>(i);
        ADD_FAILURE() << "no field " << name;
        return 0;
    }
    const Value& at(std::size_t row, const std::string& name) const {
        return rows[row][static_cast<std::size_t>(col(name))];
    }
    // The accessors return "", 0, 0.0 or day 0 for a blank value or one of another type, so blank
    // and zero look alike through them; tests that must tell them apart use at().isNull().
    std::string text(std::size_t row, const std::string& name) const {
        const Value& v = at(row, name);
        return v.is<std::string>() ? v.as<std::string>() : "";
    }
    std::int64_t number(std::size_t row, const std::string& name) const {
        const Value& v = at(row, name);
        return v.is<std::int64_t>() ? v.as<std::int64_t>() : 0;
    }
    double amount(std::size_t row, const std::string& name) const {
        const Value& v = at(row, name);
        return v.is<double>() ? v.as<double>() : 0;
    }
    std::int32_t date(std::size_t row, const std::string& name) const {
        const Value& v = at(row, name);
        return v.is<paradox::Date>() ? v.as<paradox::Date>().day : 0;
    }
    // nullopt stands for a blank logical field and stays distinct from false.
    std::optional<bool> flag(std::size_t row, const std::string& name) const {
        const Value& v = at(row, name);
        if (!v.is<bool>()) return std::nullopt;
        return v.as<bool>();
    }
    // Valid on day d as the conversions read validity: a blank VON passes, a blank BIS fails.
    bool validOn(std::size_t row, std::int32_t d) const {
        // A date of 0 is blank. For example, VON blank and BIS on the key date is valid, while BIS
        // blank is never valid.
        const std::int32_t von = date(row, "VON"), bis = date(row, "BIS");
        return (von == 0 || von <= d) && bis != 0 && bis >= d;
    }
    std::size_t size() const { return rows.size(); }
};

// Opens with kPassword. If the open or a record read fails, it records a failure and returns the
// rows read so far.
Loaded load(const std::string& dir, const std::string& file) {
    Loaded l;
    auto t = paradox::Table::open(test::disk(), dir + "/" + file, {kPassword, ""});
    if (!t.isOk()) {
        ADD_FAILURE() << t.status().message();
        return l;
    }
    for (const auto& f : t.value()->fields()) l.names.push_back(f.name);
    for (std::size_t r = 0; r < t.value()->recordCount(); ++r) {
        auto rec = t.value()->record(r);
        if (!rec.isOk()) {
            ADD_FAILURE() << rec.status().message();
            return l;
        }
        l.rows.push_back(rec.value());
    }
    return l;
}

// Loads all sixteen tables of one client directory once, so the case predicates can join them
// freely.
struct Suite {
    Loaded master, second, levels, stations, stays, types, details, links, positions, prices,
        formulas, accounts, assignments, absences, own, payers;

    explicit Suite(const std::string& d)
        : master(load(d, "GP_BTRStamm.DB")),
          second(load(d, "GP_BTRSTAMM2.DB")),
          levels(load(d, "GP_PSTUFEN.DB")),
          stations(load(d, "GP_STATIONEN.DB")),
          stays(load(d, "GP_EAZeiten.DB")),
          types(load(d, "GP_ANWFormen.DB")),
          details(load(d, "ABR_LaDetail.DB")),
          links(load(d, "ABR_LSTART_BERPOS.DB")),
          positions(load(d, "ABR_BERPOS.DB")),
          prices(load(d, "ABR_BERPREISE.DB")),
          formulas(load(d, "ABR_BERFORMEL.DB")),
          accounts(load(d, "ABR_KONTIERUNG.DB")),
          assignments(load(d, "ABR_BTR_LA.DB")),
          absences(load(d, "ABR_BTR_ABS.DB")),
          own(load(d, "ABR_BTR_BERPOS.DB")),
          payers(load(d, "ABR_KSTPF_BERPOS.DB")) {}

    // A resident as the conversions see one on the key date.
    struct Resident {
        std::size_t row;
        std::int64_t intnr;
        bool active, locked, present;
        // Only the first valid record in table order sets level. A valid record with a blank level
        // gives "", which is different from nullopt (no valid record at all).
        std::optional<std::string> level;  // first record valid on the key date, in key order
        int validLevels = 0, levelRecords = 0;
        bool hasSecondPart = false;
        std::optional<bool> eak;
        // Starts at 1 because the master record counts as one stay; each stay record of the
        // resident adds one.
        int stays = 1;
    };

    // Entry and exit are inclusive, and a blank date leaves that end open. Unlike validOn, a blank
    // exit passes.
    bool covers(std::int32_t entry, std::int32_t exit, std::int32_t d) const {
        return (entry == 0 || entry <= d) && (exit == 0 || exit >= d);
    }

    std::vector<Resident> residents() const {
        std::vector<Resident> out;
        for (std::size_t r = 0; r < master.size(); ++r) {
            Resident x{};
            x.row = r;
            x.intnr = master.number(r, "INTNR");
            x.active = master.flag(r, "AKTIV").value_or(false);
            x.locked = master.flag(r, "GESPERRT").value_or(false);
            // Presence starts from the master record's entry and exit, and any stay record that
            // covers the key date also makes the resident present.
            x.present = covers(master.date(r, "EDAT"), master.date(r, "ADAT"), kKeyDate);
            for (std::size_t s = 0; s < stays.size(); ++s) {
                if (stays.number(s, "BNR") != x.intnr) continue;
                ++x.stays;
                x.present =
                    x.present || covers(stays.date(s, "EDAT"), stays.date(s, "ADAT"), kKeyDate);
            }
            for (std::size_t l = 0; l < levels.size(); ++l) {
                if (levels.number(l, "BNR") != x.intnr) continue;
                ++x.levelRecords;
                if (!levels.validOn(l, kKeyDate)) continue;
                if (!x.level) x.level = levels.text(l, "PSTUFE");
                ++x.validLevels;
            }
            // Only the first second-part record of a resident is read. A blank Check2 leaves eak
            // as nullopt.
            for (std::size_t s = 0; s < second.size(); ++s)
                if (second.number(s, "BNR") == x.intnr) {
                    x.hasSecondPart = true;
                    x.eak = second.flag(s, "Check2");
                    break;
                }
            out.push_back(x);
        }
        return out;
    }
};

class SuiteContent : public ::testing::Test {
  protected:
    // The suite is written once for all tests of the fixture and kept in statics until
    // TearDownTestSuite deletes it.
    static void SetUpTestSuite() {
        dir_ = new test::TempDir();
        const Status s = writeDemoSuite(test::disk(), dir_->path(), options(120, {"9999"}));
        ASSERT_TRUE(s.isOk()) << s.message();
        suite_ = new Suite(dir_->path() + "/9999");
    }
    static void TearDownTestSuite() {
        delete suite_;
        delete dir_;
    }
    static test::TempDir* dir_;
    static Suite* suite_;
};
test::TempDir* SuiteContent::dir_ = nullptr;
Suite* SuiteContent::suite_ = nullptr;

using Resident = Suite::Resident;
struct ResidentCase {
    std::string name;
    std::function<bool(const Resident&, const Suite&)> holds;
};

// A resident the conversions list on the key date: active and present.
bool listed(const Resident& r) {
    return r.active && r.present;
}

// Five levels times with or without EAK give ten cases, followed by the special cases below.
TEST_F(SuiteContent, ResidentsShowEveryCaseOfTheCareLevelConversion) {
    const Suite& s = *suite_;
    std::vector<ResidentCase> cases;
    for (const char* level : {"0", "1", "2", "3", "3H"})
        for (bool eak : {false, true})
            cases.push_back({std::string("level ") + level + (eak ? " with" : " without") + " EAK",
                             [level, eak](const Resident& r, const Suite&) {
                                 // Comparing the optional with level is false for nullopt, and a
                                 // blank or missing EAK counts as "without".
                                 return listed(r) && r.level == level &&
                                        r.eak.value_or(false) == eak;
                             }});
    const std::vector<ResidentCase> more = {
        {"no care level at all",
         [](const Resident& r, const Suite&) { return listed(r) && r.levelRecords == 0; }},
        {"valid record without level",
         [](const Resident& r, const Suite&) { return listed(r) && r.level == ""; }},
        {"level in lower case",
         [](const Resident& r, const Suite&) { return listed(r) && r.level == "3h"; }},
        {"already a care grade",
         [](const Resident& r, const Suite&) {
             // A level that already starts with "G".
             return listed(r) && r.level && r.level->rfind("G", 0) == 0;
         }},
        {"two records valid on the key date",
         [](const Resident& r, const Suite&) { return listed(r) && r.validLevels >= 2; }},
        {"record ending on the key date",
         [](const Resident& r, const Suite& su) {
             for (std::size_t l = 0; l < su.levels.size(); ++l)
                 if (su.levels.number(l, "BNR") == r.intnr && su.levels.date(l, "BIS") == kKeyDate)
                     return listed(r);
             return false;
         }},
        {"only record ends the day before the key date",
         [](const Resident& r, const Suite& su) {
             // The resident must have a record ending the day before the key date and no record
             // valid on it.
             for (std::size_t l = 0; l < su.levels.size(); ++l)
                 if (su.levels.number(l, "BNR") == r.intnr &&
                     su.levels.date(l, "BIS") == kKeyDate - 1)
                     return listed(r) && r.validLevels == 0;
             return false;
         }},
        {"record beginning on the key date",
         [](const Resident& r, const Suite& su) {
             // Begins on the key date and is not already a care grade.
             for (std::size_t l = 0; l < su.levels.size(); ++l)
                 if (su.levels.number(l, "BNR") == r.intnr &&
                     su.levels.date(l, "VON") == kKeyDate &&
                     su.levels.text(l, "PSTUFE").rfind("G", 0) != 0)
                     return listed(r);
             return false;
         }},
        {"without EAK record",
         [](const Resident& r, const Suite&) { return listed(r) && !r.hasSecondPart; }},
        {"EAK flag blank",
         [](const Resident& r, const Suite&) {
             // A second-part record exists but its flag is blank, unlike a resident with no
             // second-part record at all.
             return listed(r) && r.hasSecondPart && !r.eak.has_value();
         }},
        {"inactive but present",
         [](const Resident& r, const Suite&) { return !r.active && r.present; }},
        {"locked and present",
         [](const Resident& r, const Suite&) { return r.active && r.locked && r.present; }},
        {"active but absent on the key date",
         [](const Resident& r, const Suite&) { return r.active && !r.present; }},
        {"enters after the key date",
         [](const Resident& r, const Suite& su) {
             return su.master.date(r.row, "EDAT") > kKeyDate && !r.present;
         }},
        {"leaves on the key date",
         [](const Resident& r, const Suite& su) {
             return su.master.date(r.row, "ADAT") == kKeyDate && r.present;
         }},
        {"enters on the key date",
         [](const Resident& r, const Suite& su) {
             return su.master.date(r.row, "EDAT") == kKeyDate && r.present;
         }},
        {"stay without entry and exit date",
         [](const Resident& r, const Suite& su) {
             return su.master.date(r.row, "EDAT") == 0 && su.master.date(r.row, "ADAT") == 0;
         }},
        {"several stays, the last stay record open",
         [](const Resident& r, const Suite& su) {
             // last is the resident's final stay record in table order; stays >= 3 means the
             // master record plus at least two stay records.
             std::optional<std::size_t> last;
             for (std::size_t i = 0; i < su.stays.size(); ++i)
                 if (su.stays.number(i, "BNR") == r.intnr) last = i;
             return listed(r) && r.stays >= 3 && last && su.stays.date(*last, "ADAT") == 0;
         }},
        {"several stays, the last stay record closed",
         [](const Resident& r, const Suite& su) {
             std::optional<std::size_t> last;
             for (std::size_t i = 0; i < su.stays.size(); ++i)
                 if (su.stays.number(i, "BNR") == r.intnr) last = i;
             return listed(r) && last && su.stays.date(*last, "ADAT") != 0;
         }},
        {"weekend code blank",
         [](const Resident& r, const Suite& su) {
             return listed(r) && su.master.text(r.row, "ANW_Werk") == "ANW" &&
                    su.master.text(r.row, "ANW_SaSo").empty();
         }},
        {"codes in lower case",
         [](const Resident& r, const Suite& su) {
             return listed(r) && su.master.text(r.row, "ANW_Werk") == "anw";
         }},
        {"without station",
         [](const Resident& r, const Suite& su) {
             // Only a truly blank STATION counts; a 0 would read the same through number().
             return listed(r) && su.master.at(r.row, "STATION").isNull();
         }},
        {"name with ß",
         [](const Resident& r, const Suite& su) {
             // Text values are compared as UTF-8 strings.
             return (su.master.text(r.row, "Name") + su.master.text(r.row, "Vorname")).find("ß") !=
                    std::string::npos;
         }},
        {"name with umlaut",
         [](const Resident& r, const Suite& su) {
             const std::string n = su.master.text(r.row, "Name");
             for (const char* u : {"ä", "ö", "ü", "Ä", "Ö", "Ü"})
                 if (n.find(u) != std::string::npos) return true;
             return false;
         }},
    };
    cases.insert(cases.end(), more.begin(), more.end());

    const auto residents = s.residents();
    // Exactly the 120 residents requested in SetUpTestSuite.
    ASSERT_EQ(residents.size(), 120u);
    // Each case must hold for at least one resident; a failure reports its index and name.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const bool found = std::any_of(residents.begin(), residents.end(),
                                       [&](const Resident& r) { return cases[i].holds(r, s); });
        EXPECT_TRUE(found) << "case " << i << " " << cases[i].name;
    }
}

struct TableCase {
    const char* name;
    std::function<bool(const Suite&)> holds;
};

// Returns on the first row index that satisfies p, false for an empty table.
template <typename Pred>
bool anyRow(const Loaded& t, Pred p) {
    for (std::size_t r = 0; r < t.size(); ++r)
        if (p(r)) return true;
    return false;
}

TEST_F(SuiteContent, BillingTablesShowEveryCaseOfTheBillingConversion) {
    const std::vector<TableCase> cases = {
        {"service type switched off",
         [](const Suite& s) {
             // The optional is compared with true, so a blank flag does not count as switched off.
             return anyRow(s.details,
                           [&](std::size_t r) { return s.details.flag(r, "KZ11") == true; });
         }},
        {"service type with KZ11 blank",
         [](const Suite& s) {
             // !flag is true only for a blank flag; an explicit false does not count.
             return anyRow(s.details, [&](std::size_t r) { return !s.details.flag(r, "KZ11"); });
         }},
        {"service type without options record",
         [](const Suite& s) {
             // A service type whose INTNR appears as LANR in no details row.
             return anyRow(s.types, [&](std::size_t t) {
                 return !anyRow(s.details, [&](std::size_t d) {
                     return s.details.number(d, "LANR") == s.types.number(t, "INTNR");
                 });
             });
         }},
        {"calendar position and not",
         [](const Suite& s) {
             // Both an explicit true and an explicit false are required; blank counts as neither.
             return anyRow(s.types,
                           [&](std::size_t r) { return s.types.flag(r, "KALPOS") == true; }) &&
                    anyRow(s.types,
                           [&](std::size_t r) { return s.types.flag(r, "KALPOS") == false; });
         }},
        {"short name with the prefix in lower case",
         [](const Suite& s) {
             return anyRow(s.types, [&](std::size_t r) {
                 return s.types.text(r, "KBZ").rfind("pg_", 0) == 0;
             });
         }},
        {"position linked to several service types",
         [](const Suite& s) {
             // Collects the distinct service types per position; more than one type for a position
             // satisfies the case.
             std::map<std::int64_t, std::set<std::int64_t>> types;
             for (std::size_t r = 0; r < s.links.size(); ++r)
                 types[s.links.number(r, "BERPOS_NR")].insert(s.links.number(r, "LA_NR"));
             return std::any_of(types.begin(), types.end(),
                                [](const auto& p) { return p.second.size() > 1; });
         }},
        {"position linked twice to one service type",
         [](const Suite& s) {
             // Counts the links of each (service type, position) pair, so a duplicated link shows
             // up as a count above 1.
             std::map<std::pair<std::int64_t, std::int64_t>, int> n;
             for (std::size_t r = 0; r < s.links.size(); ++r)
                 ++n[{s.links.number(r, "LA_NR"), s.links.number(r, "BERPOS_NR")}];
             return std::any_of(n.begin(), n.end(), [](const auto& p) { return p.second > 1; });
         }},
        {"link to a missing position",
         [](const Suite& s) {
             return anyRow(s.links, [&](std::size_t l) {
                 return !anyRow(s.positions, [&](std::size_t p) {
                     return s.positions.number(p, "INTNR") == s.links.number(l, "BERPOS_NR");
                 });
             });
         }},
        {"text \"Pflegestufe 3H\"",
         [](const Suite& s) {
             return anyRow(s.positions, [&](std::size_t r) {
                 return (s.positions.text(r, "LstName") + s.positions.text(r, "ReText"))
                            .find("Pflegestufe 3H") != std::string::npos;
             });
         }},
        {"text \"Pst. 1\"",
         [](const Suite& s) {
             return anyRow(s.positions, [&](std::size_t r) {
                 return s.positions.text(r, "LstName").find("Pst. 1") != std::string::npos;
             });
         }},
        {"every care level on positions, and none",
         [](const Suite& s) {
             std::set<std::string> levels;
             for (std::size_t r = 0; r < s.positions.size(); ++r)
                 levels.insert(s.positions.text(r, "PStufe"));
             // The empty string stands for positions with a blank PStufe.
             return levels.count("0") && levels.count("1") && levels.count("2") &&
                    levels.count("3") && levels.count("3H") && levels.count("");
         }},
        {"the four replaced amounts valid on the key date",
         [](const Suite& s) {
             // Amounts are compared exactly as doubles, and each of the four must have a row that
             // is valid on the key date.
             for (double amount : {1064.0, 1330.0, 1612.0, 1995.0})
                 if (!anyRow(s.prices, [&](std::size_t r) {
                         return s.prices.amount(r, "PREIS") == amount &&
                                s.prices.validOn(r, kKeyDate);
                     }))
                     return false;
             return true;
         }},
        {"a valid price of another amount",
         [](const Suite& s) {
             return anyRow(s.prices, [&](std::size_t r) {
                 const double a = s.prices.amount(r, "PREIS");
                 return s.prices.validOn(r, kKeyDate) && a != 1064 && a != 1330 && a != 1612 &&
                        a != 1995;
             });
         }},
        {"expired price",
         [](const Suite& s) {
             // A blank BIS reads as 0, so it is excluded before the comparison with the key date.
             return anyRow(s.prices, [&](std::size_t r) {
                 return s.prices.date(r, "BIS") != 0 && s.prices.date(r, "BIS") < kKeyDate;
             });
         }},
        {"price from a later date",
         [](const Suite& s) {
             return anyRow(s.prices,
                           [&](std::size_t r) { return s.prices.date(r, "VON") > kKeyDate; });
         }},
        {"price from the key date",
         [](const Suite& s) {
             return anyRow(s.prices,
                           [&](std::size_t r) { return s.prices.date(r, "VON") == kKeyDate; });
         }},
        {"price without end",
         [](const Suite& s) {
             return anyRow(s.prices, [&](std::size_t r) { return s.prices.date(r, "BIS") == 0; });
         }},
        {"valid formula with a long memo",
         [](const Suite& s) {
             return anyRow(s.formulas, [&](std::size_t r) {
                 // A memo of more than 50 bytes.
                 return s.formulas.validOn(r, kKeyDate) && s.formulas.text(r, "Formel").size() > 50;
             });
         }},
        {"expired and later formulas",
         [](const Suite& s) {
             return anyRow(s.formulas,
                           [&](std::size_t r) { return s.formulas.date(r, "BIS") < kKeyDate; }) &&
                    anyRow(s.formulas,
                           [&](std::size_t r) { return s.formulas.date(r, "VON") > kKeyDate; });
         }},
        {"account assignments of kind 1 and others",
         [](const Suite& s) {
             // The "other" side includes a blank KZ, which reads as "".
             return anyRow(s.accounts,
                           [&](std::size_t r) { return s.accounts.text(r, "KZ") == "1"; }) &&
                    anyRow(s.accounts,
                           [&](std::size_t r) { return s.accounts.text(r, "KZ") != "1"; });
         }},
        {"assignment valid, ended, later, without end, in lower case",
         [](const Suite& s) {
             // Each kind must occur at least once: valid, ended the day before, starting later,
             // starting on the key date, without end, and with a lower-case short name.
             const Loaded& a = s.assignments;
             return anyRow(a, [&](std::size_t r) { return a.validOn(r, kKeyDate); }) &&
                    anyRow(a, [&](std::size_t r) { return a.date(r, "BIS") == kKeyDate - 1; }) &&
                    anyRow(a, [&](std::size_t r) { return a.date(r, "VON") > kKeyDate; }) &&
                    anyRow(a, [&](std::size_t r) { return a.date(r, "VON") == kKeyDate; }) &&
                    anyRow(a, [&](std::size_t r) { return a.at(r, "BIS").isNull(); }) &&
                    anyRow(a, [&](std::size_t r) { return a.text(r, "LstKBZ") == "anw"; });
         }},
        {"two valid assignments of one service type for one resident",
         [](const Suite& s) {
             // Counts the valid assignments per resident and service type short name; two or more
             // for one pair satisfies the case.
             std::map<std::pair<std::int64_t, std::string>, int> n;
             for (std::size_t r = 0; r < s.assignments.size(); ++r)
                 if (s.assignments.validOn(r, kKeyDate))
                     ++n[{s.assignments.number(r, "BNR"), s.assignments.text(r, "LstKBZ")}];
             return std::any_of(n.begin(), n.end(), [](const auto& p) { return p.second > 1; });
         }},
        {"absence valid on the key date naming the resident's assignment",
         [](const Suite& s) {
             // The absence refers through INT1 to an assignment's INTNR, and that assignment must
             // belong to the same resident and short name.
             return anyRow(s.absences, [&](std::size_t b) {
                 return s.absences.validOn(b, kKeyDate) &&
                        anyRow(s.assignments, [&](std::size_t a) {
                            return s.assignments.number(a, "INTNR") ==
                                       s.absences.number(b, "INT1") &&
                                   s.assignments.number(a, "BNR") == s.absences.number(b, "BNR") &&
                                   s.assignments.text(a, "LstKBZ") == s.absences.text(b, "LstKBZ");
                        });
             });
         }},
        {"absences before and after the key date, and one without link",
         [](const Suite& s) {
             const Loaded& b = s.absences;
             return anyRow(b,
                           [&](std::size_t r) {
                               return b.date(r, "BIS") != 0 && b.date(r, "BIS") < kKeyDate;
                           }) &&
                    anyRow(b, [&](std::size_t r) { return b.date(r, "VON") > kKeyDate; }) &&
                    anyRow(b, [&](std::size_t r) { return b.at(r, "INT1").isNull(); });
         }},
        {"resident positions valid, ended, later, from the key date, without end",
         [](const Suite& s) {
             const Loaded& o = s.own;
             return anyRow(o, [&](std::size_t r) { return o.validOn(r, kKeyDate); }) &&
                    anyRow(o,
                           [&](std::size_t r) {
                               return o.date(r, "BIS") != 0 && o.date(r, "BIS") < kKeyDate;
                           }) &&
                    anyRow(o, [&](std::size_t r) { return o.date(r, "VON") > kKeyDate; }) &&
                    anyRow(o, [&](std::size_t r) { return o.date(r, "VON") == kKeyDate; }) &&
                    anyRow(o, [&](std::size_t r) { return o.at(r, "BIS").isNull(); });
         }},
        {"payer positions valid, ended, later, without end",
         [](const Suite& s) {
             const Loaded& p = s.payers;
             return anyRow(p, [&](std::size_t r) { return p.validOn(r, kKeyDate); }) &&
                    anyRow(p,
                           [&](std::size_t r) {
                               return p.date(r, "BIS") != 0 && p.date(r, "BIS") < kKeyDate;
                           }) &&
                    anyRow(p, [&](std::size_t r) { return p.date(r, "VON") > kKeyDate; }) &&
                    anyRow(p, [&](std::size_t r) { return p.at(r, "BIS").isNull(); });
         }},
    };
    // Every billing case must hold; a failure names it.
    for (const auto& c : cases) EXPECT_TRUE(c.holds(*suite_)) << c.name;
}

TEST_F(SuiteContent, NoActiveServiceTypeBlocksTheDefaultPrefix) {
    // Otherwise the billing conversion of the demo suite would refuse "PG_" at once.
    const Suite& s = *suite_;
    // Every service type starting with "PG_" must be switched off. off takes the flag of the last
    // matching details row, and a type with no details row stays active, which fails.
    int switchedOffWithPrefix = 0;
    for (std::size_t t = 0; t < s.types.size(); ++t) {
        if (s.types.text(t, "KBZ").rfind("PG_", 0) != 0) continue;
        bool off = false;
        for (std::size_t d = 0; d < s.details.size(); ++d)
            if (s.details.number(d, "LANR") == s.types.number(t, "INTNR"))
                off = s.details.flag(d, "KZ11").value_or(false);
        EXPECT_TRUE(off) << s.types.text(t, "KBZ") << " is active";
        switchedOffWithPrefix += off ? 1 : 0;
    }
    // Ensures at least one "PG_" type exists, so the loop above checks something.
    EXPECT_GT(switchedOffWithPrefix, 0);
}

TEST_F(SuiteContent, EveryReferenceResolves) {
    const Suite& s = *suite_;
    // Collects a field's values as a set; blank values read as 0.
    auto ids = [](const Loaded& t, const char* field) {
        std::set<std::int64_t> out;
        for (std::size_t r = 0; r < t.size(); ++r) out.insert(t.number(r, field));
        return out;
    };
    const auto residents = ids(s.master, "INTNR");
    const auto types = ids(s.types, "INTNR");
    const auto positions = ids(s.positions, "INTNR");
    const auto stations = ids(s.stations, "INR");
    struct Ref {
        const Loaded* table;
        const char* field;
        const std::set<std::int64_t>* targets;
    };
    // Every foreign key of the suite together with the table of ids it must hit.
    const Ref refs[] = {
        {&s.second, "BNR", &residents},         {&s.levels, "BNR", &residents},
        {&s.stays, "BNR", &residents},          {&s.assignments, "BNR", &residents},
        {&s.absences, "BNR", &residents},       {&s.own, "IntBTRNr", &residents},
        {&s.details, "LANR", &types},           {&s.links, "LA_NR", &types},
        {&s.assignments, "LstArtNr", &types},   {&s.absences, "LstArtNr", &types},
        {&s.prices, "LEISTNR", &positions},     {&s.formulas, "LEISTNR", &positions},
        {&s.accounts, "BerPosNr", &positions},  {&s.own, "IntBerPosNr", &positions},
        {&s.payers, "IntBerPosNr", &positions},
    };
    // Each row's reference must be among the target ids.
    for (const auto& ref : refs)
        for (std::size_t r = 0; r < ref.table->size(); ++r)
            EXPECT_TRUE(ref.targets->count(ref.table->number(r, ref.field)))
                << ref.field << " " << ref.table->number(r, ref.field) << " points nowhere";
    // STATION may be blank; only filled values must match a station INR.
    for (std::size_t r = 0; r < s.master.size(); ++r) {
        if (!s.master.at(r, "STATION").isNull()) {
            EXPECT_TRUE(stations.count(s.master.number(r, "STATION")));
        }
    }
    // Residents are referred to by their record number, which is not the number users see.
    EXPECT_TRUE(anyRow(s.master, [&](std::size_t r) {
        // At least one resident must have different INTNR and BNR, so code that mixes them up
        // would fail on the demo data.
        return s.master.number(r, "INTNR") != s.master.number(r, "BNR");
    }));
}

// ------------------------------------------------------------------ pxlib

#ifdef KELMORA_HAVE_PXLIB

// pxlib, an independent reader, reads every table: record counts, and the text and integer
// values of every record agree with the engine's.
TEST_F(SuiteContent, PxlibReadsEveryTable) {
    // For each layout, pxlib's record count and its alpha and long values are compared with what
    // load() read.
    for (const auto& layout : data::suiteLayouts()) {
        const std::string path = dir_->path() + "/9999/" + layout.fileName;
        const Loaded ours = load(dir_->path() + "/9999", layout.fileName);
        FILE* fp = std::fopen(path.c_str(), "rb");
        ASSERT_NE(fp, nullptr);
        pxdoc_t* doc = PX_new();
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(PX_open_fp(doc, fp), 0) << path;
        ASSERT_EQ(PX_get_num_records(doc), static_cast<int>(ours.size())) << path;
        const pxhead_t& h = *doc->px_head;
        // One buffer of pxlib's record size, reused for every record.
        std::string buf(static_cast<std::size_t>(h.px_recordsize), '\0');
        for (int r = 0; r < PX_get_num_records(doc); ++r) {
            ASSERT_NE(PX_get_record(doc, r, buf.data()), nullptr) << path << " record " << r;
            // Fields lie back to back in the record, so each field's data starts at the sum of the
            // lengths before it.
            int offset = 0;
            for (int f = 0; f < h.px_numfields; ++f) {
                const pxfield_t& fd = h.px_fields[f];
                char* data = buf.data() + offset;
                offset += fd.px_flen;
                const Value& v =
                    ours.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(f)];
                // A field whose first four bytes (or all of them, if shorter) are zero is treated
                // as blank here.
                bool blank = true;
                for (int i = 0; i < std::min(fd.px_flen, 4); ++i) blank = blank && data[i] == 0;
                if (fd.px_ftype == pxfAlpha) {
                    char* text = nullptr;
                    const int ret = PX_get_data_alpha(doc, data, fd.px_flen, &text);
                    // When pxlib returns no text, the engine must report the field as null.
                    if (ret <= 0 || !text) {
                        EXPECT_TRUE(v.isNull()) << path << " " << fd.px_fname;
                        continue;
                    }
                    // pxlib returns code page 1252 bytes, so they are converted to UTF-8 before
                    // the comparison; "#BLANK" makes a non-string engine value fail.
                    EXPECT_EQ(test::iconvToUtf8(text, "CP1252"),
                              v.is<std::string>() ? v.as<std::string>() : "#BLANK")
                        << path << " " << fd.px_fname;
                    doc->free(doc, text);
                } else if (fd.px_ftype == pxfLong || fd.px_ftype == pxfAutoInc) {
                    long n = 0;
                    // Decodes the field's four bytes. The result is compared only when the field
                    // is not blank, because a blank field must be null in the engine.
                    PX_get_data_long(doc, data, 4, &n);
                    if (blank) {
                        EXPECT_TRUE(v.isNull()) << path << " " << fd.px_fname;
                    } else {
                        EXPECT_EQ(static_cast<std::int64_t>(n), v.as<std::int64_t>())
                            << path << " " << fd.px_fname;
                    }
                }
            }
        }
        // A stream left on the document is released with the document's own free function before
        // PX_delete, and the FILE opened above is closed last.
        if (doc->px_stream) {
            doc->free(doc, doc->px_stream);
            doc->px_stream = nullptr;
        }
        PX_delete(doc);
        std::fclose(fp);
    }
}

#endif

}  // namespace
}  // namespace kelmora::demo
