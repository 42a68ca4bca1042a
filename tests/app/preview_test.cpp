// The preview: the conversion computed on a scratch copy, nothing of the suite written, and
// what it lists is exactly what the run then changes.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "app/care_overview.h"
#include "app/change_relay.h"
#include "app/conversion_preview.h"
#include "app/preview.h"
#include "billing/billing_conversion.h"
#include "core/text_case.h"
#include "data/catalogue.h"
#include "demo/demo_suite.h"
#include "paradox/field_type.h"
#include "support/dir_snapshot.h"
#include "support/disk.h"
#include "support/recorder.h"
#include "support/temp_dir.h"

namespace kelmora::app {
namespace {

namespace fs = std::filesystem;

class PreviewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        demo::DemoOptions options;
        options.residents = 30;
        options.password = "";
        ASSERT_TRUE(demo::writeDemoSuite(test::disk(), dir_.path(), options).isOk());
        auto started = data::Session::start({dir_.file("tmp"), programDir(), ""}, test::disk());
        ASSERT_TRUE(started.isOk());
        session_ = std::move(started).value();
    }
    std::string programDir() const { return dir_.path() + "/"; }
    std::string clientDir() const { return dir_.path() + "/9999"; }
    PreviewPlace place() { return {*session_, clientDir(), "9999", "01.01.2017", "13.12.2026"}; }

    // What the preview's closing lines would have been for what a real run then changed:
    // the client as it was (copied before the run) against the client as it is.
    Comparison comparisonOfTheRun(const std::string& copyBefore) {
        auto compared =
            compareClients(session_->fileSystem(), "", copyBefore, clientDir(), {"Uhrzeit"});
        EXPECT_TRUE(compared.isOk()) << compared.status().message();
        return compared.isOk() ? compared.value() : Comparison{};
    }
    // The block of lines that starts with `title` (up to the next blank line), or nothing.
    static std::vector<std::string> block(const std::vector<std::string>& lines,
                                          const std::string& title) {
        auto at = std::find_if(lines.begin(), lines.end(),
                               [&](const std::string& l) { return l.rfind(title, 0) == 0; });
        std::vector<std::string> found;
        for (; at != lines.end() && !at->empty(); ++at) found.push_back(*at);
        return found;
    }
    // Everything from the line `title` to the end.
    static std::vector<std::string> tail(const std::vector<std::string>& lines,
                                         const std::string& title) {
        return {std::find(lines.begin(), lines.end(), title), lines.end()};
    }
    // The entries of the block of records changed in place.
    static std::vector<std::string> inPlaceEntries(const std::vector<std::string>& lines) {
        auto found = block(lines, "Ohne Nachfolger umgestellt (");
        std::vector<std::string> entries;
        for (std::size_t i = 1; i < found.size(); ++i) entries.push_back(found[i].substr(2));
        return entries;
    }
    static bool anyHas(const std::vector<std::string>& lines, const std::string& text) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    std::string copyOfTheClient() {
        const std::string copy = dir_.file("vorher/9999");
        fs::create_directories(dir_.file("vorher"));
        fs::copy(clientDir(), copy, fs::copy_options::recursive);
        return copy;
    }

    test::TempDir dir_;
    std::unique_ptr<data::Session> session_;
};

