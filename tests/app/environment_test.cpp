// Program areas from the suite's files, client directories, version text.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/environment.h"
#include "app/settings.h"
#include "platform/path.h"
#include "platform/process.h"
#include "support/disk.h"
#include "support/temp_dir.h"

namespace kelmora::app {
namespace {

// Each case creates the listed files in a fresh directory and expects programAreas' texts in this
// order. File names match whatever their letter case. The billing area needs VELBO.EXE together
// with the DLL, and the DLL alone gives no area.
TEST(ProgramAreas, FollowTheSuitesFiles) {
    struct Case {
        std::vector<const char*> files;
        std::vector<std::string> areas;
    };
    const Case cases[] = {
        {{"CURO.EXE", "VELBO.EXE", "KelmoraTool.DLL"},
         {"Grundprogramme KMV.curo/KMV.velbo", "Abrechnung und Kontierung KMV.velbo"}},
        {{"CURO.EXE"}, {"Grundprogramme KMV.curo"}},
        {{"velbo.exe"}, {"Grundprogramme KMV.velbo"}},
        {{"VELBO.EXE", "kelmoratool.dll"},
         {"Grundprogramme KMV.velbo", "Abrechnung und Kontierung KMV.velbo"}},
        {{"CURO.EXE", "KelmoraTool.DLL"}, {"Grundprogramme KMV.curo"}},
        {{"KelmoraTool.DLL"}, {}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        // The content only makes the file exist.
        for (const char* f : c.files) std::ofstream(dir.file(f)) << "x";
        std::vector<std::string> got;
        for (const auto& a : programAreas(test::disk(), dir.path())) got.push_back(a.text);
        EXPECT_EQ(got, c.areas);
    }
}

TEST(ClientDirectory, NumbersAreUsedAsTypedAndMustNameADirectoryInside) {
    test::TempDir dir;
    std::filesystem::create_directory(dir.file("0001"));
    std::filesystem::create_directory(dir.file("9999"));
    EXPECT_EQ(clientDirectory(test::disk(), dir.path(), "0001"), dir.file("0001"));
    // A separator typed at the end (either kind) is kept, not doubled.
    EXPECT_EQ(clientDirectory(test::disk(), dir.path() + "/", "9999"), dir.path() + "/9999");
    // Only 0001 and 9999 exist, so "1" is not padded to "0001". Empty and dot names, separators, a
    // drive colon, a tab and a leading space all give an empty result.
    for (const char* bad : {"1", "", ".", "..", "../x", "a/b", "C:", "99\t9", " 9999"})
        EXPECT_EQ(clientDirectory(test::disk(), dir.path(), bad), "") << bad;
    // This message has no search-path suffix, unlike the one ClientWork::choose returns.
    EXPECT_EQ(clientNotFoundMessage("0815"), "Mandant 0815 nicht gefunden!");
}

TEST(Environment, VersionTextAndTempDir) {
    EXPECT_NE(versionText().find(" Build "), std::string::npos);
    EXPECT_EQ(
        windowCaption().rfind("KMV.Kelmora (Version " + versionText() + " BDE) - Umstellung", 0),
        0u);
    const std::string t = privateTempDir();
    // One per user (on POSIX, where /tmp is shared): previews copy residents' data there.
    const std::string tail =
        std::string(1, platform::kPathSeparator) + "KELMORA" + platform::userTag();
    // The path must end in the separator, KELMORA and the user tag.
    EXPECT_EQ(t.substr(t.size() - tail.size()), tail);
}

TEST(Settings, TablePasswordComesFromTheSettingsFileOrTheDefault) {
    test::TempDir dir;
    // Without a kelmora.INI, loadSettings falls back to the default table password.
    EXPECT_EQ(loadSettings(test::disk(), dir.path()).value().tablePassword, "pandur");
    // CRLF line ends and a line starting with # must not disturb reading the key.
    std::ofstream(dir.file("kelmora.INI")) << "# Einstellungen\r\nTablePassword=geheim\r\n";
    EXPECT_EQ(loadSettings(test::disk(), dir.path()).value().tablePassword, "geheim");
}

}  // namespace
}  // namespace kelmora::app
