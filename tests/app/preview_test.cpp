// The preview: the conversion computed on a scratch copy, nothing of the suite written, and
// what it lists is exactly what the run then changes.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/conversion_preview.h"
#include "app/preview.h"
#include "billing/billing_conversion.h"
#include "care/care_conversion.h"
#include "demo/demo_suite.h"
#include "support/dir_snapshot.h"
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
        ASSERT_TRUE(demo::writeDemoSuite(dir_.path(), options).isOk());
        auto started = data::Session::start({dir_.file("tmp"), programDir(), ""});
        ASSERT_TRUE(started.isOk());
        session_ = std::move(started).value();
    }
    std::string programDir() const { return dir_.path() + "/"; }
    std::string clientDir() const { return dir_.path() + "/9999"; }
    PreviewPlace place() { return {*session_, clientDir(), "9999", "01.01.2017", "13.12.2026"}; }

    // The lines the preview would have given for what a real run then changed: the client
    // as it was (copied before the run) against the client as it is.
    std::vector<std::string> linesOfTheRun(const std::string& copyBefore,
                                           const std::string& heading) {
        auto compared = compareClients(*session_, copyBefore, clientDir(), {"Uhrzeit"});
        EXPECT_TRUE(compared.isOk()) << compared.status().message();
        auto names = residentNames(*session_, copyBefore);
        EXPECT_TRUE(names.isOk());
        return previewLines(heading, compared.value(), names.value());
    }
    // Takes the block of records changed in place out of a preview's lines and gives its
    // entries; the rest is the comparison.
    static std::vector<std::string> takeInPlaceBlock(std::vector<std::string>& lines) {
        std::vector<std::string> entries;
        auto at = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.rfind("Ohne Nachfolger umgestellt (", 0) == 0;
        });
        if (at == lines.end()) return entries;
        auto end = at + 1;
        for (; end != lines.end() && !end->empty(); ++end) entries.push_back(end->substr(2));
        lines.erase(at, end + 1);
        return entries;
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
    care::CareLevelConversion conversion(*session_, clientDir(), "01.01.2017");
    ASSERT_TRUE(conversion.loadOverview().isOk());
    // The user's choices count: one resident left out, one given another grade.
    auto& overview = conversion.overview();
    overview.moveTo(0);
    ASSERT_TRUE(overview.edit().isOk() && overview.setText("Umstellen", "N").isOk() &&
                overview.post().isOk());
    overview.moveTo(1);
    ASSERT_TRUE(overview.edit().isOk() && overview.setText("PGrad", "G5").isOk() &&
                overview.post().isOk());
    const auto before = test::snapshotFiles(clientDir());

    auto preview = previewCareConversion(place(), overview);
    ASSERT_TRUE(preview.isOk()) << preview.status().message();
    EXPECT_TRUE(test::snapshotFiles(clientDir()) == before);  // nothing written
    EXPECT_FALSE(fs::exists(dir_.file("tmp/Vorschau-1")));    // nothing left behind
    EXPECT_GT(preview.value().size(), 10u);

    const std::string copy = copyOfTheClient();
    test::Recorder log;
    ASSERT_TRUE(conversion.run(log, log, "13.12.2026").isOk());
    auto lines = preview.value();
    // The demo has levels that begin on the key date: the preview names them as the run logs them.
    const auto inPlace = takeInPlaceBlock(lines);
    EXPECT_FALSE(inPlace.empty());
    EXPECT_EQ(inPlace, conversion.runNotes());
    EXPECT_EQ(linesOfTheRun(copy, preview.value()[0]), lines);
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

    const std::string copy = copyOfTheClient();
    billing::BillingConversion conversion(*session_, clientDir(), "9999", "01.01.2017",
                                          "13.12.2026", options);
    test::Recorder log;
    auto result = conversion.run(list, log, log);
    ASSERT_TRUE(result.isOk());
    auto lines = preview.value();
    EXPECT_EQ(takeInPlaceBlock(lines), result.value().inPlace);
    EXPECT_EQ(linesOfTheRun(copy, preview.value()[0]), lines);
    // The time of day the scratch run wrote is not the one the real run writes: not shown.
    for (const std::string& line : preview.value())
        EXPECT_EQ(line.find("Uhrzeit"), std::string::npos) << line;
}

TEST_F(PreviewTest, ThePruefListesCountsAgreeWithTheOverviewOnTheDemo) {
    care::CareLevelConversion conversion(*session_, clientDir(), "01.01.2017");
    ASSERT_TRUE(conversion.loadOverview().isOk());
    auto lines = conversion.lawCheckLines("9999");
    ASSERT_TRUE(lines.isOk()) << lines.status().message();
    int marked = 0, leftOut = 0, notMarked = 0;
    auto& overview = conversion.overview();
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
    care::CareLevelConversion conversion(*session_, clientDir(), "01.01.2017");
    ASSERT_TRUE(conversion.loadOverview().isOk());
    ASSERT_TRUE(previewCareConversion(place(), conversion.overview()).isOk());
    EXPECT_FALSE(fs::exists(dir_.file("tmp/Vorschau-7")));
#ifndef _WIN32
    const auto perms = fs::status(dir_.file("tmp")).permissions();
    EXPECT_EQ(perms & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
#endif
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