TEST_F(PreviewTest, CareListsExactlyWhatTheRunThenDoesAndWritesNothing) {
    app::CareOverview conversion(*session_, clientDir(), "01.01.2017");
    ASSERT_TRUE(conversion.load().isOk());
    // The user's choices count: one resident left out, one given another grade.
    auto& overview = conversion.table();
    auto who = [&] {
        return overview.text("BName").value() + ", " + overview.text("BVorname").value() +
               " (Nr. " + overview.text("BNR").value() + "): ";
    };
    overview.moveTo(0);
    const std::string leftOut = who() + "nicht ausgewählt";
    ASSERT_TRUE(overview.edit().isOk() && overview.setText("Umstellen", "N").isOk() &&
                overview.post().isOk());
    overview.moveTo(2);  // the second row has a value the mapping does not know
    const std::string chosen = who();
    ASSERT_TRUE(overview.edit().isOk() && overview.setText("PGrad", "G5").isOk() &&
                overview.post().isOk());
    // A grade chosen for a stored value the mapping does not know ("3h", no proposal at
    // all) is a choice too.
    std::string withoutLevel;
    for (int row = 0; row < static_cast<int>(overview.recordCount()); ++row) {
        overview.moveTo(row);
        if (overview.text("PStufe").value() != "3h") continue;
        withoutLevel = who() + "Pflegestufe \"3h\" → Pflegegrad 2 ab 01.01.2017";
        ASSERT_TRUE(conversion.chooseGrade(row, "G2"));
        break;
    }
    ASSERT_FALSE(withoutLevel.empty());
    const auto before = test::snapshotFiles(clientDir());

    auto preview = previewCareConversion(place(), overview, true);
    ASSERT_TRUE(preview.isOk()) << preview.status().message();
    EXPECT_TRUE(test::snapshotFiles(clientDir()) == before);  // nothing written
    EXPECT_FALSE(fs::exists(dir_.file("tmp/Vorschau-1")));    // nothing left behind
    const auto& lines = preview.value();
    // Without the appendix, the same lines before it.
    auto plain = previewCareConversion(place(), overview);
    ASSERT_TRUE(plain.isOk()) << plain.status().message();
    ASSERT_LT(plain.value().size(), lines.size());
    EXPECT_TRUE(std::equal(plain.value().begin(), plain.value().end(), lines.begin()));

    const std::string copy = copyOfTheClient();
    test::Recorder log;
    ASSERT_TRUE(conversion.run(log, log, "13.12.2026").isOk());
    // The demo has levels that begin on the key date: the preview names them as the run logs
    // them.
    EXPECT_FALSE(inPlaceEntries(lines).empty());
    EXPECT_EQ(inPlaceEntries(lines), conversion.conversion().runNotes());
    // The counts and the appendix are those of the real run.
    const Comparison run = comparisonOfTheRun(copy);
    EXPECT_EQ(block(lines, "Änderungen je Tabelle:"), countLines(run));
    EXPECT_EQ(tail(lines, detailLines(run).front()), detailLines(run));

    // In words: one line per resident the run changed, the left-out one with the reason.
    std::set<std::string> changedResidents;
    for (const auto& c : run.changes) changedResidents.insert(c.field("BNR"));
    const auto changed = block(lines, "Umgestellt werden ");
    ASSERT_FALSE(changed.empty());
    EXPECT_EQ(changed.front(),
              "Umgestellt werden " + std::to_string(changedResidents.size()) + " Betreute:");
    const auto residentLines = std::count_if(changed.begin(), changed.end(),
                                             [](auto& l) { return l.rfind("    ", 0) == 0; });
    EXPECT_EQ(static_cast<std::size_t>(residentLines), changedResidents.size());
    EXPECT_TRUE(anyHas(block(lines, "Nicht umgestellt werden "), leftOut));
    ASSERT_TRUE(anyHas(changed, chosen));
    for (const auto& l : changed)
        if (l.find(chosen) != std::string::npos) {
            EXPECT_NE(l.find("→ Pflegegrad 5 ab 01.01.2017"), std::string::npos) << l;
            EXPECT_NE(l.find("[gewählt]"), std::string::npos) << l;
        }
    for (const auto& l : changed) {
        if (l.find(withoutLevel) == std::string::npos) continue;
        EXPECT_NE(l.find("[gewählt]"), std::string::npos) << l;
    }
    EXPECT_TRUE(anyHas(changed, withoutLevel));
    // A level with EAK reads as such, and no field name shows above the counts.
    EXPECT_TRUE(anyHas(changed, " mit EAK → Pflegegrad "));
    EXPECT_FALSE(anyHas(changed, "PSTUFE"));
}

