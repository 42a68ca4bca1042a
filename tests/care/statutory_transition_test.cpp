// An independent check of the Prüfliste against § 140 Abs. 2 SGB XI on demo suites: the
// law's grade is worked out here from the raw table rows with a table of its own (status on
// 31.12.2016), and the residents whose law grade differs from the grade the run will write
// must be exactly those the Prüfliste lists as deviating, at three key dates.

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <optional>
#include <set>

#include "care/care_conversion.h"
#include "core/calendar.h"
#include "data/session.h"
#include "demo/demo_suite.h"
#include "support/disk.h"
#include "support/temp_dir.h"

namespace kelmora::care {
namespace {

// § 140 Abs. 2 Satz 3 SGB XI: level (and limited everyday competence) -> grade; "-" none.
const std::map<std::pair<std::string, bool>, std::string> kLaw = {
    {{"", false}, ""},    {{"", true}, "G2"},  {{"0", false}, ""},    {{"0", true}, "G2"},
    {{"1", false}, "G2"}, {{"1", true}, "G3"}, {{"2", false}, "G3"},  {{"2", true}, "G4"},
    {{"3", false}, "G4"}, {{"3", true}, "G5"}, {{"3H", false}, "G5"}, {{"3H", true}, "G5"},
};

struct Row {
    std::string level;
    std::optional<std::int32_t> von, bis;
};

class StatutoryTransition : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(StatutoryTransition, ThePruefListeNamesExactlyTheResidentsTheLawTreatsOtherwise) {
    test::TempDir dir;
    demo::DemoOptions options;
    options.seed = GetParam();
    options.residents = 80;
    ASSERT_TRUE(demo::writeDemoSuite(test::disk(), dir.path(), options).isOk());
    auto started = data::Session::start({dir.file("tmp"), dir.path() + "/", ""}, test::disk());
    ASSERT_TRUE(started.isOk());
    data::Session& session = *started.value();
    const std::string clientDir = dir.path() + "/9999";

    // The raw rows, read here and nowhere else.
    std::map<std::int64_t, std::vector<Row>> levels;
    auto table = session.open(clientDir, "GP_PSTUFEN.DB");
    ASSERT_TRUE(table.isOk());
    for (auto& t = *table.value(); !t.eof(); t.next())
        levels[t.integer("BNR").value()].push_back({t.text("PSTUFE").value(),
                                                    parseGermanDate(t.text("VON").value()),
                                                    parseGermanDate(t.text("BIS").value())});
    std::map<std::int64_t, bool> eak;
    auto second = session.open(clientDir, "GP_BTRSTAMM2.DB");
    ASSERT_TRUE(second.isOk());
    for (auto& t = *second.value(); !t.eof(); t.next()) {
        const std::int64_t bnr = t.integer("BNR").value();
        if (!eak.count(bnr)) eak[bnr] = t.logical("Check2").isOk() && t.logical("Check2").value();
    }
    const std::int32_t statusDay = dayNumber(2016, 12, 31);

    for (const char* keyDate : {"01.01.2017", "01.03.2017", "30.06.2016"}) {
        SCOPED_TRACE(keyDate);
        CareLevelConversion conversion(session, clientDir, keyDate);
        // The residents as listed, each with the suite's proposal chosen and marked.
        std::vector<ResidentChoice> choices;
        ASSERT_TRUE(conversion
                        .listResidents([&](ListedResident&& r) {
                            choices.push_back({r.resident, r.number, r.name, r.firstName, r.level,
                                               r.proposed, r.proposed, isCareGrade(r.proposed)});
                            return Status::ok();
                        })
                        .isOk());
        std::set<std::string> expected;
        for (const ResidentChoice& choice : choices) {
            std::vector<const Row*> valid;
            for (const Row& r : levels[choice.resident])
                if ((!r.von || *r.von <= statusDay) && r.bis && *r.bis >= statusDay)
                    valid.push_back(&r);
            // Several levels on the status day, a grade already, or a value that is no level:
            // doubtful data, which the list names elsewhere.
            if (valid.size() > 1) continue;
            // A level stored in lower case ("3h") still says which level it is.
            std::string level = valid.empty() ? "" : valid.front()->level;
            for (char& c : level)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            auto law = kLaw.find({level, eak[choice.resident]});
            if (law == kLaw.end()) continue;
            if (law->second != (choice.converts() ? choice.grade : std::string()))
                expected.insert(choice.number);
        }
        auto lines = conversion.lawCheckLines("9999", choices);
        ASSERT_TRUE(lines.isOk());
        std::set<std::string> listed;
        bool inSection = false;
        for (const std::string& line : lines.value()) {
            if (line.rfind("Abweichungen von § 140 Abs. 2 SGB XI", 0) == 0) {
                inSection = true;
                continue;
            }
            if (line.empty()) inSection = false;
            if (inSection && line.rfind("  (", 0) == 0)
                listed.insert(line.substr(3, line.find(')') - 3));
        }
        // Ambiguous residents are left out of the comparison on both sides.
        for (const ResidentChoice& choice : choices) {
            int valid = 0;
            for (const Row& r : levels[choice.resident])
                valid += (!r.von || *r.von <= statusDay) && r.bis && *r.bis >= statusDay;
            if (valid > 1) listed.erase(choice.number);
        }
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(listed, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(DemoSeeds, StatutoryTransition, ::testing::Values(2017u, 7u, 42u, 1234u));

}  // namespace
}  // namespace kelmora::care
