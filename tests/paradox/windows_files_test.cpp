// Names and paths as Windows has them, where the suite's data lives: device names and names
// Windows would cut short are refused with a German reason; long paths and names outside the
// ANSI code page work; on Windows, a table another program holds open without sharing is left
// as it was, with a message that says so.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "paradox/table.h"
#include "paradox/table_creator.h"
#include "platform/path.h"
#include "platform/utf8_path.h"
#include "platform/windows_names.h"
#include "support/disk.h"
#include "support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace kelmora::paradox {
namespace {

// A keyed table of care levels, as the suite has it.
Status createCareLevels(const std::string& path) {
    CreateOptions o;
    o.keyFields = 1;
    return createTable(test::disk(), path,
                       {{"BNR", FieldType::Long, 0}, {"PSTUFE", FieldType::Alpha, 4}}, o);
}

TEST(WindowsNames, DeviceNamesAndNamesWindowsCutsShortAreRefused) {
    const std::vector<std::pair<std::string, bool>> names = {
        {"CON", false},     {"nul", false},         {"NUL.DB", false},      {"Aux.px", false},
        {"com1", false},    {"LPT9.txt", false},    {"COM\xC2\xB9", false}, {"nul .DB", false},
        {"conin$", false},  {"9999.", false},       {"Mandant ", false},    {"9999", true},
        {"CONTO.DB", true}, {"COM10", true},        {"NULL.DB", true},      {"Süd", true},
        {".", true},        {"GP_PSTUFEN.DB", true}};
    for (const auto& [name, usable] : names)
        EXPECT_EQ(platform::windowsNameProblem(name).empty(), usable) << name;
    EXPECT_NE(platform::windowsNameProblem("CON").find("Gerätename"), std::string::npos);
    EXPECT_NE(platform::windowsNameProblem("A.DB.").find("Punkt oder Leerzeichen"),
              std::string::npos);
    // Every part of a path counts; the drive does not.
    EXPECT_TRUE(platform::windowsPathProblem("C:\\KMV\\9999\\GP_PSTUFEN.DB").empty());
    EXPECT_TRUE(platform::windowsPathProblem("\\\\server\\share\\KMV/9999").empty());
    EXPECT_FALSE(platform::windowsPathProblem("C:\\KMV\\NUL\\GP_PSTUFEN.DB").empty());
    EXPECT_FALSE(platform::windowsPathProblem("/srv/KMV/9999./A.DB").empty());
}

// A table in a directory with a name outside the ANSI code page, more than 260 characters deep.
TEST(WindowsPaths, LongPathsAndNamesOutsideTheAnsiCodePageWork) {
    test::TempDir dir;
    std::string deep = dir.path() + "/Pflegeheim Süd – Łódź";
    while (deep.size() < 300) deep += "/Verzeichnis-mit-langem-Namen";
    const Status made = test::disk().createDirectories(deep);
    ASSERT_TRUE(made.isOk()) << made.message();
    ASSERT_TRUE(test::disk().isDirectory(deep));
    const std::string path = deep + "/GP_PSTUFEN.DB";
    const Status created = createCareLevels(path);
    ASSERT_TRUE(created.isOk()) << created.message();
    {
        auto t = Table::open(test::disk(), path, {});
        ASSERT_TRUE(t.isOk()) << t.status().message();
        ASSERT_TRUE(t.value()->append({Value(1), Value("PS1")}).isOk());
    }
    auto t = Table::open(test::disk(), path, {});
    ASSERT_TRUE(t.isOk()) << t.status().message();
    EXPECT_EQ(t.value()->recordCount(), 1u);
    // A file in the way of a directory: refused, with the path named.
    const Status blocked = test::disk().createDirectories(path + "/x");
    EXPECT_FALSE(blocked.isOk());
    EXPECT_NE(blocked.message().find(path + "/x"), std::string::npos) << blocked.message();
    auto names = test::disk().list(deep);
    ASSERT_TRUE(names.isOk()) << names.status().message();
    EXPECT_EQ(names.value().size(), 2u);  // the .DB and its .PX
}

#ifdef _WIN32
TEST(WindowsPaths, ADeviceNameIsNeverOpened) {
    test::TempDir dir;
    for (const std::string name : {"NUL.DB", "con.px", "LPT1"}) {
        auto file = test::disk().open(dir.file(name), platform::OpenMode::Create);
        ASSERT_FALSE(file.isOk()) << name;
        EXPECT_NE(file.status().message().find("Gerätename"), std::string::npos);
        EXPECT_NE(file.status().message().find(name), std::string::npos);
    }
}

TEST(WindowsPaths, ATableAnotherProgramHoldsWithoutSharingIsLeftAsItWas) {
    test::TempDir dir;
    const std::string path = dir.file("GP_PSTUFEN.DB");
    ASSERT_TRUE(createCareLevels(path).isOk());
    const auto bytes = [&] {
        std::ifstream in(platform::utf8Path(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = bytes();
    // Another program opens the table for itself alone, as the suite's BDE may.
    HANDLE held = ::CreateFileW(platform::utf8Path(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    auto t = Table::open(test::disk(), path, {});
    Status s = t.isOk() ? Status::ok() : t.status();
    if (t.isOk()) {
        auto row = t.value()->append({Value(1), Value("PS1")});
        s = row.isOk() ? Status::ok() : row.status();
    }
    ::CloseHandle(held);
    ASSERT_FALSE(s.isOk());
    EXPECT_NE(s.message().find("wird von einem anderen Programm benutzt"), std::string::npos)
        << s.message();
    EXPECT_NE(s.message().find("GP_PSTUFEN"), std::string::npos) << s.message();
    EXPECT_EQ(bytes(), before);
}
#endif

}  // namespace
}  // namespace kelmora::paradox