TEST_F(PreviewTest, BillingListsExactlyWhatTheRunThenDoes) {
    billing::ServiceTypeList list(*session_, clientDir());
    ASSERT_TRUE(list.fill("PG_").isOk());
    list.selectAll();
    list.toggle(1);  // one service type left out
    const billing::BillingOptions options{"PG_", false, true};
    const auto before = test::snapshotFiles(clientDir());

    auto preview = previewBillingConversion(place(), list, options);
    ASSERT_TRUE(preview.isOk()) << preview.status().message();
    EXPECT_TRUE(test::snapshotFiles(clientDir()) == before);
    auto detailed = previewBillingConversion(place(), list, options, true);
    ASSERT_TRUE(detailed.isOk()) << detailed.status().message();

    const std::string copy = copyOfTheClient();
    billing::BillingConversion conversion(*session_, clientDir(), "9999", "01.01.2017",
                                          "13.12.2026", options);
    test::Recorder log;
    auto result = conversion.run(list, log, log);
    ASSERT_TRUE(result.isOk());
    const auto& lines = preview.value();
    EXPECT_EQ(inPlaceEntries(lines), result.value().inPlace);
    const Comparison run = comparisonOfTheRun(copy);
    EXPECT_EQ(block(lines, "Änderungen je Tabelle:"), countLines(run));
    // The appendix follows the same lines and lists every record of the run.
    const auto appendix = detailLines(run);
    ASSERT_GT(detailed.value().size(), lines.size());
    EXPECT_TRUE(std::equal(lines.begin(), lines.end(), detailed.value().begin()));
    EXPECT_EQ(tail(detailed.value(), appendix.front()), appendix);
    // The time of day the scratch run wrote is not the one the real run writes: named as such
    // in the appendix, not shown above it.
    EXPECT_FALSE(anyHas(lines, "Uhrzeit"));
    for (const std::string& line : appendix) {
        if (line.find("GP_EAZeiten.DB") == std::string::npos ||
            line.find(" neu:") == std::string::npos)
            continue;
        EXPECT_NE(line.find("Uhrzeit (die Uhrzeit der Umstellung)"), std::string::npos) << line;
    }

    // Above the counts, words: prices in euros, no flags, no field names; every resident
    // whose assignments move is named.
    const std::vector<std::string> words(
        std::find(lines.begin(), lines.end(), block(lines, "Neue Leistungsarten (").front()),
        std::find(lines.begin(), lines.end(), "Änderungen je Tabelle:"));
    EXPECT_TRUE(anyHas(words, "1.262,00 €"));
    EXPECT_TRUE(anyHas(words, "Pflegegrad 3: \"PG_LK2\""));
    for (const char* raw : {"True", "False", "LstKBZ", "PREIS", "BIS ", "ADAT", "#"})
        EXPECT_FALSE(anyHas(words, raw)) << raw;
    const auto residents = residentDirectory(*session_, copy);
    ASSERT_TRUE(residents.isOk());
    for (const auto& c : run.changes) {
        if (c.table != "ABR_BTR_LA.DB") continue;
        const auto& who = residents.value().at(std::stoll(c.field("BNR")));
        EXPECT_TRUE(anyHas(words, "    " + who.name + " (Nr. " + who.number + "):")) << who.name;
    }
}

TEST_F(PreviewTest, ThePruefListesCountsAgreeWithTheOverviewOnTheDemo) {
    app::CareOverview conversion(*session_, clientDir(), "01.01.2017");
    ASSERT_TRUE(conversion.load().isOk());
    auto lines = conversion.lawCheckLines("9999");
    ASSERT_TRUE(lines.isOk()) << lines.status().message();
    int marked = 0, leftOut = 0, notMarked = 0;
    auto& overview = conversion.table();
    for (overview.first(); !overview.eof(); overview.next())
        (overview.text("Umstellen").value() == "Y" ? marked : notMarked) += 1;
    // Everyone of the client is either in the overview or listed as left out.
    auto residents = session_->open(clientDir(), "GP_BTRStamm.DB");
    ASSERT_TRUE(residents.isOk());
    leftOut = static_cast<int>(residents.value()->recordCount() - overview.recordCount());
    EXPECT_EQ(lines.value().back(),
              std::to_string(overview.recordCount()) + " Betreute in der Übersicht, davon " +
                  std::to_string(marked) + " zur Umstellung ausgewählt; " +
                  std::to_string(leftOut) + " Betreute nicht in der Übersicht.");
    auto has = [&](const std::string& line) {
        return std::find(lines.value().begin(), lines.value().end(), line) != lines.value().end();
    };
    EXPECT_TRUE(
        has("Nicht zur Umstellung ausgewählt (" + std::to_string(notMarked) + " Betreute):"));
    // Those left out are either inactive but present, or not in the overview otherwise.
    auto count = [&](const std::string& title) {
        for (const auto& line : lines.value())
            if (line.rfind(title + " (", 0) == 0) return std::stoi(line.substr(title.size() + 2));
        return -1;
    };
    EXPECT_EQ(count("Nicht aktiv, am Stichtag aber anwesend") + count("Nicht in der Übersicht"),
              leftOut);
}

TEST_F(PreviewTest, ScratchSpaceIsPrivateAndLeftoversOfKilledPreviewsGo) {
    // A preview killed earlier left its copy behind.
    fs::create_directories(dir_.file("tmp/Vorschau-7/9999"));
    std::ofstream(dir_.file("tmp/Vorschau-7/9999/GP_BTRStamm.DB")) << "Daten";
    app::CareOverview conversion(*session_, clientDir(), "01.01.2017");
    ASSERT_TRUE(conversion.load().isOk());
    ASSERT_TRUE(previewCareConversion(place(), conversion.table()).isOk());
    EXPECT_FALSE(fs::exists(dir_.file("tmp/Vorschau-7")));
#ifndef _WIN32
    const auto perms = fs::status(dir_.file("tmp")).permissions();
    EXPECT_EQ(perms & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
#endif
}

// The comparison holds one pair of tables at a time and skips tables whose files are the
// same; what it finds must still be every change: values, a memo's text, added records and a
// table that is new, and an untouched table counted from its header.
TEST_F(PreviewTest, TheComparisonFindsEveryKindOfChangeTableByTable) {
    const std::string copy = copyOfTheClient();
    {
        auto formulas = session_->open(clientDir(), data::tables::kFormulas);
        ASSERT_TRUE(formulas.isOk());
        auto& f = *formulas.value();
        f.first();
        const auto number = f.integer("INTNR").value();
        std::string memoField;
        for (const auto& def : f.fieldDefs())
            if (paradox::isBlobType(def.type)) memoField = def.name;
        ASSERT_FALSE(memoField.empty());
        const std::string longText(300, 'x');  // longer than the leader: it lives in the .MB
        ASSERT_TRUE(f.edit().isOk() && f.setText(memoField, longText).isOk() && f.post().isOk());
        auto stations = session_->open(clientDir(), data::tables::kStations);
        ASSERT_TRUE(stations.isOk());
        auto& st = *stations.value();
        st.first();
        const auto station = st.integer("INR").value();  // numbered by its first field
        ASSERT_TRUE(st.edit().isOk() && st.setText("KBZ", "NEU").isOk() && st.post().isOk());
        ASSERT_TRUE(session_->combineWrites(false).isOk());
        auto compared = compareClients(session_->fileSystem(), "", copy, clientDir());
        ASSERT_TRUE(compared.isOk()) << compared.status().message();
        const auto& changes = compared.value().changes;
        auto find = [&](const std::string& table, std::int64_t n) -> const RecordChange* {
            for (const auto& c : changes)
                if (equalsIgnoringCase(c.table, table) && c.number == n) return &c;
            return nullptr;
        };
        const RecordChange* memo = find(data::tables::kFormulas, number);
        ASSERT_NE(memo, nullptr);
        EXPECT_TRUE(memo->changed(memoField));
        EXPECT_EQ(memo->field(memoField), longText);
        const RecordChange* renamed = find(data::tables::kStations, station);
        ASSERT_NE(renamed, nullptr);
        EXPECT_EQ(renamed->before.pairs(),
                  (std::vector<std::pair<std::string, std::string>>{{"KBZ", renamed->old("KBZ")}}));
        EXPECT_EQ(renamed->field("KBZ"), "NEU");
        EXPECT_EQ(changes.size(), 2u);
        // With a wish, a change holds the fields that changed and the wished ones only.
        ASSERT_GT(renamed->values.size(), 2u);
        std::vector<RecordChange> narrow;
        const auto wished = compareClients(
            session_->fileSystem(), "", copy, clientDir(), {},
            [&](RecordChange&& c) { narrow.push_back(std::move(c)); },
            [](std::string_view, std::string_view field) { return field == "INR"; });
        ASSERT_TRUE(wished.isOk()) << wished.status().message();
        ASSERT_EQ(narrow.size(), 2u);
        const auto renamedStation = std::find_if(narrow.begin(), narrow.end(), [](const auto& c) {
            return equalsIgnoringCase(c.table, data::tables::kStations);
        });
        ASSERT_NE(renamedStation, narrow.end());
        EXPECT_EQ(renamedStation->values.pairs(),
                  (std::vector<std::pair<std::string, std::string>>{
                      {"KBZ", "NEU"}, {"INR", std::to_string(station)}}));
        EXPECT_EQ(renamedStation->before.pairs(), renamed->before.pairs());
    }
    // An untouched table: no changes, its records counted as left.
    const auto untouched = compareClients(session_->fileSystem(), "", copy, clientDir());
    ASSERT_TRUE(untouched.isOk());
    const auto& tables = untouched.value().tables;
    auto residents = std::find_if(tables.begin(), tables.end(), [](const TableSummary& t) {
        return equalsIgnoringCase(t.table, data::tables::kResidents);
    });
    ASSERT_NE(residents, tables.end());
    auto cursor = session_->open(clientDir(), data::tables::kResidents);
    EXPECT_EQ(residents->left, static_cast<int>(cursor.value()->recordCount()));
    EXPECT_EQ(residents->appended + residents->changed + residents->removed, 0);
    // A table the copy does not have: every record is new.
    fs::remove(copy + "/GP_STATIONEN.DB");
    fs::remove(copy + "/GP_STATIONEN.PX");
    const auto withoutStations = compareClients(session_->fileSystem(), "", copy, clientDir());
    ASSERT_TRUE(withoutStations.isOk());
    auto stations = std::find_if(
        withoutStations.value().tables.begin(), withoutStations.value().tables.end(),
        [](const TableSummary& t) { return equalsIgnoringCase(t.table, "GP_STATIONEN.DB"); });
    ASSERT_NE(stations, withoutStations.value().tables.end());
    EXPECT_GT(stations->appended, 0);
    EXPECT_EQ(stations->left + stations->changed, 0);
}

TEST(ChangeRelay, EveryChangeReachesTheReceiverInOrderOnItsOwnThread) {
    // More changes than the relay lets wait at once, and a relay ended early by its
    // destructor (as on an error) without finish().
    for (const int count : {0, 1, 25'000}) {
        std::vector<std::int64_t> received;
        std::set<std::thread::id> threads;
        const ChangeSink receiver = [&](RecordChange&& change) {
            received.push_back(change.number);
            threads.insert(std::this_thread::get_id());
        };
        {
            ChangeRelay relay(receiver);
            for (int i = 0; i < count; ++i) {
                RecordChange change;
                change.number = i;
                relay.add(std::move(change));
            }
        }
        ASSERT_EQ(received.size(), static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) EXPECT_EQ(received[static_cast<std::size_t>(i)], i);
        EXPECT_FALSE(threads.count(std::this_thread::get_id()));
    }
}

TEST(FieldTexts, FindsEveryFieldByNameWhateverItsTextsLength) {
    // Lengths past one and two bytes, an empty text, names that share a prefix.
    const std::string longText(70000, 'x');
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"VON", "01.01.2017"},
        {"Bemerkung", longText},
        {"BIS", ""},
        {"LstKBZ", std::string(300, 'k')},
        {"LstKBZ2", "PG_LA"}};
    FieldTexts texts;
    for (const auto& [field, text] : entries) texts.add(field, text);

    EXPECT_EQ(texts.size(), entries.size());
    EXPECT_EQ(texts.pairs(), entries);
    EXPECT_EQ(texts[3].first, "LstKBZ");
    for (const auto& [field, text] : entries) {
        EXPECT_EQ(texts.find(field), std::optional<std::string_view>(text)) << field;
        EXPECT_EQ(texts.find(lowerCase(field)), std::optional<std::string_view>(text)) << field;
    }
    EXPECT_FALSE(texts.find("LstKB").has_value());
    // Of two names that differ in letter case only, the first counts, however it is asked for.
    FieldTexts twice;
    twice.add("Von", "erste");
    twice.add("VON", "zweite");
    twice.add(std::string(300, 'N'), "lang");
    EXPECT_EQ(twice.find("VON"), std::optional<std::string_view>("erste"));
    EXPECT_EQ(twice.find(std::string(300, 'n')), std::optional<std::string_view>("lang"));
    EXPECT_FALSE(texts.find("").has_value());
    EXPECT_FALSE(FieldTexts().find("VON").has_value());
}

TEST_F(PreviewTest, BadInputGetsTheMessageOfTheRun) {
    fs::remove(clientDir() + "/ABR_BTR_LA.DB");
    billing::ServiceTypeList list(*session_, clientDir());
    ASSERT_TRUE(list.fill("PG_").isOk());
    list.selectAll();
    billing::BillingConversion conversion(*session_, clientDir(), "9999", "01.01.2017",
                                          "13.12.2026", {});
    const Status run = conversion.checkBeforeRun(list);
    ASSERT_FALSE(run.isOk());
    auto preview = previewBillingConversion(place(), list, {});
    ASSERT_FALSE(preview.isOk());
    // The same words, about the scratch copy's file instead of the client's.
    std::string expected = run.message();
    const std::string scratchDir = dir_.file("tmp/Vorschau-1/9999");
    std::string got = preview.status().message();
    for (auto at = got.find(scratchDir); at != std::string::npos; at = got.find(scratchDir))
        got.replace(at, scratchDir.size(), clientDir());
    EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace kelmora::app
